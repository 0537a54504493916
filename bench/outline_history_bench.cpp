// What a project save pays for the outline history on the saving thread (a copy of the saved outlines)
// against the work the history worker does off the player's mutex (snapshot, photo decode, thumbnail, PNG).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "project/history_image.h"
#include "project/outline_history.h"
#include "project/custom_objects.h"

namespace {

lw::Project roomWith(int surfaces) {
  lw::Project p;
  p.scene = {1920, 1080};
  p.surfaces.emplace();
  for (int i = 0; i < surfaces; ++i) {
    lw::Surface s;
    s.id = "s" + std::to_string(i);
    s.cls = "wall";
    s.poly.emplace();
    for (int k = 0; k < 24; ++k) s.poly->push_back({0.01 * k, 0.5 + 0.001 * i});
    p.surfaces->push_back(std::move(s));
  }
  return p;
}

// On the saving thread: the copy of the saved outlines handed to the worker.
void BM_SaveThreadOutlineCopy(benchmark::State& st) {
  lw::Project p = roomWith(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    lw::Project copy;
    copy.scene = p.scene;
    copy.surfaces = p.surfaces;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_SaveThreadOutlineCopy)->Arg(10)->Arg(60);

// On the worker: the snapshot (an encode and decode of the surfaces).
void BM_WorkerSnapshot(benchmark::State& st) {
  lw::Project p = roomWith(static_cast<int>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(lw::snapshotCustomObjects(p));
}
BENCHMARK(BM_WorkerSnapshot)->Arg(10)->Arg(60);

void BM_WorkerThumbnailAndPng(benchmark::State& st) {
  lw::Project p = roomWith(static_cast<int>(st.range(0)));
  auto set = *lw::snapshotCustomObjects(p);
  auto photoPng = *lw::encodePNG(lw::RgbaImage::filled(1920, 1080, 90, 80, 70, 255));
  for (auto _ : st) {
    auto photo = lw::decodePicture(photoPng);
    lw::RgbaImage thumb = lw::renderOutlineHistoryThumb(&*photo, 320, 200, set);
    benchmark::DoNotOptimize(lw::encodePNG(thumb));
  }
}
BENCHMARK(BM_WorkerThumbnailAndPng)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
