// One video file opened for painting: decoded ahead in the background, looped, and handed out as immutable
// RGBA pictures at most 960 pixels wide.
//
// A published frame is never written again: each newly converted frame is a fresh picture, so a renderer's
// row workers can keep reading the frame they were given while the source moves on. `serial` counts the
// frames converted by this source (1 for the first), so a cache keyed by (source, serial) never serves a
// stale frame and never freezes on the first one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "media/picture_decode.h"

namespace lw {

struct VideoFrame {
  std::shared_ptr<const RGBAPicture> pic;  // 8-bit RGBA, A = 255; null when nothing was converted yet
  std::int64_t serial = 0;
  explicit operator bool() const { return pic != nullptr; }
};

class Clock;
class VidSrc;
using VidSrcPtr = std::shared_ptr<VidSrc>;

// True for ".webm", ".mp4", ".m4v" and ".mov" (case-insensitive, from the last dot).
bool isVideoName(std::string_view name);

// Opens, starts playing and loops a video file; the error names what stopped it.
Result<VidSrcPtr> openVideo(const std::string& path);
// The same, with the playback clock of `frame` read from the given clock (which must outlive the source).
Result<VidSrcPtr> openVideo(const std::string& path, Clock& clock);

class VidSrc {
 public:
  virtual ~VidSrc() = default;
  // The frame the source's own playback clock has reached; empty after close or before the first frame.
  virtual VideoFrame frame() = 0;
  // The frame at a position in nanoseconds (rewinds when the position goes backwards).
  virtual VideoFrame frameAt(std::int64_t posNs) = 0;
  // Stops the decoder and releases the file; harmless to call again.
  virtual void close() = 0;
};

// Close that accepts an absent source.
inline void closeVideo(const VidSrcPtr& v) {
  if (v) v->close();
}

}  // namespace lw
