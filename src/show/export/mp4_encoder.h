// The MP4 writer of the show export: the FFmpeg program, run as a child with a fixed argument list (never a
// shell), reads raw BGRA frames on its standard input and writes an H.264 (High, yuv420p) MP4 file.
//
// Calling order of one encode: startMP4Encoder / startMP4EncoderContext once, writeFrame once per frame,
// then close or abort (either may be repeated; only the first acts and every call gives the same result).
// One encoder is driven by one task.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/task.h"

namespace lw {

struct Frame;
class FedProcess;

// The last bytes a child wrote to its standard error: at most 4096, the oldest go first.
class cappedBuf {
 public:
  static constexpr std::size_t kCap = 4096;
  // Appends; always takes the whole input.
  void Write(std::string_view b);
  // The kept bytes, white space trimmed at both ends.
  std::string String() const;

 private:
  mutable std::mutex mu_;
  std::string buf_;
};

// Time limits of one encode. A child that takes no frame bytes for `stall`, or that has not ended `finish`
// after its input was closed, is killed and the encode fails; after a kill the wait is bounded by `afterKill`.
struct mp4EncoderLimits {
  std::chrono::milliseconds stall{30'000};
  std::chrono::milliseconds finish{120'000};
  std::chrono::milliseconds afterKill{2'000};
};

// The H.264 level the stream declares: 4.0 when the frame size and rate fit it, else the smallest level
// whose frame-size and macroblock-rate limits hold the stream ("4.2" for 1920x1080 at 60 fps).
std::string h264LevelFor(int w, int h, double fps);

// The argument list after the program path.
std::vector<std::string> mp4EncoderArgs(const std::filesystem::path& out, int w, int h, double fps,
                                        const std::string& bitRate);

class mp4Encoder {
 public:
  ~mp4Encoder();  // aborts an encode that was never finished
  mp4Encoder(const mp4Encoder&) = delete;
  mp4Encoder& operator=(const mp4Encoder&) = delete;

  // Streams one frame of the configured size; the first pipe failure sticks and every later write returns it.
  Status writeFrame(const Frame& f);
  // Finishes: closes the input and waits for FFmpeg to end.
  Status close();
  // Finishes after killing FFmpeg.
  Status abort();

  const std::filesystem::path& out() const { return out_; }
  std::int64_t bytes() const { return bytes_; }
  // FFmpeg's last error output (read after the finish).
  std::string errText() const { return errBuf_->String(); }

 private:
  friend Result<std::unique_ptr<mp4Encoder>> startMP4EncoderContext(CancelToken, const std::filesystem::path&,
                                                                    const std::filesystem::path&, int, int, double,
                                                                    const std::string&, const mp4EncoderLimits&);
  mp4Encoder() = default;
  Status finish(bool kill);

  std::unique_ptr<FedProcess> cmd_;
  std::filesystem::path out_;
  std::int64_t bytes_ = 0;
  int w_ = 0, h_ = 0;
  std::optional<Error> failed_;
  bool finished_ = false;
  Status finishErr_;
  std::shared_ptr<cappedBuf> errBuf_ = std::make_shared<cappedBuf>();
  mp4EncoderLimits limits_;
  // Kills FFmpeg when the context ends.
  struct Watch;
  std::shared_ptr<Watch> watch_;
};

// Starts one encode bound to ctx: when ctx is canceled FFmpeg is killed. An empty bit rate means "10M".
Result<std::unique_ptr<mp4Encoder>> startMP4EncoderContext(CancelToken ctx, const std::filesystem::path& ffmpeg,
                                                           const std::filesystem::path& out, int w, int h, double fps,
                                                           const std::string& bitRate,
                                                           const mp4EncoderLimits& limits = {});
// The same with a context that never ends.
Result<std::unique_ptr<mp4Encoder>> startMP4Encoder(const std::filesystem::path& ffmpeg,
                                                    const std::filesystem::path& out, int w, int h,
                                                    const std::string& bitRate, double fps);

// Exit clean-up of a job: when the slot holds an encoder, aborts it and removes the output file (a removal
// failure is ignored). A job that finished well empties the slot first, so its file stays.
void retireMP4EncoderOnExit(std::unique_ptr<mp4Encoder>& slot, const std::filesystem::path& out);

// A cancellation context whose watcher asks stopTest at once and then every 25 ms and cancels the context
// when it answers true. stop() (also run by the destructor) ends the watcher, cancels the context and waits
// until the watcher has gone.
class ffmpegCancellationContext {
 public:
  explicit ffmpegCancellationContext(std::function<bool()> stopTest);
  ~ffmpegCancellationContext();
  ffmpegCancellationContext(const ffmpegCancellationContext&) = delete;
  ffmpegCancellationContext& operator=(const ffmpegCancellationContext&) = delete;

  CancelToken token() const { return src_.token(); }
  void stop();

 private:
  CancelSource src_;
  std::shared_ptr<Signal> done_ = std::make_shared<Signal>();
  Task watcher_;
  std::once_flag once_;
};

// The FFmpeg program the export drives: $LW_FFMPEG when set, else "ffmpeg" on PATH (Debian's package).
// The first use of a program (by path, size and modification time) runs a two-frame test encode through
// the real encoder into a temporary folder and checks that an MP4 file came out; only a program that passed
// is returned.
Result<std::filesystem::path> ensureFFmpeg();
// Tests: forget which programs passed.
void forgetVerifiedFFmpegForTesting();

}  // namespace lw
