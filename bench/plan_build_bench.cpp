// Cost of building surface plans: erosion of a full-frame mask at the radius cap (direct and sliding
// paths), the feather blur, and a whole plan build of a three-surface camera-mapped project.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/log.h"
#include "render/mask.h"
#include "render/renderer.h"

namespace {

std::vector<std::uint8_t> frameMask(int w, int h) {
  std::vector<std::uint8_t> m(static_cast<std::size_t>(w * h), 0);
  for (int y = h / 8; y < h - h / 8; ++y) {
    for (int x = w / 8; x < w - w / 8; ++x) m[static_cast<std::size_t>(y * w + x)] = 255;
  }
  return m;
}

void BM_Erode(benchmark::State& st) {
  const int w = 1920, h = 1080;
  const auto src = frameMask(w, h);
  auto m = src;
  for (auto _ : st) {
    m = src;
    lw::erodeMask(m, w, h, st.range(0));
    benchmark::DoNotOptimize(m.data());
  }
}
BENCHMARK(BM_Erode)->Arg(4)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_BoxBlur(benchmark::State& st) {
  const int w = 1920, h = 1080;
  const auto src = frameMask(w, h);
  auto m = src;
  for (auto _ : st) {
    m = src;
    lw::boxBlur(m, w, h, 6);
    benchmark::DoNotOptimize(m.data());
  }
}
BENCHMARK(BM_BoxBlur)->Unit(benchmark::kMillisecond);

void BM_BuildPlans(benchmark::State& st) {
  auto p = std::make_shared<lw::Project>();
  p->map.mode = "camera";
  const lw::Homography h{{0.82, 0.06, 0.07, -0.04, 0.88, 0.09, 0.05, 0.03, 1}};
  std::vector<lw::Pair> pairs;
  for (lw::Point c : {lw::Point{0.05, 0.05}, lw::Point{0.95, 0.08}, lw::Point{0.9, 0.92}, lw::Point{0.1, 0.95},
                      lw::Point{0.5, 0.4}}) {
    const lw::Pt q = h.apply(c[0], c[1]);
    pairs.push_back({c, {q.x, q.y}});
  }
  p->map.pairs = pairs;
  p->surfaces = std::vector<lw::Surface>(3);
  const std::vector<lw::Point> polys[3] = {{{0.08, 0.1}, {0.9, 0.12}, {0.88, 0.85}, {0.1, 0.9}},
                                           {{0.2, 0.2}, {0.45, 0.22}, {0.44, 0.5}, {0.21, 0.48}},
                                           {{0.62, 0.55}, {0.75, 0.52}, {0.72, 0.8}}};
  const char* classes[3] = {"wall", "picture", "sofa"};
  for (int i = 0; i < 3; ++i) {
    (*p->surfaces)[i].poly = polys[i];
    (*p->surfaces)[i].cls = classes[i];
    (*p->surfaces)[i].feather = 6;
  }
  (*p->surfaces)[0].cutouts = true;
  for (auto _ : st) {
    auto r = lw::newRenderer(p, "");
    benchmark::DoNotOptimize(r->plansFor(1920, 1080)->size());
  }
}
BENCHMARK(BM_BuildPlans)->Unit(benchmark::kMillisecond);

}  // namespace
