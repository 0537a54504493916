#include "camera/camera_quality.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lw {

namespace {

std::array<std::size_t, 256> histogram(const GrayBytes& g, std::size_t n) {
  std::array<std::size_t, 256> hist{};
  for (std::size_t i = 0; i < n; ++i) ++hist[g[i]];
  return hist;
}

// The bow of one edge over the middle columns: -1 when too few columns have it or the fit is degenerate.
double edgeBow(const std::vector<int>& rows, int w) {
  std::vector<std::pair<double, double>> pts;
  for (int x = w / 5; x < 4 * w / 5; ++x)
    if (rows[std::size_t(x)] >= 0) pts.push_back({double(x), double(rows[std::size_t(x)])});
  if (pts.size() < std::size_t(w / 4) || pts.empty()) return -1;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (auto [x, y] : pts) {
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double n = double(pts.size()), den = n * sxx - sx * sx;
  if (den == 0) return -1;
  const double b = (n * sxy - sx * sy) / den, a = (sy - b * sx) / n;
  double bow = 0;
  for (auto [x, y] : pts) bow = std::max(bow, std::fabs(y - (a + b * x)));
  return bow;
}

std::mutex gStateMu;
CamTestState gState;  // guarded by gStateMu

}  // namespace

double sharpScore(const GrayBytes& g, int w, int h) {
  if (w <= 3 || h <= 3 || g.size() < std::size_t(w) * std::size_t(h)) return 0;
  double sum = 0, sumSq = 0;
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
      const double l = 4.0 * g[i] - g[i - 1] - g[i + 1] - g[i - std::size_t(w)] - g[i + std::size_t(w)];
      sum += l;
      sumSq += l * l;
    }
  }
  const double n = double(w - 2) * double(h - 2), mean = sum / n, var = sumSq / n - mean * mean;
  if (var <= 1) return 0;
  return std::clamp((std::log10(var) - 1) / 2.5 * 100, 0.0, 100.0);
}

double noiseLevel(const std::vector<GrayBytes>& frames, int w, int h) {
  const std::size_t n = std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0));
  if (frames.size() < 2 || frames[0].size() < n) return 0;
  const GrayBytes& f0 = frames[0];
  std::vector<std::size_t> spots;
  for (int y = 1; y < h - 1; y += 2) {
    for (int x = 1; x < w - 1; x += 2) {
      int lo = 255, hi = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int v = f0[std::size_t(y + dy) * std::size_t(w) + std::size_t(x + dx)];
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      if (hi - lo < 12) spots.push_back(std::size_t(y) * std::size_t(w) + std::size_t(x));
    }
  }
  if (spots.size() < 64) return -1;
  std::vector<double> sd;
  sd.reserve(spots.size());
  for (std::size_t s : spots) {
    double sum = 0, sumSq = 0, k = 0;
    for (const auto& f : frames) {
      if (f.size() < n) continue;
      sum += f[s];
      sumSq += double(f[s]) * f[s];
      ++k;
    }
    const double mean = sum / k;
    sd.push_back(std::sqrt(std::max(0.0, sumSq / k - mean * mean)));
  }
  std::sort(sd.begin(), sd.end());
  return sd[sd.size() / 2];
}

ExposureFacts exposureFacts(const GrayBytes& g) {
  if (g.empty()) return {};
  const auto hist = histogram(g, g.size());
  const double n = double(g.size());
  std::size_t crushed = 0, blown = 0;
  for (int v = 0; v <= 8; ++v) crushed += hist[std::size_t(v)];
  for (int v = 247; v <= 255; ++v) blown += hist[std::size_t(v)];
  const auto lowCount = std::size_t(n * 0.01), highCount = std::size_t(n * 0.99);
  int low = 0, high = 255;
  bool lowSet = false;
  std::size_t run = 0;
  for (int v = 0; v < 256; ++v) {
    run += hist[std::size_t(v)];
    if (!lowSet && run >= lowCount) {
      low = v;
      lowSet = true;
    }
    if (run >= highCount) {
      high = v;
      break;
    }
  }
  return {double(crushed) / n, double(blown) / n, double(high - low)};
}

double warpMeasure(const GrayBytes& g, int w, int h) {
  if (w < 64 || h < 64 || g.size() < std::size_t(w) * std::size_t(h)) return -1;
  const std::size_t n = std::size_t(w) * std::size_t(h);
  const auto hist = histogram(g, n);
  int thr = 255;
  for (std::size_t sum = 0; thr > 0; --thr) {
    sum += hist[std::size_t(thr)];
    if (sum >= n / 10) break;
  }
  thr = std::max(thr, 200);
  std::vector<int> top(std::size_t(w), -1), bottom(std::size_t(w), -1);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y)
      if (g[std::size_t(y) * std::size_t(w) + std::size_t(x)] >= thr) {
        top[std::size_t(x)] = y;
        break;
      }
    for (int y = h - 1; y >= 0; --y)
      if (g[std::size_t(y) * std::size_t(w) + std::size_t(x)] >= thr) {
        bottom[std::size_t(x)] = y;
        break;
      }
  }
  const double a = edgeBow(top, w), b = edgeBow(bottom, w);
  if (a < 0 || b < 0) return -1;
  return std::max(a, b);
}

std::pair<int, std::string> camVerdict(const camScores& a, const camScores& b) {
  if (a.Warp >= 0 && b.Warp >= 0 && std::fabs(a.Warp - b.Warp) > 1.5) {
    return {a.Warp < b.Warp ? 0 : 1, "straighter lines (less lens warping)"};
  }
  auto quality = [](const camScores& s) { return s.Sharp - 2 * s.Noise - 30 * (s.BlackClip + s.WhiteClip); };
  return {quality(a) >= quality(b) ? 0 : 1, "sharper, cleaner picture"};
}

std::string warpLabel(double warp) {
  if (warp < 0) return "not measured (no projected frame in view)";
  if (warp <= 2) return "very low (edges stay straight)";
  if (warp <= 5) return "low";
  if (warp <= 10) return "noticeable (straight lines bow)";
  return "strong (straight lines bow a lot)";
}

std::string noiseLabel(double noise) {
  if (noise < 0) return "not measured (no flat area in view)";
  if (noise < 1.5) return "low";
  if (noise < 3) return "medium";
  return "high";
}

std::string exposureLabel(double crushed, double blown, double spread) {
  if (crushed > 0.25) return "too dark (big crushed areas)";
  if (blown > 0.25) return "blown out (big white areas)";
  if (spread < 60) return "flat (little contrast)";
  if (crushed > 0.05) return "dark corners";
  if (blown > 0.05) return "hot spots";
  return "even";
}

CamTestState camTestState() {
  std::lock_guard lk(gStateMu);
  return gState;
}

void updateCamTestState(const std::function<void(CamTestState&)>& change) {
  std::lock_guard lk(gStateMu);
  change(gState);
}

}  // namespace lw
