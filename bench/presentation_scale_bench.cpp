// Presentation costs: enlarging a frame rendered at 85 % (1632 x 918) to a 1920 x 1080 projector on the row
// pool, and the render loop's delivered frame rate.
//
// The frame-rate figure is a measurement, not a test: BM_RenderLoopFps runs the real render loop, player,
// scaler, presentation and projector paint (headless window system) for LW_FPS_SECONDS seconds (default
// 60) and reports the statistics line and the frames delivered per second. Run only it with
//   build/release/presentation_scale_bench --benchmark_filter=RenderLoopFps/
// BM_RenderLoopFpsSdl does the same on the real window system with a painted scene (see there). The show is
// expected to deliver at least 55 fps over 60 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "base/settings.h"
#include "platform/headless_window_system.h"
#include "render/picture_cache.h"
#include "media/picture_decode.h"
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

int fpsSeconds() {
  const char* env = std::getenv("LW_FPS_SECONDS");
  return env && std::atoi(env) > 0 ? std::atoi(env) : 60;
}

// Runs the real render loop, presentation and projector paint over ws for LW_FPS_SECONDS seconds with the
// projector on display `display` and the player showing p's first scene; prints the statistics line.
void runRenderLoopFps(benchmark::State& st, std::unique_ptr<lw::WindowSystem> owned, int display,
                      std::shared_ptr<lw::Project> p) {
  const int secs = fpsSeconds();
  lw::WindowSystem* ws = owned.get();
  auto prevWs = lw::setWindowSystem(std::move(owned));
  char tmpl[] = "/tmp/lw-fps-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  lw::SettingsStore store(dir ? dir : "/tmp");
  auto pl = lw::newPlayer(p, dir ? dir : "/tmp");

  lw::ShowOutput& out = lw::showOutput();
  out.dataDir = dir ? dir : "/tmp";
  out.settings = &store;
  out.hooks.player = [pl] { return pl; };
  out.selectedDisplay = display;
  if (const std::string why = lw::openProjector(out); !why.empty()) {
    st.SkipWithError(("projector did not open: " + why).c_str());
  } else {
    lw::Signal quit;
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
      // A little past the period, so the statistics line covers the whole run.
      quit.waitFor(std::chrono::seconds(secs) + std::chrono::milliseconds(250));
      quit.fire();
      ws->quit(0);
    });
    ws->runLoop();
    stop.join();
    render.join();
    const double took = std::chrono::duration<double>(lw::realClock().now() - t0).count();
    const std::string line = lw::presentStats().report(lw::realClock().now(), lw::renderScalePct(pl.get()));
    st.counters["rendered_fps"] = static_cast<double>(frames) / took;
    if (!line.empty()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  lw::closeProjector(out);
  out.hooks.player = nullptr;
  out.settings = nullptr;
  lw::setWindowSystem(std::move(prevWs));
  if (dir) std::filesystem::remove_all(dir);
}

void BM_RenderLoopFps(benchmark::State& st) {
  for (auto _ : st) {
    auto hs = std::make_unique<lw::HeadlessWindowSystem>();
    hs->setDisplays({lw::Monitor{0, 0, 1920, 1080, "DISPLAY1", true, "main"},
                     lw::Monitor{1920, 0, 1920, 1080, "DISPLAY2", false, "proj"}});
    auto p = std::make_shared<lw::Project>();
    lw::Scene sc;
    sc.id = sc.name = "a";
    sc.duration = 3600;
    p->scenes = std::vector<lw::Scene>{sc};
    p->map.projRes = {1920, 1080};
    runRenderLoopFps(st, std::move(hs), 1, p);
  }
}
BENCHMARK(BM_RenderLoopFps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

std::shared_ptr<lw::RGBAPicture> stillPicture(std::int64_t w, std::int64_t h, int seed) {
  auto p = std::make_shared<lw::RGBAPicture>();
  p->w = w, p->h = h, p->stride = 4 * w;
  p->pix.resize(static_cast<std::size_t>(4 * w * h));
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t* q = &p->pix[static_cast<std::size_t>(4 * (y * w + x))];
      q[0] = static_cast<std::uint8_t>(x + seed), q[1] = static_cast<std::uint8_t>(y * 2), q[2] = 128, q[3] = 255;
    }
  return p;
}

lw::Surface quadSurface(const std::string& id, const std::string& cls, double x0, double y0, double x1, double y1) {
  lw::Surface s;
  s.id = s.name = id;
  s.cls = cls;
  s.poly = std::vector<lw::Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return s;
}

// The same on the real window system (SDL2 on X11): a 1920 x 1080 scene of a wall showing a still picture
// and a window showing a second picture (argument 0: a still scene, served by the static-scene frame cache)
// or a solid colour effect (argument 1: painted every frame). The projector goes to the first display that
// is not the main screen, or to the only display there is. Skipped without a display. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 3840x1080x24" build/release/presentation_scale_bench --benchmark_filter=RenderLoopFpsSdl
void BM_RenderLoopFpsSdl(benchmark::State& st) {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wl || !*wl)) {
    st.SkipWithError("no display (run under xvfb-run)");
    for (auto _ : st) {
    }
    return;
  }
  auto made = lw::makeSdlWindowSystem();
  if (!made) {
    st.SkipWithError(("no display: " + made.error().message()).c_str());
    for (auto _ : st) {
    }
    return;
  }
  lw::PictureHooks pics;
  pics.plates.push_back([wall = std::shared_ptr<const lw::RGBAPicture>(stillPicture(1600, 900, 9)),
                         win = std::shared_ptr<const lw::RGBAPicture>(stillPicture(640, 480, 70))](
                            const std::string& name) -> std::shared_ptr<const lw::RGBAPicture> {
    if (name == "wall-still.png") return wall;
    if (name == "window-still.png") return win;
    return nullptr;
  });
  lw::setPictureHooks(pics);

  auto p = std::make_shared<lw::Project>();
  p->map.mode = "identity";
  p->map.projRes = {1920, 1080};
  p->output.brightness = 1;
  p->output.gamma = 1;
  p->surfaces = std::vector<lw::Surface>{quadSurface("wall", "wall", 0.02, 0.02, 0.98, 0.66),
                                         quadSurface("window", "window", 0.35, 0.70, 0.65, 0.97)};
  lw::Assign wall;
  wall.type = "media";
  wall.src = lw::MediaSrc{"image", "wall-still.png", ""};
  lw::Assign window;
  if (st.range(0) == 0) {
    window.type = "media";
    window.src = lw::MediaSrc{"image", "window-still.png", ""};
  } else {
    window.type = "fx";
    window.id = "solid";
    window.c1 = "#336699";
  }
  lw::Scene sc;
  sc.id = sc.name = "a";
  sc.duration = 3600;
  sc.assign = std::map<std::string, lw::Assign>{{"wall", wall}, {"window", window}};
  p->scenes = std::vector<lw::Scene>{sc};

  const std::vector<lw::Monitor> mons = (*made)->displays();
  int display = 0;
  for (std::size_t i = 0; i < mons.size(); ++i) {
    if (!mons[i].Primary) {
      display = static_cast<int>(i);
      break;
    }
  }
  for (const lw::Monitor& m : mons) {
    std::printf("display %s %dx%d at %d,%d%s\n", m.Name.c_str(), m.W, m.H, m.X, m.Y, m.Primary ? " (main)" : "");
  }
  st.counters["static_scene"] = lw::sceneStatic(sc) ? 1 : 0;
  for (auto _ : st) {
    runRenderLoopFps(st, std::move(*made), display, p);
  }
  lw::setPictureHooks({});
}
BENCHMARK(BM_RenderLoopFpsSdl)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
