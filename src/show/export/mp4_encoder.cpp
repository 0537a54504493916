#include "show/export/mp4_encoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <system_error>
#include <thread>
#include <tuple>

#include "base/data_dir.h"
#include "base/format.h"
#include "platform/process.h"
#include "render/frame.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// H.264 levels from 4.0 up: name, largest frame in macroblocks, macroblocks per second.
struct LevelLimit {
  const char* name;
  double maxFS, maxMBPS;
};
constexpr LevelLimit kLevels[] = {
    {"4.0", 8192, 245760},   {"4.2", 8704, 522240},    {"5.0", 22080, 589824},   {"5.1", 36864, 983040},
    {"5.2", 36864, 2073600}, {"6.0", 139264, 4177920}, {"6.1", 139264, 8355840}, {"6.2", 139264, 16711680},
};

// "exit status 1" or "signal: killed", as the encode failure names the way FFmpeg ended.
std::string endText(int code) {
  if (code >= 0) return format("exit status %d", code);
  const int sig = -code;
  if (sig == 9) return "signal: killed";
  if (sig == 15) return "signal: terminated";
  return format("signal %d", sig);
}

}  // namespace

// ---- cappedBuf ----

void cappedBuf::Write(std::string_view b) {
  std::lock_guard lk(mu_);
  buf_.append(b);
  if (buf_.size() > kCap) buf_.erase(0, buf_.size() - kCap);
}

std::string cappedBuf::String() const {
  std::lock_guard lk(mu_);
  std::size_t a = 0, z = buf_.size();
  while (a < z && isSpace(buf_[a])) ++a;
  while (z > a && isSpace(buf_[z - 1])) --z;
  return buf_.substr(a, z - a);
}

// ---- arguments ----

std::string h264LevelFor(int w, int h, double fps) {
  const double mbW = std::ceil(w / 16.0), mbH = std::ceil(h / 16.0);
  const double fsz = mbW * mbH;
  for (const LevelLimit& l : kLevels) {
    const double side = std::sqrt(l.maxFS * 8);
    if (fsz <= l.maxFS && mbW <= side && mbH <= side && fsz * fps <= l.maxMBPS) return l.name;
  }
  return kLevels[std::size(kLevels) - 1].name;
}

std::vector<std::string> mp4EncoderArgs(const fs::path& out, int w, int h, double fps, const std::string& bitRate) {
  return {"-hide_banner", "-loglevel", "error",     "-y",
          "-f",           "rawvideo",  "-pix_fmt",  "bgra",
          "-s",           format("%dx%d", w, h),    "-r",
          format("%g", fps),           "-i",        "-",
          "-an",          "-c:v",      "libx264",   "-preset",
          "medium",       "-pix_fmt",  "yuv420p",   "-profile:v",
          "high",         "-level",    h264LevelFor(w, h, fps),
          "-b:v",         bitRate.empty() ? std::string("10M") : bitRate,
          "-movflags",    "+faststart", out.string()};
}

// ---- the encoder ----

// Kills FFmpeg when the encode's context ends; polls the context every 25 ms until the encode finishes.
struct mp4Encoder::Watch {
  std::atomic<bool> over{false};
  Task task;
};

Result<std::unique_ptr<mp4Encoder>> startMP4EncoderContext(CancelToken ctx, const fs::path& ffmpeg, const fs::path& out,
                                                           int w, int h, double fps, const std::string& bitRate,
                                                           const mp4EncoderLimits& limits) {
  if (w < 1 || w > 16384 || h < 1 || h > 16384 || w % 2 != 0 || h % 2 != 0) {
    return fail(format("export: frame size %dx%d must be positive and even for H.264 yuv420p", w, h));
  }
  if (!(fps > 0) || !std::isfinite(fps)) return fail(format("export: fps %g must be positive", fps));
  std::vector<std::string> argv{ffmpeg.string()};
  for (auto& a : mp4EncoderArgs(out, w, h, fps, bitRate)) argv.push_back(std::move(a));

  std::unique_ptr<mp4Encoder> e(new mp4Encoder());
  e->out_ = out;
  e->w_ = w;
  e->h_ = h;
  e->limits_ = limits;
  auto sink = [buf = e->errBuf_](std::string_view b) { buf->Write(b); };
  auto proc = FedProcess::start(argv, sink);
  if (!proc) return fail(errorf("ffmpeg start: %w", proc.error()));
  e->cmd_ = std::move(*proc);
  if (ctx.canceled()) {
    e->cmd_->kill();
  } else {
    auto watch = std::make_shared<mp4Encoder::Watch>();
    FedProcess* child = e->cmd_.get();
    // The finish stops the watcher before the process goes; a kill never meets a reaped process.
    watch->task = goTask("ffmpeg context watch", [watch, ctx, child] {
      while (!watch->over.load()) {
        if (ctx.sleepFor(std::chrono::milliseconds(25))) {
          if (!watch->over.exchange(true)) child->kill();
          return;
        }
      }
    });
    e->watch_ = std::move(watch);
  }
  return e;
}

Result<std::unique_ptr<mp4Encoder>> startMP4Encoder(const fs::path& ffmpeg, const fs::path& out, int w, int h,
                                                    const std::string& bitRate, double fps) {
  return startMP4EncoderContext(CancelToken(), ffmpeg, out, w, h, fps, bitRate);
}

mp4Encoder::~mp4Encoder() {
  if (cmd_ && !finished_) (void)abort();
  if (watch_) {
    watch_->over.store(true);
    watch_->task.wait();
  }
}

Status mp4Encoder::writeFrame(const Frame& f) {
  if (!cmd_) return fail("ffmpeg encoder not open");
  if (failed_) return std::unexpected(*failed_);
  if (f.W != w_ || f.H != h_ || f.Pix.size() != static_cast<std::size_t>(4) * w_ * h_) {
    return fail(format("ffmpeg frame dimensions/byte count do not match configured %dx%d BGRA", w_, h_));
  }
  const std::uint8_t* p = f.Pix.data();
  std::size_t left = f.Pix.size();
  while (left > 0) {
    auto n = cmd_->writeSome(p, left, limits_.stall);
    if (!n) {
      failed_ = errorf("ffmpeg pipe: %w", n.error());
      // A child that stopped taking frames and does not end by itself is hung: kill it, so the finish
      // does not wait for it.
      if (!cmd_->wait(limits_.afterKill)) cmd_->kill();
      return std::unexpected(*failed_);
    }
    if (*n == 0) {
      failed_ = errorf("ffmpeg pipe: %w", Error("short write"));
      return std::unexpected(*failed_);
    }
    if (*n > left) {
      failed_ = Error("ffmpeg pipe invalid write count");
      return std::unexpected(*failed_);
    }
    bytes_ += static_cast<std::int64_t>(*n);
    p += *n;
    left -= *n;
  }
  return {};
}

Status mp4Encoder::close() { return finish(false); }
Status mp4Encoder::abort() { return finish(true); }

Status mp4Encoder::finish(bool kill) {
  if (!cmd_) return fail("ffmpeg encoder not open");
  if (finished_) return finishErr_;
  finished_ = true;
  if (kill) cmd_->kill();
  const Status closed = cmd_->closeInput();
  std::optional<int> code = cmd_->wait(kill ? limits_.afterKill : limits_.finish);
  std::optional<Error> waitErr;
  if (!code) {
    cmd_->kill();
    code = cmd_->wait(limits_.afterKill);
    waitErr = Error(code ? format("no end %d ms after its input closed (killed)", limits_.finish.count())
                         : std::string("could not be stopped"));
  } else if (*code != 0) {
    waitErr = Error(endText(*code));
  }
  if (watch_) {
    watch_->over.store(true);
    watch_->task.wait();
  }
  if (waitErr) {
    finishErr_ = std::unexpected(errorf("ffmpeg encode: %w: %s", *waitErr, errBuf_->String()));
  } else if (failed_) {
    finishErr_ = std::unexpected(*failed_);
  } else if (!closed) {
    finishErr_ = std::unexpected(errorf("ffmpeg pipe close: %w", closed.error()));
  } else {
    std::error_code ec;
    const auto size = fs::file_size(out_, ec);
    if (ec || size == 0) finishErr_ = fail("ffmpeg produced no output");
  }
  return finishErr_;
}

void retireMP4EncoderOnExit(std::unique_ptr<mp4Encoder>& slot, const fs::path& out) {
  if (!slot) return;
  (void)slot->abort();
  slot.reset();
  std::error_code ec;
  fs::remove(out, ec);
}

// ---- cancellation context ----

ffmpegCancellationContext::ffmpegCancellationContext(std::function<bool()> stopTest) {
  CancelSource src = src_;
  watcher_ = goTask("ffmpeg cancel watch", [src, done = done_, test = std::move(stopTest)]() mutable {
    if (test && test()) {
      src.cancel();
      return;
    }
    while (!done->waitFor(std::chrono::milliseconds(25))) {
      if (test && test()) {
        src.cancel();
        return;
      }
    }
  });
}

ffmpegCancellationContext::~ffmpegCancellationContext() { stop(); }

void ffmpegCancellationContext::stop() {
  std::call_once(once_, [this] {
    done_->fire();
    src_.cancel();
    watcher_.wait();
  });
}

// ---- providing FFmpeg ----

namespace {

struct Verified {
  std::mutex mu;
  // path -> (size, modification time) of a program that passed the test encode
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> ok;
};
Verified& verified() {
  static Verified v;
  return v;
}

Status testEncode(const fs::path& ffmpeg) {
  std::error_code ec;
  static std::atomic<unsigned> serial{0};
  const fs::path dir =
      fs::temp_directory_path(ec) / format("lw-ffmpeg-check-%x-%d", std::random_device{}(), serial.fetch_add(1));
  if (ec) return fail(errorf("ffmpeg check: %w", Error(ec.message())));
  fs::create_directories(dir, ec);
  if (ec) return fail(errorf("ffmpeg check: %w", Error(ec.message())));
  struct Cleanup {
    fs::path d;
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(d, e);
    }
  } cleanup{dir};
  const fs::path out = dir / "check.mp4";
  mp4EncoderLimits limits;
  limits.stall = std::chrono::seconds(20);
  limits.finish = std::chrono::seconds(20);
  auto enc = startMP4EncoderContext(CancelToken(), ffmpeg, out, 64, 36, 5, "200k", limits);
  if (!enc) return fail(errorf("ffmpeg check: %w", enc.error()));
  Frame f = newFrame(64, 36);
  for (int k = 0; k < 2; ++k) {
    for (std::size_t i = 0; i < f.Pix.size(); ++i) f.Pix[i] = static_cast<std::uint8_t>((i * 7 + k * 40) & 0xFF);
    if (auto s = (*enc)->writeFrame(f); !s) {
      // The way FFmpeg ended, with its own words, says more than the broken pipe.
      const Status ended = (*enc)->close();
      return fail(errorf("ffmpeg check: %w", ended ? s.error() : ended.error()));
    }
  }
  if (auto s = (*enc)->close(); !s) return fail(errorf("ffmpeg check: %w", s.error()));
  std::ifstream in(out, std::ios::binary);
  char head[8] = {};
  in.read(head, 8);
  if (in.gcount() != 8 || std::string_view(head + 4, 4) != "ftyp") {
    return fail("ffmpeg check: the test encode did not produce an MP4 file");
  }
  return {};
}

}  // namespace

Result<fs::path> ensureFFmpeg() {
  const std::string wanted = envOrEmpty("LW_FFMPEG");
  const std::string path = findExecutable(wanted.empty() ? std::string("ffmpeg") : wanted);
  if (path.empty()) {
    if (!wanted.empty()) return fail(format("ffmpeg not found at %q (LW_FFMPEG)", wanted));
    return fail("ffmpeg not found: install the ffmpeg package (apt-get install ffmpeg)");
  }
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  const auto mtime = ec ? fs::file_time_type{} : fs::last_write_time(path, ec);
  const auto stamp = std::make_pair(ec ? std::uintmax_t{0} : size, mtime);
  Verified& v = verified();
  std::lock_guard lk(v.mu);  // one check at a time; a second caller waits for the first's answer
  if (auto it = v.ok.find(path); it != v.ok.end() && !ec && it->second == stamp) return fs::path(path);
  if (auto s = testEncode(path); !s) return std::unexpected(s.error());
  if (!ec) v.ok[path] = stamp;
  return fs::path(path);
}

void forgetVerifiedFFmpegForTesting() {
  std::lock_guard lk(verified().mu);
  verified().ok.clear();
}

}  // namespace lw
