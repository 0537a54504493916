// The video decoder behind the video sources: WebM files carrying VP8 and MP4 files (also ".m4v" and
// ".mov") carrying H.264, demuxed and decoded with FFmpeg's libraries. A player decodes ahead into a queue
// of six frames on a thread of its own, loops, and keeps a playback clock; advancing only takes frames
// already in the queue. Frames are planar 8-bit 4:2:0 YCbCr and never change once decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "media/video/video_convert.h"

namespace lw {

// One decoded frame. `id` grows with every frame the player decodes, also across rewinds, so a frame
// that becomes current again after a loop has a new identity.
class DecodedVideoFrame {
 public:
  virtual ~DecodedVideoFrame() = default;
  std::uint64_t id = 0;
  std::int64_t ptsNs = 0;       // presentation time from the start of the clip
  std::int64_t durationNs = 0;  // how long it stays on screen
  YCbCrView planes;             // 4:2:0, valid while the frame lives
};
using DecodedVideoFramePtr = std::shared_ptr<const DecodedVideoFrame>;

inline constexpr int kVideoQueueFrames = 6;

class VideoPlayer {
 public:
  // Opens the file (WebM and VP8 for a ".webm" name, else MP4 and H.264), starts the decoder thread and
  // waits for the first frame, which becomes current. The clock serves play and advanceToClock.
  static Result<std::unique_ptr<VideoPlayer>> open(const std::string& path, Clock& clock);
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // The container's duration (0 when unknown) and the video's frame rate (0 when unknown).
  std::int64_t durationNs() const;
  double frameRate() const;

  void setLooping(bool on);
  // Starts the playback clock now.
  void play();
  // Makes current the last queued frame whose time is not after the clock (or the position). Never waits
  // for frames being decoded, except to wrap to the start when looping and the end of the clip is passed.
  void advanceToClock();
  void advanceTo(std::int64_t posNs);
  // Goes back to the start and waits for the first frame, which becomes current.
  Status rewind();
  DecodedVideoFramePtr current() const;

  // Stops the decoder thread and waits for it; harmless to call again.
  void close();

  struct Impl;

 private:
  explicit VideoPlayer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lw
