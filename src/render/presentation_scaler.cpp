#include "render/presentation_scaler.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "base/row_dispatch.h"

namespace lw {

namespace {

constexpr int kMinParallelRows = 64;
constexpr int kMaxPresentWorkers = 16;

bool frameUsable(const Frame& f) {
  if (f.W <= 0 || f.H <= 0) return false;
  auto n = frameBytes(f.W, f.H);
  return n && f.Pix.size() >= *n;
}

int processorCount() {
  static const int n = [] {
    unsigned c = std::thread::hardware_concurrency();
    return c == 0 ? 1 : static_cast<int>(std::min(c, 1024u));
  }();
  return n;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> presentSize(std::int64_t frameW, std::int64_t frameH, std::int64_t projW,
                                                  std::int64_t projH) {
  if (projW > frameW && projH > frameH && projW <= kMaxFrameW && projH <= kMaxFrameH) return {projW, projH};
  return {frameW, frameH};
}

PresentTap presentTap(std::int64_t i, std::int64_t n, std::int64_t m) {
  double x = ((static_cast<double>(i) + 0.5) * static_cast<double>(n)) / static_cast<double>(m) - 0.5;
  if (x < 0) x = 0;
  // x is finite and within 0..n here, so the conversions are in range.
  const auto i0 = static_cast<std::int64_t>(x);
  if (i0 >= n - 1) return {static_cast<std::int32_t>(n - 1), static_cast<std::int32_t>(n - 1), 0};
  auto w = static_cast<std::uint32_t>((x - static_cast<double>(i0)) * 256.0);
  if (w > 255) w = 255;
  return {static_cast<std::int32_t>(i0), static_cast<std::int32_t>(i0 + 1), w};
}

bool presentRowsParallel(int count, int processors) {
  return std::min(processors, kMaxPresentWorkers) >= 2 && count >= kMinParallelRows;
}

void presentRows(int count, const std::function<void(int row)>& fn) {
  if (count <= 0 || !fn) return;
  if (!presentRowsParallel(count, processorCount())) {
    for (int r = 0; r < count; ++r) fn(r);
    return;
  }
  // The pool runs a job in parallel only when its work is large; every row here is a full row of pixels.
  RowDispatcher::shared().computeRows(count, static_cast<std::int64_t>(count) * 4096, fn);
}

void PresentScaler::prepare(std::int64_t sw, std::int64_t sh, std::int64_t dw, std::int64_t dh) {
  if (sw == sw_ && sh == sh_ && dw == dw_ && dh == dh_) return;
  sw_ = sw;
  sh_ = sh;
  dw_ = dw;
  dh_ = dh;
  const auto ndw = static_cast<std::size_t>(dw), ndh = static_cast<std::size_t>(dh);
  o0_.assign(ndw, 0);
  o1_.assign(ndw, 0);
  wx_.assign(ndw, 0);
  for (std::size_t c = 0; c < ndw; ++c) {
    PresentTap t = presentTap(static_cast<std::int64_t>(c), sw, dw);
    o0_[c] = 4 * t.first;
    o1_[c] = 4 * t.second;
    wx_[c] = t.weight;
  }
  y0_.assign(ndh, 0);
  y1_.assign(ndh, 0);
  wy_.assign(ndh, 0);
  for (std::size_t r = 0; r < ndh; ++r) {
    PresentTap t = presentTap(static_cast<std::int64_t>(r), sh, dh);
    y0_[r] = t.first;
    y1_[r] = t.second;
    wy_[r] = t.weight;
  }
  h_.assign(static_cast<std::size_t>(sh) * ndw * 3, 0);
}

void PresentScaler::scaleInto(Frame& dst, const Frame& src) {
  if (!frameUsable(dst) || !frameUsable(src)) return;
  if (dst.W == src.W && dst.H == src.H) {
    if (dst.Pix.data() != src.Pix.data()) {
      std::memcpy(dst.Pix.data(), src.Pix.data(), std::min(dst.Pix.size(), src.Pix.size()));
    }
    return;
  }
  std::lock_guard lk(mu_);
  prepare(src.W, src.H, dst.W, dst.H);
  const std::size_t dw = static_cast<std::size_t>(dw_);
  const std::size_t srcStride = static_cast<std::size_t>(sw_) * 4;
  const std::uint8_t* s0 = src.Pix.data();
  std::uint16_t* h = h_.data();
  const std::int32_t* o0 = o0_.data();
  const std::int32_t* o1 = o1_.data();
  const std::uint32_t* wx = wx_.data();
  presentRows(static_cast<int>(sh_), [&](int y) {
    const std::uint8_t* s = s0 + srcStride * static_cast<std::size_t>(y);
    std::uint16_t* out = h + static_cast<std::size_t>(y) * dw * 3;
    for (std::size_t c = 0; c < dw; ++c) {
      const std::uint8_t* a = s + o0[c];
      const std::uint8_t* b = s + o1[c];
      const std::uint32_t w = wx[c], iw = 256 - w;
      out[3 * c + 0] = static_cast<std::uint16_t>(a[0] * iw + b[0] * w);
      out[3 * c + 1] = static_cast<std::uint16_t>(a[1] * iw + b[1] * w);
      out[3 * c + 2] = static_cast<std::uint16_t>(a[2] * iw + b[2] * w);
    }
  });
  std::uint8_t* d0 = dst.Pix.data();
  presentRows(static_cast<int>(dh_), [&](int r) {
    const std::uint16_t* top = h + static_cast<std::size_t>(y0_[static_cast<std::size_t>(r)]) * dw * 3;
    const std::uint16_t* bot = h + static_cast<std::size_t>(y1_[static_cast<std::size_t>(r)]) * dw * 3;
    const std::uint32_t a = wy_[static_cast<std::size_t>(r)], ia = 256 - a;
    std::uint8_t* d = d0 + static_cast<std::size_t>(r) * dw * 4;
    for (std::size_t c = 0; c < dw; ++c) {
      for (std::size_t k = 0; k < 3; ++k) {
        d[4 * c + k] = static_cast<std::uint8_t>((top[3 * c + k] * ia + bot[3 * c + k] * a + 32768) >> 16);
      }
      d[4 * c + 3] = 255;
    }
  });
}

PresentScaler& presentScaler() {
  static PresentScaler s;
  return s;
}

void presentScaleInto(Frame& dst, const Frame& src) { presentScaler().scaleInto(dst, src); }

}  // namespace lw
