#include "media/camera_frames.h"

#include <cstring>

#include "media/picture_decode.h"
#include "media/video/video_convert.h"

namespace lw {

namespace {

bool fits(std::span<const std::uint8_t> data, int h, int bytesPerLine, int rowBytes, std::size_t extra = 0) {
  if (h <= 0 || rowBytes <= 0 || bytesPerLine < rowBytes) return false;
  return data.size() >= std::size_t(bytesPerLine) * std::size_t(h - 1) + std::size_t(rowBytes) + extra;
}

}  // namespace

Status yuyvToBGR(std::span<const std::uint8_t> data, int w, int h, int bytesPerLine, std::uint8_t* bgr) {
  if (w <= 0 || w % 2 || !fits(data, h, bytesPerLine, 2 * w)) return fail("YUYV frame does not fit its size");
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = data.data() + std::size_t(y) * std::size_t(bytesPerLine);
    std::uint8_t* o = bgr + std::size_t(y) * std::size_t(w) * 3;
    for (int x = 0; x < w; x += 2, s += 4, o += 6) {
      ycbcr601ToBGR(s[0], s[1], s[3], o);
      ycbcr601ToBGR(s[2], s[1], s[3], o + 3);
    }
  }
  return {};
}

Status nv12ToBGR(std::span<const std::uint8_t> data, int w, int h, int bytesPerLine, std::uint8_t* bgr) {
  if (w <= 0 || h <= 0 || w % 2 || h % 2 || bytesPerLine < w ||
      data.size() < std::size_t(bytesPerLine) * std::size_t(h) * 3 / 2) {
    return fail("NV12 frame does not fit its size");
  }
  const std::uint8_t* uv0 = data.data() + std::size_t(bytesPerLine) * std::size_t(h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* ly = data.data() + std::size_t(y) * std::size_t(bytesPerLine);
    const std::uint8_t* uv = uv0 + std::size_t(y / 2) * std::size_t(bytesPerLine);
    std::uint8_t* o = bgr + std::size_t(y) * std::size_t(w) * 3;
    for (int x = 0; x < w; ++x) ycbcr601ToBGR(ly[x], uv[x & ~1], uv[(x & ~1) + 1], o + 3 * x);
  }
  return {};
}

Status bgr24Rows(std::span<const std::uint8_t> data, int w, int h, int bytesPerLine, std::uint8_t* bgr) {
  if (w <= 0 || !fits(data, h, bytesPerLine, 3 * w)) return fail("BGR frame does not fit its size");
  for (int y = 0; y < h; ++y) {
    std::memcpy(bgr + std::size_t(y) * std::size_t(w) * 3, data.data() + std::size_t(y) * std::size_t(bytesPerLine),
                std::size_t(w) * 3);
  }
  return {};
}

Status mjpegToBGR(std::span<const std::uint8_t> data, int w, int h, std::uint8_t* bgr) {
  auto pic = decodePicture(data, std::int64_t(w) * h);
  if (!pic) return fail(pic.error());
  if (pic->w != w || pic->h != h) return fail("MJPEG frame has another size than its stream");
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = pic->pix.data() + std::size_t(y) * std::size_t(pic->stride);
    std::uint8_t* o = bgr + std::size_t(y) * std::size_t(w) * 3;
    for (int x = 0; x < w; ++x, s += 4, o += 3) {
      o[0] = s[2];
      o[1] = s[1];
      o[2] = s[0];
    }
  }
  return {};
}

}  // namespace lw
