// Raw camera frames as a driver hands them over. The first four bytes pick the format (YUYV, NV12, BGR or
// MJPEG), the width and height (1..64) and the row padding (-4..27 bytes, so rows shorter than a line
// are tried too); the rest is the frame.
#include <span>
#include <vector>

#include "media/camera_frames.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(camera_frame) {
  if (size < 4) return 0;
  const int format = data[0] % 4;
  const int w = 1 + data[1] % 64;
  const int h = 1 + data[2] % 64;
  const int pad = data[3] % 32 - 4;
  const std::span<const std::uint8_t> frame(data + 4, size - 4);
  std::vector<std::uint8_t> bgr(std::size_t(w) * std::size_t(h) * 3);
  switch (format) {
    case 0: (void)lw::yuyvToBGR(frame, w, h, 2 * w + pad, bgr.data()); break;
    case 1: (void)lw::nv12ToBGR(frame, w, h, w + pad, bgr.data()); break;
    case 2: (void)lw::bgr24Rows(frame, w, h, 3 * w + pad, bgr.data()); break;
    default: (void)lw::mjpegToBGR(frame, w, h, bgr.data()); break;
  }
  return 0;
}
