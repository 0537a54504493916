#include "media/video/video_convert.h"

#include <cstring>

#include "base/row_dispatch.h"

namespace lw {

namespace {

// Chroma weights in 16.16 fixed point (the coefficients times 65536, truncated).
struct Matrix {
  std::int32_t kR, kGb, kGr, kB;
};
constexpr Matrix kBT709{117506, 13959, 34930, 138412};
constexpr Matrix kBT601{104595, 25624, 53280, 132251};

// The matrix travels by value: byte stores may alias anything, and a reference would be read again after
// every pixel.
inline void putPixel(std::uint8_t* o, std::int32_t y, std::int32_t cb, std::int32_t cr, const Matrix m) {
  // 255/219 in 16.16 times (Y - 16), plus one half so the shifts round: truncating both the factor and
  // the result would leave studio white (Y 235) at 254.
  const std::int32_t l = 76309 * y - 1220944 + 32768;
  const std::int32_t u = cb - 128, v = cr - 128;
  const std::uint8_t px[4] = {clamp8((l + m.kR * v) >> 16), clamp8((l - m.kGb * u - m.kGr * v) >> 16),
                              clamp8((l + m.kB * u) >> 16), 255};
  std::memcpy(o, px, 4);
}

}  // namespace

void ycbcr601ToBGR(int y, int cb, int cr, std::uint8_t* bgr) {
  std::uint8_t px[4];
  putPixel(px, y, cb, cr, kBT601);
  bgr[0] = px[2];
  bgr[1] = px[1];
  bgr[2] = px[0];
}

namespace {

void convertRow(const YCbCrView& src, RGBAPicture& dst, int s, const Matrix m, int y) {
  std::uint8_t* o = dst.pix.data() + static_cast<std::ptrdiff_t>(y) * dst.stride;
  const int w = static_cast<int>(dst.w);
  if (s == 1) {
    const std::uint8_t* ly = src.y + static_cast<std::ptrdiff_t>(y) * src.yStride;
    const std::uint8_t* lb = src.cb + static_cast<std::ptrdiff_t>(y / 2) * src.cStride;
    const std::uint8_t* lr = src.cr + static_cast<std::ptrdiff_t>(y / 2) * src.cStride;
    for (int x = 0; x < w; ++x, o += 4) putPixel(o, ly[x], lb[x / 2], lr[x / 2], m);
    return;
  }
  const std::int32_t t = s * s;
  if (s == 2) {  // the common 1080p and 720p case: a 2 x 2 luma mean and one chroma sample
    const std::uint8_t* l0 = src.y + static_cast<std::ptrdiff_t>(2 * y) * src.yStride;
    const std::uint8_t* l1 = l0 + src.yStride;
    const std::uint8_t* lb = src.cb + static_cast<std::ptrdiff_t>(y) * src.cStride;
    const std::uint8_t* lr = src.cr + static_cast<std::ptrdiff_t>(y) * src.cStride;
    for (int x = 0; x < w; ++x, o += 4) {
      const std::int32_t sum = l0[2 * x] + l0[2 * x + 1] + l1[2 * x] + l1[2 * x + 1];
      putPixel(o, (sum + 2) / 4, (4 * lb[x] + 2) / 4, (4 * lr[x] + 2) / 4, m);
    }
    return;
  }
  for (int x = 0; x < w; ++x, o += 4) {
    std::int32_t sy = 0, sb = 0, sr = 0;
    for (int r = s * y; r < s * y + s; ++r) {
      const std::uint8_t* ly = src.y + static_cast<std::ptrdiff_t>(r) * src.yStride;
      for (int c = s * x; c < s * x + s; ++c) sy += ly[c];
    }
    std::int32_t cb, cr;
    if (s % 2 == 0) {
      const int h = s / 2;
      for (int r = s * y / 2; r < s * y / 2 + h; ++r) {
        const std::uint8_t* lb = src.cb + static_cast<std::ptrdiff_t>(r) * src.cStride;
        const std::uint8_t* lr = src.cr + static_cast<std::ptrdiff_t>(r) * src.cStride;
        for (int c = s * x / 2; c < s * x / 2 + h; ++c) sb += lb[c], sr += lr[c];
      }
      cb = (4 * sb + t / 2) / t;
      cr = (4 * sr + t / 2) / t;
    } else {
      for (int r = s * y; r < s * y + s; ++r) {
        const std::uint8_t* lb = src.cb + static_cast<std::ptrdiff_t>(r / 2) * src.cStride;
        const std::uint8_t* lr = src.cr + static_cast<std::ptrdiff_t>(r / 2) * src.cStride;
        for (int c = s * x; c < s * x + s; ++c) sb += lb[c / 2], sr += lr[c / 2];
      }
      cb = (sb + t / 2) / t;
      cr = (sr + t / 2) / t;
    }
    putPixel(o, (sy + t / 2) / t, cb, cr, m);
  }
}

}  // namespace

void ycbcrToRGBA(const YCbCrView& src, RGBAPicture& dst, RowDispatcher* pool) {
  const int s = videoStep(src.w);
  const std::int64_t w = src.w / s, h = src.h / s;
  if (dst.w != w || dst.h != h || dst.stride != 4 * w || dst.pix.size() != static_cast<std::size_t>(4 * w * h)) {
    dst.w = w;
    dst.h = h;
    dst.stride = 4 * w;
    dst.pix.assign(static_cast<std::size_t>(4 * w * h), 0);
  }
  if (w <= 0 || h <= 0) return;
  const Matrix m = src.h >= 720 ? kBT709 : kBT601;
  const int rows = static_cast<int>(h);
  RowDispatcher& rp = pool ? *pool : RowDispatcher::shared();
  if (rows < 128 || rp.processors() < 2) {
    for (int y = 0; y < rows; ++y) convertRow(src, dst, s, m, y);
    return;
  }
  rp.computeRows(rows, w * h, [&](int y) { convertRow(src, dst, s, m, y); });
}

Status ycbcrFullRGBA(const YCbCrView& src, RGBAPicture& dst) {
  if (src.subsampling == ChromaSubsampling::k411 || src.subsampling == ChromaSubsampling::k410)
    return fail("full-range conversion: chroma subsampled by four is not supported");
  if (src.w < 0 || src.h < 0 || dst.w != src.w || dst.h != src.h || dst.stride < 4 * dst.w ||
      dst.pix.size() < static_cast<std::size_t>(dst.stride * dst.h))
    return fail("full-range conversion: destination size does not match the picture");
  const int k = src.subsampling == ChromaSubsampling::k444 ? 1 : 2;
  for (int y = 0; y < src.h; ++y) {
    const std::uint8_t* ly = src.y + static_cast<std::ptrdiff_t>(y) * src.yStride;
    const std::uint8_t* lb = src.cb + static_cast<std::ptrdiff_t>(y / k) * src.cStride;
    const std::uint8_t* lr = src.cr + static_cast<std::ptrdiff_t>(y / k) * src.cStride;
    std::uint8_t* o = dst.pix.data() + static_cast<std::ptrdiff_t>(y) * dst.stride;
    for (int x = 0; x < src.w; ++x, o += 4) {
      ycbcrFullRGB(ly[x], lb[x / k], lr[x / k], &o[0], &o[1], &o[2]);
      o[3] = 255;
    }
  }
  return {};
}

}  // namespace lw
