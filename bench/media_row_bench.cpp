// Media surfaces and the output stage at 1920x1080, each beside the floor of copying one 1080p frame in
// the same run: a still picture through a tilted quad (read back from the plan's cache after the first
// frame, and painted afresh), a playing video over the whole frame, the brightness/gamma stage, and the
// same picture surface on one row worker against fifteen.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/row_dispatch.h"
#include "render/frame.h"
#include "render/output_cube.h"
#include "render/picture_cache.h"
#include "media/picture_decode.h"
#include "render/renderer.h"
#include "bench_media.h"
#include "media/video/video_source.h"

namespace {

using namespace lw;

void BM_CopyFrame1080p(benchmark::State& st) {
  const Frame src = newFrame(1920, 1080);
  Frame f = newFrame(1920, 1080);
  for (auto _ : st) {
    std::memcpy(f.Pix.data(), src.Pix.data(), f.Pix.size());
    benchmark::DoNotOptimize(f.Pix.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

enum Media { kStill, kStillFresh, kVideo };

// One surface over (nearly) the whole 1080p frame, painted by the scene pass on a pool of the given size.
void paintMedia(benchmark::State& st, Media what, int workers) {
  bench::serveStill("bench-still.png", bench::gradientPicture(1600, 1000, 9));
  auto proj = bench::project1080p();
  Surface s;
  s.id = s.name = "screen";
  s.cls = "picture";
  s.poly = what == kVideo ? std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}
                          : std::vector<Point>{{0.02, 0.04}, {0.97, 0.0}, {1.0, 0.95}, {0.0, 1.0}};
  proj->surfaces = std::vector<Surface>{s};
  Assign a;
  a.type = "media";
  a.src = what == kVideo ? MediaSrc{"video", "bench-clip.mp4", ""} : MediaSrc{"image", "bench-still.png", ""};
  Scene sc;
  sc.duration = 60;
  sc.assign = std::map<std::string, Assign>{{"screen", a}};
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lw-media-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bench-clip.mp4") << "x";
  auto r = newRenderer(proj, dir);
  r->exportVirtual = true;
  RowDispatcher pool(workers);
  r->rowPool = &pool;
  r->workerLimit = workers;
  auto vid = std::make_shared<bench::GradientVideo>(1920, 1080);
  r->openVideoFn = [vid](const std::string&) -> Result<VidSrcPtr> { return VidSrcPtr(vid); };
  Frame f = newFrame(1920, 1080);
  double t = 1;
  for (auto _ : st) {
    // Alternating fits make the plan's cache stale on every frame, so the still is sampled afresh.
    if (what == kStillFresh) sc.assign->at("screen").fit = sc.assign->at("screen").fit.empty() ? "stretch" : "";
    r->RenderScene(sc, f, {}, t, 1);
    t += 1.0 / 60;
    benchmark::DoNotOptimize(f.Pix.data());
  }
  r->closeVideoResources();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void BM_PictureTiltedQuad1080p(benchmark::State& st) { paintMedia(st, kStill, static_cast<int>(st.range(0))); }
BENCHMARK(BM_PictureTiltedQuad1080p)->Arg(15)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PictureTiltedQuadFresh1080p(benchmark::State& st) { paintMedia(st, kStillFresh, 15); }
BENCHMARK(BM_PictureTiltedQuadFresh1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VideoSurface1080p(benchmark::State& st) { paintMedia(st, kVideo, static_cast<int>(st.range(0))); }
BENCHMARK(BM_VideoSurface1080p)->Arg(15)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GammaStage1080p(benchmark::State& st) {
  OutputStage stage;
  Output out;
  out.brightness = 0.9;
  out.gamma = 2.2;
  Frame f = newFrame(1920, 1080);
  for (std::size_t i = 0; i < f.Pix.size(); ++i) f.Pix[i] = static_cast<std::uint8_t>(i * 13 + i / 7);
  for (auto _ : st) {
    stage.applyOutputAt(f, out);
    benchmark::DoNotOptimize(f.Pix.data());
  }
}
BENCHMARK(BM_GammaStage1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
