// Test helpers for the toolkit's tests: a painted picture with colour probes, and a fresh UI state at a
// given scale. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/painter.h"
#include "ui/theme.h"
#include "ui/ui_state.h"

namespace lw::testing {

struct Pic {
  int W = 0, H = 0;
  std::vector<std::uint8_t> px;
  Pic(int w, int h) : W(w), H(h), px(static_cast<std::size_t>(w) * h * 4) {}
  Rgb at(int x, int y) const {
    const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * W + x) * 4];
    return Rgb{p[2], p[1], p[0]};
  }
  BgraView view() const { return BgraView{px.data(), px.size(), W, H}; }
};

inline bool same(Rgb a, Rgb b, int tol = 2) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
inline std::string str(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The pixel in l, t .. r, b farthest from the background colour.
inline Rgb strongestInk(const Pic& p, int l, int t, int r, int b, Rgb bg, int* dist = nullptr) {
  Rgb best = bg;
  int bd = -1;
  for (int y = std::max(0, t); y < std::min(b, p.H); ++y)
    for (int x = std::max(0, l); x < std::min(r, p.W); ++x) {
      Rgb c = p.at(x, y);
      int d = std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b);
      if (d > bd) {
        bd = d;
        best = c;
      }
    }
  if (dist) *dist = bd;
  return best;
}

// True when text of colour `want` was drawn over `bg` in the box: its strongest ink lies on the way
// from bg towards want (anti-aliased text blends the two).
inline bool inkIs(const Pic& p, int l, int t, int r, int b, Rgb bg, Rgb want) {
  int d = 0;
  Rgb c = strongestInk(p, l, t, r, b, bg, &d);
  if (d < 12) return false;
  const double ax = c.r - bg.r, ay = c.g - bg.g, az = c.b - bg.b;
  const double bx = want.r - bg.r, by = want.g - bg.g, bz = want.b - bg.b;
  const double cosv = (ax * bx + ay * by + az * bz) /
                      (std::sqrt(ax * ax + ay * ay + az * az) * std::sqrt(bx * bx + by * by + bz * bz) + 1e-9);
  return cosv > 0.97;
}

// Columns in l, t .. r, b that hold any pixel unlike bg: first and last (-1, -1 when none).
inline std::pair<int, int> inkColumns(const Pic& p, int l, int t, int r, int b, Rgb bg, int tol = 24) {
  int lo = -1, hi = -1;
  for (int x = l; x < r; ++x)
    for (int y = t; y < b; ++y)
      if (!same(p.at(x, y), bg, tol)) {
        if (lo < 0) lo = x;
        hi = x;
        break;
      }
  return {lo, hi};
}

// Fresh UI state and look at the given scale.
inline void freshUI(double scale) {
  resetUiStateForTesting();
  resetThemeForTesting();
  setUiScale(scale);
  uiFontBoost(1.0);
}

inline void setWidgets(std::vector<widget> ws) {
  std::lock_guard g(uiSt().mu);
  uiSt().widgets = std::move(ws);
}

inline widget mk(uiKind kind, std::int64_t id, int l, int t, int r, int b, std::string text = {}) {
  widget w = kind == kindButton ? buttonTemplate() : kind == kindPanel ? panelTemplate() : widget{};
  w.kind = kind;
  w.id = id;
  w.l = l;
  w.t = t;
  w.r = r;
  w.b = b;
  w.text = std::move(text);
  return w;
}

// Where a test keeps its pictures: $LW_TEST_OUTPUT or ./test_output/<area>.
inline std::filesystem::path testOutputDir(const char* area) {
  const char* env = std::getenv("LW_TEST_OUTPUT");
  std::filesystem::path d = env && *env ? std::filesystem::path(env) : std::filesystem::current_path() / "test_output";
  d /= area;
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace lw::testing
