// Presentation costs: enlarging a frame rendered at 85 % (1632 x 918) to a 1920 x 1080 projector on the row
// pool, and the render loop's delivered frame rate.
//
// The frame-rate figure is a measurement, not a test: BM_RenderLoopFps runs the real render loop, player,
// scaler, presentation and projector paint (headless window system) for LW_FPS_SECONDS seconds (default
// 60) and reports the statistics line and the frames delivered per second. Run only it with
//   build/release/presentation_scale_bench --benchmark_filter=RenderLoopFps
// The show is expected to deliver at least 55 fps over 60 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/settings.h"
#include "platform/headless_window_system.h"
#include "render/player.h"
#include "render/present_stats.h"
#include "render/presentation_scaler.h"
#include "render/projector_window.h"
#include "render/render_loop.h"
#include "render/show_output.h"

namespace {

lw::Frame gradient(std::int64_t w, std::int64_t h) {
  lw::Frame f = lw::newFrame(w, h);
  for (std::size_t i = 0; i < f.Pix.size(); ++i) f.Pix[i] = static_cast<std::uint8_t>(i * 7 / 5);
  return f;
}

void BM_PresentScale1632To1920(benchmark::State& st) {
  const lw::Frame src = gradient(1632, 918);
  lw::Frame dst = lw::newFrame(1920, 1080);
  for (auto _ : st) {
    lw::presentScaleInto(dst, src);
    benchmark::DoNotOptimize(dst.Pix.data());
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PresentScale1632To1920)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresentScale1056To1920(benchmark::State& st) {  // the smallest render scale, 55 %
  const lw::Frame src = gradient(1056, 594);
  lw::Frame dst = lw::newFrame(1920, 1080);
  for (auto _ : st) {
    lw::presentScaleInto(dst, src);
    benchmark::DoNotOptimize(dst.Pix.data());
  }
}
BENCHMARK(BM_PresentScale1056To1920)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderLoopFps(benchmark::State& st) {
  const char* env = std::getenv("LW_FPS_SECONDS");
  const int secs = env && std::atoi(env) > 0 ? std::atoi(env) : 60;
  for (auto _ : st) {
    auto hs = std::make_unique<lw::HeadlessWindowSystem>();
    lw::HeadlessWindowSystem* ws = hs.get();
    ws->setDisplays({lw::Monitor{0, 0, 1920, 1080, "DISPLAY1", true, "main"},
                     lw::Monitor{1920, 0, 1920, 1080, "DISPLAY2", false, "proj"}});
    auto prevWs = lw::setWindowSystem(std::move(hs));
    char tmpl[] = "/tmp/lw-fps-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    lw::SettingsStore store(dir ? dir : "/tmp");

    auto p = std::make_shared<lw::Project>();
    lw::Scene sc;
    sc.id = sc.name = "a";
    sc.duration = 3600;
    p->scenes = std::vector<lw::Scene>{sc};
    p->map.projRes = {1920, 1080};
    auto pl = lw::newPlayer(p, dir ? dir : "/tmp");

    lw::ShowOutput& out = lw::showOutput();
    out.dataDir = dir ? dir : "/tmp";
    out.settings = &store;
    out.hooks.player = [pl] { return pl; };
    out.selectedDisplay = 1;
    lw::openProjector(out);

    lw::Signal quit;
    std::string line;
    std::int64_t frames = 0;
    lw::RenderLoopConfig cfg;
    cfg.stats = nullptr;
    const auto t0 = lw::realClock().now();
    // The loop's own report would take the period's line; the frames are noted here and the line is
    // asked for once at the end (it needs a period of at least 60 s).
    cfg.frame = [&] {
      const auto a = lw::realClock().now();
      lw::renderFrame(out);
      const auto b = lw::realClock().now();
      lw::presentStats().noteFrame(b - a, b);
      ++frames;
    };
    std::thread render([&] { lw::runRenderLoop(quit, cfg); });
    std::thread stop([&] {
      quit.waitFor(std::chrono::seconds(secs));
      quit.fire();
      ws->quit(0);
    });
    ws->runLoop();
    stop.join();
    render.join();
    const double took = std::chrono::duration<double>(lw::realClock().now() - t0).count();
    line = lw::presentStats().report(lw::realClock().now(), 100);
    lw::closeProjector(out);
    out.hooks.player = nullptr;
    out.settings = nullptr;
    lw::setWindowSystem(std::move(prevWs));
    st.counters["rendered_fps"] = static_cast<double>(frames) / took;
    if (!line.empty()) std::printf("%s\n", line.c_str());
  }
}
BENCHMARK(BM_RenderLoopFps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
