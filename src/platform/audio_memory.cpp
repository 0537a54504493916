#include "platform/audio_memory.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"

namespace lw {
namespace {
constexpr int kErrNoEntity = 5;   // the server's "no such entity"
constexpr int kErrBadState = 15;  // "bad state"
constexpr int kErrInvalid = 3;    // "invalid argument"

std::int64_t nsOf(Clock::Duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }
}  // namespace

class MemoryCapture final : public AudioCapture {
 public:
  MemoryCapture(std::shared_ptr<MemoryAudioSystem> sys, std::string dev, int rate)
      : sys_(std::move(sys)), dev_(std::move(dev)), rate_(rate) {}
  ~MemoryCapture() override {
    std::lock_guard lk(sys_->mu_);
    if (open_) --sys_->openCaptures_;
  }
  int rate() const override { return rate_; }

  Status start() override {
    std::lock_guard lk(sys_->mu_);
    if (Status st = sys_->faultLocked("pa_stream_cork"); !st) return st;
    if (!running_) {
      running_ = true;
      since_ = sys_->clock_.now();
      base_ = made_;
      ++sys_->captureStarts_;
    }
    return {};
  }

  Result<CaptureRead> read(std::span<std::int16_t> out) override {
    std::lock_guard lk(sys_->mu_);
    if (Status st = sys_->faultLocked("pa_stream_peek"); !st) return fail(st.error());
    MemoryAudioSystem::Dev* d = sys_->findLocked(dev_);
    std::int64_t due = made_;
    if (running_) due = base_ + nsOf(sys_->clock_.now() - since_) * rate_ / 1'000'000'000;
    bool ended = d == nullptr;
    if (d && d->endAfter >= 0 && due >= d->endAfter) {
      due = d->endAfter;
      ended = true;
    }
    CaptureRead r;
    while (made_ < due && r.samples < out.size()) {
      out[r.samples++] = d && d->script ? d->script(made_, rate_) : 0;
      ++made_;
    }
    r.ended = ended && made_ >= due;
    return r;
  }

  Status flush() override {
    std::lock_guard lk(sys_->mu_);
    if (Status st = sys_->faultLocked("pa_stream_flush"); !st) return st;
    if (running_) made_ = base_ + nsOf(sys_->clock_.now() - since_) * rate_ / 1'000'000'000;
    running_ = false;
    return {};
  }

  Status close() override {
    std::lock_guard lk(sys_->mu_);
    if (Status st = sys_->faultLocked("pa_stream_disconnect"); !st) return st;
    if (open_) --sys_->openCaptures_;
    open_ = false;
    return {};
  }

 private:
  std::shared_ptr<MemoryAudioSystem> sys_;
  std::string dev_;
  int rate_;
  bool open_ = true, running_ = false;  // under sys_->mu_, as are the counts below
  Clock::TimePoint since_{};
  std::int64_t base_ = 0, made_ = 0;
};

class MemoryPlayback final : public AudioPlayback {
 public:
  MemoryPlayback(std::shared_ptr<MemoryAudioSystem> sys, std::string dev, PlaybackFormat f)
      : sys_(std::move(sys)), dev_(std::move(dev)), f_(std::move(f)), since_(sys_->clock_.now()) {}

  Result<bool> write(std::span<const std::byte> block) override {
    if (block.size() != f_.blockBytes()) return fail(audioOpError("pa_stream_write", kErrInvalid));
    std::lock_guard lk(sys_->mu_);
    if (Status st = sys_->faultLocked("pa_stream_write"); !st) return fail(st.error());
    MemoryAudioSystem::Dev* d = sys_->findLocked(dev_);
    if (!d || closed_) return fail(audioOpError("pa_stream_write", kErrBadState));
    if (queuedLocked() >= f_.slots) return false;
    base_ = playedAt();  // rebase: an empty queue starts playing now
    since_ = sys_->clock_.now();
    d->played.insert(d->played.end(), block.begin(), block.end());
    written_ += f_.blockFrames;
    return true;
  }
  int queued() override {
    std::lock_guard lk(sys_->mu_);
    return queuedLocked();
  }
  Status drain(int /*timeoutMs*/) override { return {}; }
  Status close() override {
    std::lock_guard lk(sys_->mu_);
    closed_ = true;
    return {};
  }

 private:
  // Frames played so far; the device plays in real time from the first block.
  std::int64_t playedAt() const {
    const std::int64_t p = base_ + nsOf(sys_->clock_.now() - since_) * f_.rate / 1'000'000'000;
    return std::min(p, written_);
  }
  int queuedLocked() const { return static_cast<int>((written_ - playedAt() + f_.blockFrames - 1) / f_.blockFrames); }

  std::shared_ptr<MemoryAudioSystem> sys_;
  std::string dev_;
  PlaybackFormat f_;
  Clock::TimePoint since_;  // under sys_->mu_, as are the counts below
  std::int64_t base_ = 0, written_ = 0;
  bool closed_ = false;
};

Status MemoryAudioSystem::faultLocked(std::string_view op) {
  auto it = faults_.find(op);
  if (it == faults_.end() || it->second.times == 0) return {};
  if (it->second.times > 0) --it->second.times;
  return fail(audioOpError(op, it->second.code));
}

MemoryAudioSystem::Dev* MemoryAudioSystem::findLocked(const std::string& name) {
  for (Dev& d : devs_) {
    if (d.d.name == name) return &d;
  }
  return nullptr;
}

void MemoryAudioSystem::notify(AudioEvent ev) {
  std::vector<std::function<void(AudioEvent)>> fns;
  {
    std::lock_guard lk(mu_);
    for (auto& [id, fn] : subs_) fns.push_back(fn);
  }
  for (auto& fn : fns) fn(ev);
}

void MemoryAudioSystem::addInput(const std::string& name, const std::string& description, SampleScript script) {
  {
    std::lock_guard lk(mu_);
    Dev d;
    d.d = {nextIndex_++, name, description, false};
    d.script = std::move(script);
    devs_.push_back(std::move(d));
    if (defIn_.empty()) defIn_ = name;
  }
  notify(AudioEvent::DevicesChanged);
}

void MemoryAudioSystem::addOutput(const std::string& name, const std::string& description) {
  {
    std::lock_guard lk(mu_);
    Dev d;
    d.d = {nextIndex_++, name, description, false};
    d.output = true;
    devs_.push_back(std::move(d));
    Dev m;
    m.d = {nextIndex_++, name + ".monitor", "Monitor of " + description, true};
    devs_.push_back(std::move(m));
    if (defOut_.empty()) defOut_ = name;
  }
  notify(AudioEvent::DevicesChanged);
}

void MemoryAudioSystem::removeDevice(const std::string& name) {
  {
    std::lock_guard lk(mu_);
    std::erase_if(devs_, [&](const Dev& d) { return d.d.name == name || d.d.name == name + ".monitor"; });
  }
  notify(AudioEvent::DevicesChanged);
}

void MemoryAudioSystem::setDefaultInput(const std::string& name) {
  {
    std::lock_guard lk(mu_);
    defIn_ = name;
  }
  notify(AudioEvent::DefaultChanged);
}

void MemoryAudioSystem::setDefaultOutput(const std::string& name) {
  {
    std::lock_guard lk(mu_);
    defOut_ = name;
  }
  notify(AudioEvent::DefaultChanged);
}

void MemoryAudioSystem::setInputRates(const std::string& name, std::vector<int> rates) {
  std::lock_guard lk(mu_);
  if (Dev* d = findLocked(name)) d->rates = std::move(rates);
}

void MemoryAudioSystem::endInputAfter(const std::string& name, std::int64_t samples) {
  std::lock_guard lk(mu_);
  if (Dev* d = findLocked(name)) d->endAfter = samples;
}

void MemoryAudioSystem::failOp(const std::string& op, int code, int times) {
  std::lock_guard lk(mu_);
  faults_[op] = {code, times};
}

std::vector<std::byte> MemoryAudioSystem::played(const std::string& output) const {
  std::lock_guard lk(mu_);
  for (const Dev& d : devs_) {
    if (d.d.name == output) return d.played;
  }
  return {};
}

int MemoryAudioSystem::openCaptures() const {
  std::lock_guard lk(mu_);
  return openCaptures_;
}

int MemoryAudioSystem::captureStarts() const {
  std::lock_guard lk(mu_);
  return captureStarts_;
}

Result<std::vector<AudioDevice>> MemoryAudioSystem::outputs() {
  std::lock_guard lk(mu_);
  if (Status st = faultLocked("pa_context_get_sink_info_list"); !st) return fail(st.error());
  std::vector<AudioDevice> out;
  for (const Dev& d : devs_) {
    if (d.output) out.push_back(d.d);
  }
  return out;
}

Result<std::vector<AudioDevice>> MemoryAudioSystem::inputs() {
  std::lock_guard lk(mu_);
  if (Status st = faultLocked("pa_context_get_source_info_list"); !st) return fail(st.error());
  std::vector<AudioDevice> out;
  for (const Dev& d : devs_) {
    if (!d.output) out.push_back(d.d);
  }
  return out;
}

Result<std::string> MemoryAudioSystem::defaultOutput() {
  std::lock_guard lk(mu_);
  return defOut_;
}

Result<std::string> MemoryAudioSystem::defaultInput() {
  std::lock_guard lk(mu_);
  return defIn_;
}

Result<std::unique_ptr<AudioCapture>> MemoryAudioSystem::openCapture(const std::string& device, int rate) {
  std::lock_guard lk(mu_);
  if (Status st = faultLocked("pa_stream_connect_record"); !st) return fail(st.error());
  const std::string name = device.empty() ? defIn_ : device;
  Dev* d = findLocked(name);
  if (!d || d->output) return fail(audioOpError("pa_stream_connect_record", kErrNoEntity));
  if (!d->rates.empty() && std::find(d->rates.begin(), d->rates.end(), rate) == d->rates.end()) {
    return fail(audioOpError("pa_stream_connect_record", kErrInvalid));
  }
  ++openCaptures_;
  return std::unique_ptr<AudioCapture>(new MemoryCapture(shared_from_this(), name, rate));
}

Result<std::unique_ptr<AudioPlayback>> MemoryAudioSystem::openPlayback(const std::string& device,
                                                                         const PlaybackFormat& format) {
  std::lock_guard lk(mu_);
  if (Status st = faultLocked("pa_stream_connect_playback"); !st) return fail(st.error());
  const std::string name = device.empty() ? defOut_ : device;
  Dev* d = findLocked(name);
  if (!d || !d->output || format.channels() < 1 || format.blockFrames < 1 || format.slots < 1) {
    return fail(audioOpError("pa_stream_connect_playback", kErrNoEntity));
  }
  return std::unique_ptr<AudioPlayback>(new MemoryPlayback(shared_from_this(), name, format));
}

std::uint64_t MemoryAudioSystem::subscribe(std::function<void(AudioEvent)> fn) {
  std::lock_guard lk(mu_);
  subs_[nextSub_] = std::move(fn);
  return nextSub_++;
}

void MemoryAudioSystem::unsubscribe(std::uint64_t id) {
  std::lock_guard lk(mu_);
  subs_.erase(id);
}

}  // namespace lw
