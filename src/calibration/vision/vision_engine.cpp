#include "calibration/vision/vision_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/checked_cast.h"

namespace lw {

const std::array<std::array<int, 2>, 16> fastCircle = {{{0, 3},
                                                        {1, 3},
                                                        {2, 2},
                                                        {3, 1},
                                                        {3, 0},
                                                        {3, -1},
                                                        {2, -2},
                                                        {1, -3},
                                                        {0, -3},
                                                        {-1, -3},
                                                        {-2, -2},
                                                        {-3, -1},
                                                        {-3, 0},
                                                        {-3, 1},
                                                        {-2, 2},
                                                        {-1, 3}}};

namespace {

using Pairs = std::array<std::array<std::int8_t, 4>, 256>;

constexpr Pairs makeTestPairs() {
  Pairs t{};
  const std::int8_t head[6][4] = {{8, -3, 9, 5}, {4, 2, 7, -12}, {-11, 9, -8, 2},
                                  {7, -12, 12, -13}, {2, -10, 10, -2}, {-6, 4, 6, 4}};
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 4; ++j) t[i][j] = head[i][j];
  }
  // Rows 6..223: a fixed pseudo-random table inside x in -12..14, y in -13..13.
  std::uint32_t s = 0x9e3779b9u;
  auto next = [&s]() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  for (int i = 6; i < 224; ++i) {
    t[i][0] = static_cast<std::int8_t>(static_cast<int>(next() % 27) - 12);
    t[i][1] = static_cast<std::int8_t>(static_cast<int>(next() % 27) - 13);
    t[i][2] = static_cast<std::int8_t>(static_cast<int>(next() % 27) - 12);
    t[i][3] = static_cast<std::int8_t>(static_cast<int>(next() % 27) - 13);
  }
  // Rows 224..255: the second point is the first plus (5, 5).
  int firsts[32][2] = {{-2, -2}, {-4, 3}, {-3, 2}, {-1, 4}, {1, 2}, {3, -1}, {2, -3}, {0, -4}, {-2, -4}};
  int k = 9;
  for (int i = 0; i < 7; ++i) firsts[k][0] = -4 - i, firsts[k][1] = -3 + i, ++k;
  for (int i = 0; i < 4; ++i) firsts[k][0] = -5 + i, firsts[k][1] = 4 + i, ++k;
  for (int i = 0; i < 8; ++i) firsts[k][0] = 2 + i, firsts[k][1] = 6 - i, ++k;
  for (int i = 0; i < 4; ++i) firsts[k][0] = 4 + i, firsts[k][1] = -4 - i, ++k;
  for (int i = 0; i < 32; ++i) {
    t[224 + i][0] = static_cast<std::int8_t>(firsts[i][0]);
    t[224 + i][1] = static_cast<std::int8_t>(firsts[i][1]);
    t[224 + i][2] = static_cast<std::int8_t>(firsts[i][0] + 5);
    t[224 + i][3] = static_cast<std::int8_t>(firsts[i][1] + 5);
  }
  return t;
}

// Reusable score buffers; every buffer held here is all zeros.
class ScorePool {
 public:
  std::vector<float> take() {
    std::lock_guard g(mu_);
    if (free_.empty()) return std::vector<float>(1920 * 1080, 0.0f);
    std::vector<float> b = std::move(free_.back());
    free_.pop_back();
    return b;
  }
  void give(std::vector<float> b) {
    std::lock_guard g(mu_);
    free_.push_back(std::move(b));
  }

 private:
  std::mutex mu_;
  std::vector<std::vector<float>> free_;
};

ScorePool& fastScorePool() {
  static ScorePool pool;
  return pool;
}

struct fastCandidate {
  int x, y;
  float score;
  std::size_t idx;
};

// False when the run was cancelled part-way.
bool detectRows(const DefaultVisionEngine* e, const GrayImage& g, int t, const std::array<std::ptrdiff_t, 16>& off,
                int y0, int y1, float* score, std::vector<fastCandidate>& out) {
  const int w = g.width;
  const std::uint8_t* base = g.pix.data();
  for (int y = y0; y < y1; ++y) {
    if (e->canceled()) return false;
    const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * g.stride;
    for (int x = 3; x <= w - 4; ++x) {
      const std::uint8_t* c = row + x;
      const int p = *c;
      const int hi = p + t, lo = p - t;
      const int v0 = c[off[0]], v8 = c[off[8]];
      bool brightOK = v0 > hi || v8 > hi;
      bool darkOK = v0 < lo || v8 < lo;
      if (!brightOK && !darkOK) continue;
      const int v4 = c[off[4]], v12 = c[off[12]];
      const int nb = (v0 > hi) + (v4 > hi) + (v8 > hi) + (v12 > hi);
      const int nd = (v0 < lo) + (v4 < lo) + (v8 < lo) + (v12 < lo);
      brightOK = brightOK && nb >= 2;
      darkOK = darkOK && nd >= 2;
      if (!brightOK && !darkOK) continue;
      int ring[16];
      for (int i = 0; i < 16; ++i) ring[i] = c[off[i]];
      bool found = false;
      if (brightOK) {
        int run = 0;
        for (int i = 0; i < 24 && !found; ++i) {
          run = ring[i & 15] > hi ? run + 1 : 0;
          found = run >= 9;
        }
      }
      if (!found && darkOK) {
        int run = 0;
        for (int i = 0; i < 24 && !found; ++i) {
          run = ring[i & 15] < lo ? run + 1 : 0;
          found = run >= 9;
        }
      }
      if (!found) continue;
      int sum = 0;
      for (int i = 0; i < 16; ++i) {
        const int d = std::abs(ring[i] - p);
        if (d > t) sum += d - t;
      }
      const std::size_t idx = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      score[idx] = static_cast<float>(sum);
      out.push_back({x, y, static_cast<float>(sum), idx});
    }
  }
  return true;
}

}  // namespace

const Pairs orbTestPairs = makeTestPairs();

std::unique_ptr<DefaultVisionEngine> NewVisionEngine() { return std::make_unique<DefaultVisionEngine>(); }

bool nov10Finite(double v) { return std::isfinite(v); }

bool nov10ValidRaster(std::int64_t w, std::int64_t h, std::int64_t stride, std::int64_t bpp, std::int64_t len) {
  if (w <= 0 || h <= 0 || w > kVisionMaxPixels || h > kVisionMaxPixels / w) return false;
  if (bpp < 0 || bpp > 64 || stride < w * bpp) return false;
  if (stride > (std::int64_t{1} << 40)) return false;  // keeps the products below in range
  const std::int64_t need = (h - 1) * stride + w * bpp;
  return need >= 0 && len >= need;
}

bool nov10ValidGray(const GrayImage* g) {
  return g && nov10ValidRaster(g->width, g->height, g->stride, 1, static_cast<std::int64_t>(g->pix.size()));
}

std::vector<Keypoint> DetectFAST(const DefaultVisionEngine* e, const GrayImage& g, std::uint8_t threshold) {
  if (!e || !nov10ValidGray(&g) || g.width < 7 || g.height < 7) return {};
  const int t = threshold == 0 ? e->fastThreshold : threshold;
  const int w = g.width, h = g.height;
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::vector<float> buf = fastScorePool().take();
  if (buf.size() < cells) buf.assign(cells, 0.0f);

  std::array<std::ptrdiff_t, 16> off{};
  for (int i = 0; i < 16; ++i) {
    off[i] = static_cast<std::ptrdiff_t>(fastCircle[i][1]) * g.stride + fastCircle[i][0];
  }

  int n = 2 * static_cast<int>(std::thread::hardware_concurrency());
  n = std::clamp(n, 4, 16);
  if (h < 32) n = 1;
  const int r = std::max(1, (h + n - 7) / n);
  std::vector<std::vector<fastCandidate>> lists(static_cast<std::size_t>(n));
  std::vector<char> complete(static_cast<std::size_t>(n), 1);
  {
    std::vector<std::jthread> workers;
    for (int i = 0; i < n; ++i) {
      const int y0 = 3 + i * r;
      const int y1 = std::min(3 + (i + 1) * r, h - 3);
      if (y0 >= y1) continue;
      if (n == 1) {
        complete[0] = detectRows(e, g, t, off, y0, y1, buf.data(), lists[0]);
      } else {
        workers.emplace_back([&, i, y0, y1] { complete[i] = detectRows(e, g, t, off, y0, y1, buf.data(), lists[i]); });
      }
    }
  }
  // A worker stopped by the cancel hook drops its candidates (their cells go back to zero).
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (complete[i]) continue;
    for (const auto& c : lists[i]) buf[c.idx] = 0.0f;
    lists[i].clear();
  }

  auto restore = [&] {
    for (const auto& l : lists) {
      for (const auto& c : l) buf[c.idx] = 0.0f;
    }
    fastScorePool().give(std::move(buf));
  };
  auto zeroAll = [&] {
    std::fill(buf.begin(), buf.end(), 0.0f);
    fastScorePool().give(std::move(buf));
  };
  if (e->canceled()) {
    zeroAll();
    return {};
  }
  std::vector<Keypoint> kps;
  for (const auto& l : lists) {
    for (std::size_t k = 0; k < l.size(); ++k) {
      if (k % 1024 == 0 && e->canceled()) {
        zeroAll();
        return {};
      }
      const fastCandidate& c = l[k];
      if (c.x < 4 || c.x >= w - 4 || c.y < 4 || c.y >= h - 4) continue;
      const float* s = buf.data() + c.idx;
      const std::size_t W = static_cast<std::size_t>(w);
      const float v = c.score;
      if (v > s[-1] && v > s[1] && v > *(s - W - 1) && v > *(s - W) && v > *(s - W + 1) && v > *(s + W - 1) &&
          v > *(s + W) && v > *(s + W + 1)) {
        kps.push_back({static_cast<float>(c.x), static_cast<float>(c.y), v, 0.0f, 0});
      }
    }
  }
  restore();
  return kps;
}

ORBResult ComputeORB(const DefaultVisionEngine* e, const GrayImage& g, const std::vector<Keypoint>& kps) {
  if (!e || e->canceled() || !nov10ValidGray(&g) || kps.size() > kVisionMaxFeatures) return {};
  for (const Keypoint& k : kps) {
    if (!std::isfinite(k.X) || !std::isfinite(k.Y) || !std::isfinite(k.Angle)) return {};
  }
  if (kps.empty()) return {};
  const int w = g.width, h = g.height;
  const std::size_t W1 = static_cast<std::size_t>(w) + 1;
  std::vector<std::uint32_t> ii(W1 * (static_cast<std::size_t>(h) + 1), 0);
  for (int y = 0; y < h; ++y) {
    if (e->canceled()) return {};
    const std::uint8_t* row = g.pix.data() + static_cast<std::ptrdiff_t>(y) * g.stride;
    std::uint32_t rowSum = 0;
    for (int x = 0; x < w; ++x) {
      rowSum += row[x];
      ii[(static_cast<std::size_t>(y) + 1) * W1 + static_cast<std::size_t>(x) + 1] =
          ii[static_cast<std::size_t>(y) * W1 + static_cast<std::size_t>(x) + 1] + rowSum;
    }
  }
  auto box = [&](int sx, int sy) -> std::uint32_t {
    sx = std::clamp(sx, 2, w - 3);
    sy = std::clamp(sy, 2, h - 3);
    const std::size_t x0 = static_cast<std::size_t>(sx - 2), x1 = static_cast<std::size_t>(sx + 3);
    const std::size_t y0 = static_cast<std::size_t>(sy - 2), y1 = static_cast<std::size_t>(sy + 3);
    const std::uint32_t s = ii[y1 * W1 + x1] - ii[y0 * W1 + x1] - ii[y1 * W1 + x0] + ii[y0 * W1 + x0];
    return s / 25;
  };
  auto pixel = [&](int x, int y) { return g.pix[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.stride) + static_cast<std::size_t>(x)]; };

  ORBResult out;
  for (const Keypoint& kp : kps) {
    if (e->canceled()) return {};
    const std::int64_t x = truncToI64(static_cast<double>(kp.X) + 0.5);
    const std::int64_t y = truncToI64(static_cast<double>(kp.Y) + 0.5);
    if (x < 15 || x >= w - 15 || y < 15 || y >= h - 15) continue;
    const int xi = static_cast<int>(x), yi = static_cast<int>(y);
    double m10 = 0, m01 = 0;
    for (int dy = -15; dy <= 15; ++dy) {
      for (int dx = -15; dx <= 15; ++dx) {
        if (dx * dx + dy * dy > 225) continue;
        const double v = pixel(xi + dx, yi + dy);
        m10 += dx * v;
        m01 += dy * v;
      }
    }
    const float a = static_cast<float>(std::atan2(m01, m10));
    const double c = std::cos(static_cast<double>(a)), s = std::sin(static_cast<double>(a));
    FeatureDescriptor d{};
    for (int k = 0; k < 256; ++k) {
      const auto& p = orbTestPairs[k];
      const int rx1 = static_cast<int>(std::round(p[0] * c - p[1] * s));
      const int ry1 = static_cast<int>(std::round(p[0] * s + p[1] * c));
      const int rx2 = static_cast<int>(std::round(p[2] * c - p[3] * s));
      const int ry2 = static_cast<int>(std::round(p[2] * s + p[3] * c));
      if (box(xi + rx1, yi + ry1) < box(xi + rx2, yi + ry2)) d[k / 64] |= std::uint64_t{1} << (k % 64);
    }
    Keypoint o = kp;
    o.Angle = a;
    out.keypoints.push_back(o);
    out.descriptors.push_back(d);
  }
  return out;
}

int HammingDistance256(const FeatureDescriptor& a, const FeatureDescriptor& b) {
  int n = 0;
  for (int i = 0; i < 4; ++i) n += std::popcount(a[i] ^ b[i]);
  return n;
}

}  // namespace lw
