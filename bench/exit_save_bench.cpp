// What closing the program costs with a large project: the exit save (encode and write) and the outline
// history's bounded wait, as the shutdown runs them, at 0.2 M and 2 M outline points.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "project/outline_history.h"
#include "project/outline_history_autosave.h"
#include "project/project_json.h"
#include "project/project_store.h"

namespace {

namespace fs = std::filesystem;

lw::Project roomWithPoints(std::int64_t total) {
  constexpr int kSurfaces = 100;
  lw::Project p;
  p.scene = {1920, 1080};
  p.surfaces.emplace();
  for (int i = 0; i < kSurfaces; ++i) {
    lw::Surface s;
    s.id = "s" + std::to_string(i);
    s.cls = "wall";
    s.poly.emplace();
    for (std::int64_t k = 0; k < total / kSurfaces; ++k) {
      s.poly->push_back({static_cast<double>(k % 9973) / 9973.0 + i * 1e-5, static_cast<double>(k % 9967) / 9967.0});
    }
    p.surfaces->push_back(std::move(s));
  }
  return p;
}

// One exit per iteration: the save with the history hook (feeding a fresh pump, as each run has one), then
// the pump's bounded stop. The pumps are left to finish on their own, as at a real exit.
void BM_ExitSaveAndHistoryBound(benchmark::State& st) {
  const fs::path dir = fs::temp_directory_path() / "lw-exit-bench";
  fs::create_directories(dir);
  const fs::path path = dir / "room.json";
  lw::Project p = roomWithPoints(st.range(0));
  lw::outlineHistoryPump* pump = nullptr;
  lw::setPostSaveHook([&pump, &dir](const std::shared_ptr<const std::string>& bytes, const fs::path& at,
                                    const lw::Status& written) {
    if (written) pump->enqueueSaved(lw::outlineHistoryDir(dir, at), bytes, at, "", std::chrono::system_clock::now());
  });
  for (auto _ : st) {
    pump = new lw::outlineHistoryPump;  // never destroyed, like the program's one
    if (!p.save(path)) st.SkipWithError("save failed");
    pump->stopWithin(lw::kOutlineHistoryExitBound);
    // A given-up worker still prepares its version for a while; let it end before the next exit is timed.
    st.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 + st.range(0) / 400));
    st.ResumeTiming();
  }
  lw::setPostSaveHook(nullptr);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_ExitSaveAndHistoryBound)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The encode alone, which the exit save pays first.
void BM_EncodeProject(benchmark::State& st) {
  lw::Project p = roomWithPoints(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(lw::encodeProject(p));
}
BENCHMARK(BM_EncodeProject)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
