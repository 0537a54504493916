// The seeded demo project played by the real render loop for a little over a minute on a 1280x720
// projector: the lowest render size seen on each demo scene, and the loop's own statistics line.
//
// There is no window in a benchmark: after each frame step the projector's paint is counted as if the
// window had shown the presentation buffer at once, so that the statistics line is written.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "base/log.h"
#include "base/task.h"
#include "render/player.h"
#include "render/present_stats.h"
#include "render/render_loop.h"
#include "render/show_output.h"
#include "show/export/startup_test_modes.h"

namespace {

using namespace lw;

void BM_SeededDemoRenderLoop(benchmark::State& st) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lw-demo-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::map<std::string, int> lowest;  // scene id -> lowest render size in percent
  std::string statsLine;
  for (auto _ : st) {
    auto pl = newPlayer(std::make_shared<Project>(), dir);
    seedDemoSurface(*pl, dir);
    {
      std::lock_guard lk(pl->mu);
      pl->Once = false;  // the two scenes take turns for the whole run
      pl->P->map.projRes = {1280, 720};
    }
    pl->Play();
    ShowOutput out;
    out.hooks.player = [pl] { return pl; };
    PresentStats stats;
    RenderLoopConfig cfg;
    cfg.stats = &stats;
    cfg.scalePct = [pl] { return renderScalePct(pl.get()); };
    cfg.frame = [&] {
      renderFrame(out);
      std::uint64_t gen;
      {
        std::lock_guard lk(out.presMu);
        gen = out.presGen;
      }
      stats.notePaint(true, std::chrono::microseconds(100), realClock().now(), true, gen);
    };
    Signal quit;
    std::thread loop([&] { runRenderLoop(quit, cfg); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(61);
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string scene;
      {
        std::lock_guard lk(pl->mu);
        if (pl->P && pl->P->scenes && !pl->P->scenes->empty()) {
          scene = (*pl->P->scenes)[pl->idx % pl->P->scenes->size()].id;
        }
      }
      const int pct = renderScalePct(pl.get());
      auto [it, added] = lowest.emplace(scene, pct);
      if (!added) it->second = std::min(it->second, pct);
    }
    quit.fire();
    loop.join();
  }
  for (const std::string& line : drainLogPane()) {
    if (line.find("Show output (last") != std::string::npos) statsLine = line;
  }
  for (const auto& [scene, pct] : lowest) st.counters["lowest % " + scene] = pct;
  std::printf("statistics line: %s\n", statsLine.empty() ? "(none written)" : statsLine.c_str());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SeededDemoRenderLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
