// The PulseAudio backend: one context on a threaded main loop per system object. Every call takes the main
// loop's lock, starts an operation and waits for its callback; streams are read and written under the same
// lock. The loop thread belongs to libpulse.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "base/format.h"
#include "platform/audio_device.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

class Locked {
 public:
  explicit Locked(pa_threaded_mainloop* ml) : ml_(ml) { pa_threaded_mainloop_lock(ml_); }
  ~Locked() { pa_threaded_mainloop_unlock(ml_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  pa_threaded_mainloop* ml_;
};

// Shared by the system and its streams, so a stream outliving the system keeps the loop alive.
struct PulseCore {
  pa_threaded_mainloop* ml = nullptr;
  pa_context* ctx = nullptr;
  std::mutex subMu;  // guards subs and nextSub
  std::map<std::uint64_t, std::function<void(AudioEvent)>> subs;
  std::uint64_t nextSub = 1;

  ~PulseCore() {
    if (ml) pa_threaded_mainloop_stop(ml);
    if (ctx) {
      pa_context_disconnect(ctx);
      pa_context_unref(ctx);
    }
    if (ml) pa_threaded_mainloop_free(ml);
  }
  int err() const { return pa_context_errno(ctx); }
  // Waits (lock held) until the operation ends; false when the context failed meanwhile.
  bool await(pa_operation* op) {
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(ml);
    pa_operation_unref(op);
    return PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx));
  }
  // Waits (lock held) until pred holds or the time passes; the loop thread signals on every state change.
  template <class Pred>
  bool waitTimed(Pred pred, std::chrono::milliseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pa_threaded_mainloop_unlock(ml);
      std::this_thread::sleep_for(2ms);
      pa_threaded_mainloop_lock(ml);
    }
    return true;
  }
};

void signalLoop(pa_threaded_mainloop* ml) { pa_threaded_mainloop_signal(ml, 0); }

void successCb(pa_stream*, int, void* ud) { signalLoop(static_cast<PulseCore*>(ud)->ml); }

pa_channel_position_t positionOf(AudioChannel c) {
  switch (c) {
    case AudioChannel::Mono: return PA_CHANNEL_POSITION_MONO;
    case AudioChannel::FrontLeft: return PA_CHANNEL_POSITION_FRONT_LEFT;
    case AudioChannel::FrontRight: return PA_CHANNEL_POSITION_FRONT_RIGHT;
    case AudioChannel::FrontCenter: return PA_CHANNEL_POSITION_FRONT_CENTER;
    case AudioChannel::Lfe: return PA_CHANNEL_POSITION_LFE;
    case AudioChannel::RearLeft: return PA_CHANNEL_POSITION_REAR_LEFT;
    case AudioChannel::RearRight: return PA_CHANNEL_POSITION_REAR_RIGHT;
    case AudioChannel::SideLeft: return PA_CHANNEL_POSITION_SIDE_LEFT;
    case AudioChannel::SideRight: return PA_CHANNEL_POSITION_SIDE_RIGHT;
    case AudioChannel::TopFrontLeft: return PA_CHANNEL_POSITION_TOP_FRONT_LEFT;
    case AudioChannel::TopFrontRight: return PA_CHANNEL_POSITION_TOP_FRONT_RIGHT;
  }
  return PA_CHANNEL_POSITION_MONO;
}

void streamStateCb(pa_stream*, void* ud) { signalLoop(static_cast<PulseCore*>(ud)->ml); }

// Connects a new stream (lock held) and waits until it is ready.
Status awaitReady(PulseCore& core, pa_stream* s, const char* op) {
  const bool settled = core.waitTimed(
      [&] {
        const pa_stream_state_t st = pa_stream_get_state(s);
        return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
      },
      5000ms);
  if (!settled || pa_stream_get_state(s) != PA_STREAM_READY) return fail(audioOpError(op, core.err()));
  return {};
}

void dropStream(pa_stream* s) {
  pa_stream_set_state_callback(s, nullptr, nullptr);
  pa_stream_disconnect(s);
  pa_stream_unref(s);
}

// A stream and the core it belongs to; the stream goes with the handle.
struct StreamHandle {
  std::shared_ptr<PulseCore> core;
  pa_stream* s = nullptr;  // under the loop's lock
  ~StreamHandle() { drop(); }
  void drop() {
    Locked lk(core->ml);
    if (s) dropStream(s);
    s = nullptr;
  }
};

class PulseCapture final : public AudioCapture {
 public:
  PulseCapture(std::shared_ptr<PulseCore> core, pa_stream* s, int rate) : h_{std::move(core), s}, rate_(rate) {}

  int rate() const override { return rate_; }

  Status start() override { return cork(0, "pa_stream_cork"); }

  Result<CaptureRead> read(std::span<std::int16_t> out) override {
    Locked lk(h_.core->ml);
    if (!h_.s) return fail(audioOpError("pa_stream_peek", PA_ERR_BADSTATE));
    const pa_stream_state_t st = pa_stream_get_state(h_.s);
    if (st == PA_STREAM_READY) {
      while (pa_stream_readable_size(h_.s) > 0) {
        const void* data = nullptr;
        std::size_t n = 0;
        if (pa_stream_peek(h_.s, &data, &n) < 0) return fail(audioOpError("pa_stream_peek", h_.core->err()));
        if (n == 0) break;
        if (data) {
          const auto* p = static_cast<const std::int16_t*>(data);
          pending_.insert(pending_.end(), p, p + n / 2);
        } else {
          pending_.insert(pending_.end(), n / 2, 0);  // a hole: the server lost samples
        }
        pa_stream_drop(h_.s);
      }
    }
    CaptureRead r;
    r.samples = std::min(out.size(), pending_.size());
    std::copy_n(pending_.begin(), r.samples, out.begin());
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(r.samples));
    r.ended = st != PA_STREAM_READY && pending_.empty();
    return r;
  }

  Status flush() override {
    if (Status st = cork(1, "pa_stream_cork"); !st) return st;
    Locked lk(h_.core->ml);
    pending_.clear();
    if (!h_.s || !h_.core->await(pa_stream_flush(h_.s, successCb, h_.core.get()))) {
      return fail(audioOpError("pa_stream_flush", h_.core->err()));
    }
    return {};
  }

  Status close() override {
    h_.drop();
    return {};
  }

 private:
  Status cork(int b, const char* op) {
    Locked lk(h_.core->ml);
    if (!h_.s || !h_.core->await(pa_stream_cork(h_.s, b, successCb, h_.core.get()))) return fail(audioOpError(op, h_.core->err()));
    return {};
  }

  StreamHandle h_;
  int rate_;
  std::deque<std::int16_t> pending_;  // under the loop's lock
};

class PulsePlayback final : public AudioPlayback {
 public:
  PulsePlayback(std::shared_ptr<PulseCore> core, pa_stream* s, PlaybackFormat f)
      : h_{std::move(core), s}, f_(std::move(f)) {}

  Result<bool> write(std::span<const std::byte> block) override {
    if (block.size() != f_.blockBytes()) return fail(Error(format("audio block of %d bytes, expected %d", block.size(), f_.blockBytes())));
    Locked lk(h_.core->ml);
    if (!h_.s || pa_stream_get_state(h_.s) != PA_STREAM_READY) return fail(audioOpError("pa_stream_write", PA_ERR_BADSTATE));
    const std::size_t room = pa_stream_writable_size(h_.s);
    if (room == static_cast<std::size_t>(-1)) return fail(audioOpError("pa_stream_writable_size", h_.core->err()));
    if (room < block.size()) return false;
    if (pa_stream_write(h_.s, block.data(), block.size(), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
      return fail(audioOpError("pa_stream_write", h_.core->err()));
    }
    return true;
  }

  int queued() override {
    Locked lk(h_.core->ml);
    if (!h_.s) return 0;
    const pa_buffer_attr* a = pa_stream_get_buffer_attr(h_.s);
    const std::size_t room = pa_stream_writable_size(h_.s);
    if (!a || room == static_cast<std::size_t>(-1) || room >= a->tlength) return 0;
    return static_cast<int>((a->tlength - room) / f_.blockBytes());
  }

  Status drain(int timeoutMs) override {
    Locked lk(h_.core->ml);
    if (!h_.s) return {};
    pa_operation* op = pa_stream_drain(h_.s, successCb, h_.core.get());
    if (!op) return fail(audioOpError("pa_stream_drain", h_.core->err()));
    const bool done = h_.core->waitTimed([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; },
                                       std::chrono::milliseconds(timeoutMs));
    if (!done) pa_operation_cancel(op);
    pa_operation_unref(op);
    if (!done) return fail(audioOpError("pa_stream_drain", PA_ERR_TIMEOUT));
    return {};
  }

  Status close() override {
    h_.drop();
    return {};
  }

 private:
  StreamHandle h_;
  PlaybackFormat f_;
};

AudioDevice deviceOf(std::uint32_t index, const char* name, const char* description, bool monitor) {
  return {index, name ? name : "", description ? description : "", monitor};
}

struct ListWait {
  PulseCore* core;
  std::vector<AudioDevice> out;
};

class PulseSystem final : public AudioSystem {
 public:
  explicit PulseSystem(std::shared_ptr<PulseCore> core) : core_(std::move(core)) {}

  Result<std::vector<AudioDevice>> outputs() override {
    ListWait w{core_.get(), {}};
    auto cb = [](pa_context*, const pa_sink_info* i, int eol, void* ud) {
      auto* lw = static_cast<ListWait*>(ud);
      if (eol == 0 && i) lw->out.push_back(deviceOf(i->index, i->name, i->description, false));
      signalLoop(lw->core->ml);
    };
    Locked lk(core_->ml);
    if (!core_->await(pa_context_get_sink_info_list(core_->ctx, cb, &w))) {
      return fail(audioOpError("pa_context_get_sink_info_list", core_->err()));
    }
    return sorted(std::move(w.out));
  }

  Result<std::vector<AudioDevice>> inputs() override {
    ListWait w{core_.get(), {}};
    auto cb = [](pa_context*, const pa_source_info* i, int eol, void* ud) {
      auto* lw = static_cast<ListWait*>(ud);
      if (eol == 0 && i) {
        lw->out.push_back(deviceOf(i->index, i->name, i->description, i->monitor_of_sink != PA_INVALID_INDEX));
      }
      signalLoop(lw->core->ml);
    };
    Locked lk(core_->ml);
    if (!core_->await(pa_context_get_source_info_list(core_->ctx, cb, &w))) {
      return fail(audioOpError("pa_context_get_source_info_list", core_->err()));
    }
    return sorted(std::move(w.out));
  }

  Result<std::string> defaultOutput() override { return serverName(true); }
  Result<std::string> defaultInput() override { return serverName(false); }

  Result<std::unique_ptr<AudioCapture>> openCapture(const std::string& device, int rate) override {
    if (rate < 1 || rate > static_cast<int>(PA_RATE_MAX)) return fail(audioOpError("pa_stream_new", PA_ERR_INVALID));
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 1};
    Locked lk(core_->ml);
    pa_stream* s = pa_stream_new(core_->ctx, "Lumaweave capture", &spec, nullptr);
    if (!s) return fail(audioOpError("pa_stream_new", core_->err()));
    pa_stream_set_state_callback(s, streamStateCb, core_.get());
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(rate / 100 * 2);  // 10 ms
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(s, device.empty() ? nullptr : device.c_str(), &attr, flags) < 0) {
      const int e = core_->err();
      dropStream(s);
      return fail(audioOpError("pa_stream_connect_record", e));
    }
    if (Status st = awaitReady(*core_, s, "pa_stream_connect_record"); !st) {
      dropStream(s);
      return fail(st.error());
    }
    return std::unique_ptr<AudioCapture>(new PulseCapture(core_, s, rate));
  }

  Result<std::unique_ptr<AudioPlayback>> openPlayback(const std::string& device, const PlaybackFormat& f) override {
    if (f.channels() < 1 || f.channels() > PA_CHANNELS_MAX || f.blockFrames < 1 || f.slots < 1) {
      return fail(audioOpError("pa_stream_new", PA_ERR_INVALID));
    }
    const pa_sample_spec spec{f.kind == AudioSampleKind::S16 ? PA_SAMPLE_S16LE : PA_SAMPLE_FLOAT32LE,
                              static_cast<std::uint32_t>(f.rate), static_cast<std::uint8_t>(f.channels())};
    pa_channel_map map;
    map.channels = static_cast<std::uint8_t>(f.channels());
    for (int i = 0; i < f.channels(); ++i) map.map[i] = positionOf(f.map[static_cast<std::size_t>(i)]);
    Locked lk(core_->ml);
    pa_stream* s = pa_stream_new(core_->ctx, "Lumaweave playback", &spec, &map);
    if (!s) return fail(audioOpError("pa_stream_new", core_->err()));
    pa_stream_set_state_callback(s, streamStateCb, core_.get());
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(f.blockBytes() * static_cast<std::size_t>(f.slots));
    attr.tlength = attr.maxlength;
    attr.prebuf = static_cast<std::uint32_t>(f.blockBytes());
    attr.minreq = static_cast<std::uint32_t>(f.blockBytes());
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(s, device.empty() ? nullptr : device.c_str(), &attr, flags, nullptr, nullptr) < 0) {
      const int e = core_->err();
      dropStream(s);
      return fail(audioOpError("pa_stream_connect_playback", e));
    }
    if (Status st = awaitReady(*core_, s, "pa_stream_connect_playback"); !st) {
      dropStream(s);
      return fail(st.error());
    }
    return std::unique_ptr<AudioPlayback>(new PulsePlayback(core_, s, f));
  }

  std::uint64_t subscribe(std::function<void(AudioEvent)> fn) override {
    std::lock_guard lk(core_->subMu);
    const std::uint64_t id = core_->nextSub++;
    core_->subs[id] = std::move(fn);
    return id;
  }
  void unsubscribe(std::uint64_t id) override {
    std::lock_guard lk(core_->subMu);
    core_->subs.erase(id);
  }

 private:
  static std::vector<AudioDevice> sorted(std::vector<AudioDevice> v) {
    std::stable_sort(v.begin(), v.end(), [](const AudioDevice& a, const AudioDevice& b) { return a.index < b.index; });
    return v;
  }

  Result<std::string> serverName(bool sink) {
    struct W {
      PulseCore* core;
      bool sink;
      std::string out;
    } w{core_.get(), sink, {}};
    auto cb = [](pa_context*, const pa_server_info* i, void* ud) {
      auto* sw = static_cast<W*>(ud);
      const char* n = i ? (sw->sink ? i->default_sink_name : i->default_source_name) : nullptr;
      if (n) sw->out = n;
      signalLoop(sw->core->ml);
    };
    Locked lk(core_->ml);
    if (!core_->await(pa_context_get_server_info(core_->ctx, cb, &w))) {
      return fail(audioOpError("pa_context_get_server_info", core_->err()));
    }
    return w.out;
  }

  std::shared_ptr<PulseCore> core_;
};

void contextStateCb(pa_context*, void* ud) { signalLoop(static_cast<PulseCore*>(ud)->ml); }

void subscribeCb(pa_context*, pa_subscription_event_type_t t, std::uint32_t, void* ud) {
  auto* core = static_cast<PulseCore*>(ud);
  const unsigned facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const unsigned kind = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  AudioEvent ev;
  if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
    ev = AudioEvent::DefaultChanged;
  } else if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
    ev = AudioEvent::DevicesChanged;
  } else {
    return;
  }
  std::vector<std::function<void(AudioEvent)>> fns;
  {
    std::lock_guard lk(core->subMu);
    for (auto& [id, fn] : core->subs) fns.push_back(fn);
  }
  for (auto& fn : fns) fn(ev);
}

}  // namespace

Result<std::shared_ptr<AudioSystem>> makePulseAudioSystem() {
  auto core = std::make_shared<PulseCore>();
  core->ml = pa_threaded_mainloop_new();
  if (!core->ml) return fail(audioOpError("pa_threaded_mainloop_new", PA_ERR_INTERNAL));
  core->ctx = pa_context_new(pa_threaded_mainloop_get_api(core->ml), "Lumaweave");
  if (!core->ctx) return fail(audioOpError("pa_context_new", PA_ERR_INTERNAL));
  pa_context_set_state_callback(core->ctx, contextStateCb, core.get());
  if (pa_context_connect(core->ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return fail(audioOpError("pa_context_connect", pa_context_errno(core->ctx)));
  }
  if (pa_threaded_mainloop_start(core->ml) < 0) return fail(audioOpError("pa_threaded_mainloop_start", PA_ERR_INTERNAL));
  {
    Locked lk(core->ml);
    const bool settled = core->waitTimed(
        [&] {
          const pa_context_state_t st = pa_context_get_state(core->ctx);
          return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
        },
        2000ms);
    if (!settled || pa_context_get_state(core->ctx) != PA_CONTEXT_READY) {
      return fail(audioOpError("pa_context_connect", settled ? core->err() : PA_ERR_TIMEOUT));
    }
    pa_context_set_subscribe_callback(core->ctx, subscribeCb, core.get());
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                          PA_SUBSCRIPTION_MASK_SERVER);
    auto done = [](pa_context*, int, void* ud) { signalLoop(static_cast<PulseCore*>(ud)->ml); };
    if (!core->await(pa_context_subscribe(core->ctx, mask, done, core.get()))) {
      return fail(audioOpError("pa_context_subscribe", core->err()));
    }
  }
  return std::shared_ptr<AudioSystem>(new PulseSystem(core));
}

}  // namespace lw
