// Per-frame costs of the show at 1920x1080: each scene hand-over, a scene title, the brightness
// automation's pass and the render task's copy of a frame for the timelapse writer.
#include <benchmark/benchmark.h>

#include "render/frame.h"
#include "show/automation/bright_auto.h"
#include "render/player.h"
#include "show/timeline/scene_thumbs.h"
#include "show/timeline/timelapse.h"
#include "show/timeline/titles.h"
#include "show/timeline/transitions.h"

namespace {

lw::Frame patterned(std::uint8_t seed) {
  lw::Frame f = lw::newFrame(1920, 1080);
  for (std::size_t i = 0; i < f.Pix.size(); ++i) f.Pix[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return f;
}

void BM_HandOver(benchmark::State& st, std::string_view kind) {
  const lw::Frame in = patterned(2), out = patterned(1);
  lw::Frame dst = out;
  for (auto _ : st) {
    lw::compositeTrans(dst.Pix.data(), in.Pix.data(), 1920, 1080, 0.37, kind);
    benchmark::DoNotOptimize(dst.Pix.data());
  }
  st.SetLabel("1920x1080, p 0.37");
}
BENCHMARK_CAPTURE(BM_HandOver, xfade, "xfade")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HandOver, dip, "dip")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HandOver, wipe, "wipe")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HandOver, iris, "iris")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HandOver, zoom, "zoom")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HandOver, push, "push")->Unit(benchmark::kMillisecond);

void BM_TitlePaint(benchmark::State& st) {
  lw::Frame f = patterned(3);
  for (auto _ : st) {
    lw::titleOverlay(f, "happy halloween|trick or treat!", "fade", "mid", "amber", 0.6);
    benchmark::DoNotOptimize(f.Pix.data());
  }
}
BENCHMARK(BM_TitlePaint)->Unit(benchmark::kMillisecond);

void BM_BrightnessPass(benchmark::State& st) {
  lw::Frame f = patterned(4);
  lw::BrightAutoState s;
  const lw::BrightAuto pulse{"pulse", 4, 0.3};
  double t = 0;
  for (auto _ : st) {
    s.apply(pulse, f, 1 + t);  // factor below 1: a pass over every pixel
    t = t > 1 ? 0 : t + 0.01;
    benchmark::DoNotOptimize(f.Pix.data());
  }
}
BENCHMARK(BM_BrightnessPass)->Unit(benchmark::kMillisecond);

void BM_TimelapseCopy(benchmark::State& st) {
  const lw::Frame f = patterned(5);
  for (auto _ : st) {
    lw::Frame copy = f;  // what the render task hands the writer
    benchmark::DoNotOptimize(copy.Pix.data());
  }
}
BENCHMARK(BM_TimelapseCopy)->Unit(benchmark::kMillisecond);

void BM_TimelapseEncode(benchmark::State& st) {
  const lw::Frame f = patterned(6);
  for (auto _ : st) {
    auto jpeg = lw::encodeJPEG(lw::framePicture(f), 80);
    benchmark::DoNotOptimize(jpeg);
  }
  st.SetLabel("on the writer task");
}
BENCHMARK(BM_TimelapseEncode)->Unit(benchmark::kMillisecond);

void BM_SceneThumbnail(benchmark::State& st) {
  auto p = std::make_shared<lw::Project>();
  p->scenes = std::vector<lw::Scene>(1);
  (*p->scenes)[0].duration = 30;
  (*p->scenes)[0].title = "boo";
  auto pl = lw::newPlayer(p, "");
  lw::SceneThumbs thumbs;
  int n = 0;
  for (auto _ : st) {
    {
      std::lock_guard lk(pl->mu);
      (*p->scenes)[0].name = std::to_string(++n);  // a miss every time: encoded and rendered
    }
    benchmark::DoNotOptimize(thumbs.thumbFor(*pl, 0));
  }
  st.SetLabel("128x72, scene encoded as its cache key and rendered");
}
BENCHMARK(BM_SceneThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace
