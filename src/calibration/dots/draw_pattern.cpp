#include "calibration/dots/draw_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/checked_cast.h"

namespace lw {

namespace {

void drawPicture(const Frame& src, Frame& f) {
  for (std::int64_t y = 0; y < f.H; ++y) {
    const std::uint8_t* row = &src.Pix[std::size_t(y * src.H / f.H * src.W * 4)];
    std::uint8_t* out = &f.Pix[std::size_t(y * f.W * 4)];
    for (std::int64_t x = 0; x < f.W; ++x, out += 4) {
      const std::uint8_t* s = row + x * src.W / f.W * 4;
      out[0] = s[0];
      out[1] = s[1];
      out[2] = s[2];
      out[3] = 255;
    }
  }
}

void drawPlane(const PatternValue& p, Frame& f) {
  const std::size_t rowBytes = std::size_t(f.W * 4);
  std::int64_t prev = -1;
  for (std::int64_t y = 0; y < f.H; ++y) {
    std::uint8_t* out = &f.Pix[std::size_t(y) * rowBytes];
    const std::int64_t e = y * p.ph / f.H;
    if (e == prev) {
      std::memcpy(out, out - rowBytes, rowBytes);
      continue;
    }
    prev = e;
    const float* src = &p.plane[std::size_t(e * p.pw)];
    for (std::int64_t x = 0; x < f.W; ++x, out += 4) {
      const std::uint8_t b = gainByte(p.gain, src[x * p.pw / f.W]);
      out[0] = out[1] = out[2] = b;
      out[3] = 255;
    }
  }
}

void fill(Frame& f, std::uint8_t v) {
  for (std::size_t i = 0; i + 3 < f.Pix.size(); i += 4) {
    f.Pix[i] = f.Pix[i + 1] = f.Pix[i + 2] = v;
    f.Pix[i + 3] = 255;
  }
}

void drawDot(const PatternValue& p, PatternPoint d, Frame& f) {
  const double R = double(f.W) * p.r;
  const double cx = double(f.W) * d.x, cy = double(f.H) * d.y;
  const bool white = p.tint == PatternTint{};
  const unsigned tr = white ? 255 : p.tint.R, tg = white ? 255 : p.tint.G, tb = white ? 255 : p.tint.B;
  const std::int64_t k0 = std::max<std::int64_t>(truncToI64(cy - R - 2), 0);
  const std::int64_t k1 = std::min<std::int64_t>(truncToI64(cy + R + 2), f.H - 1);
  const std::int64_t l0 = std::max<std::int64_t>(truncToI64(cx - R - 2), 0);
  const std::int64_t l1 = std::min<std::int64_t>(truncToI64(cx + R + 2), f.W - 1);
  for (std::int64_t k = k0; k <= k1; ++k) {
    std::uint8_t* row = &f.Pix[std::size_t(k * f.W * 4)];
    for (std::int64_t l = l0; l <= l1; ++l) {
      double c = (R - std::hypot(double(l) + 0.5 - cx, double(k) + 0.5 - cy)) / 1.5 + 0.5;
      if (!(c > 0)) continue;
      if (c > 1) c = 1;
      const unsigned b = gainByte(p.gain, float(c * c * (3 - 2 * c) * 255));
      const std::uint8_t nb = std::uint8_t(tb * b / 255), ng = std::uint8_t(b * tg / 255),
                         nr = std::uint8_t(b * tr / 255);
      std::uint8_t* px = row + l * 4;
      if (px[0] < nb || px[1] < ng || px[2] < nr) {
        px[0] = nb;
        px[1] = ng;
        px[2] = nr;
      }
    }
  }
}

}  // namespace

bool drawPattern(const PatternValue& p, Frame& f) {
  if (f.W <= 0 || f.H <= 0 || f.Pix.size() < std::size_t(f.W * f.H * 4)) return false;
  if (p.on && p.img && p.img->W > 0 && p.img->H > 0 && p.img->Pix.size() >= std::size_t(p.img->W * p.img->H * 4)) {
    drawPicture(*p.img, f);
    return true;
  }
  if (p.pw > 0 && p.ph > 0 && p.plane.size() >= std::size_t(p.pw) * std::size_t(p.ph)) {
    drawPlane(p, f);
    return true;
  }
  // The focus-assist picture belongs to the focus assist, which draws it itself once it is in the program.
  if (p.white) {
    fill(f, gainByte(p.gain, 255));
    return true;
  }
  if (!p.on) return false;
  fill(f, 0);
  for (const PatternPoint& d : p.pts) drawDot(p, d, f);
  return true;
}

}  // namespace lw
