// Whole-show export speed at 1920x1080: frames per second of rendering plus H.264 encoding (the real
// FFmpeg child), and of rendering alone for comparison. items_per_second is frames per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "project/project.h"
#include "render/player.h"
#include "show/export/mp4_encoder.h"
#include "show/export/show_export.h"
#include "show/export/startup_test_modes.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFrames = 60;

std::shared_ptr<lw::Player> fullHDShow() {
  auto p = lw::syntheticOneWallProject(1920, 1080, {"a", "embers", 60}, {"b", "fog", 60});
  return lw::newPlayer(std::move(p), fs::path());
}

void BM_ExportRenderAndEncode1080p(benchmark::State& st) {
  auto ffmpeg = lw::ensureFFmpeg();
  if (!ffmpeg) {
    st.SkipWithError(ffmpeg.error().message().c_str());
    return;
  }
  const fs::path out = fs::temp_directory_path() / "lw-show-export-bench.mp4";
  auto pl = fullHDShow();
  std::int64_t frames = 0;
  for (auto _ : st) {
    std::unique_ptr<lw::mp4Encoder> enc;
    lw::ExportOpts opts;
    opts.FPS = 30;
    opts.MaxFrames = kFrames;
    auto r = lw::ExportFrames(pl, opts, [&](lw::Frame f, int) -> lw::Status {
      if (!enc) {
        auto e = lw::startMP4EncoderContext(lw::CancelToken(), *ffmpeg, out, static_cast<int>(f.W),
                                            static_cast<int>(f.H), 30, "");
        if (!e) return std::unexpected(e.error());
        enc = std::move(*e);
      }
      return enc->writeFrame(lw::fitFrame(std::move(f), 1920, 1080, false));
    });
    if (r.err || !enc || !enc->close()) {
      st.SkipWithError(r.err ? r.err->message().c_str() : "encode failed");
      break;
    }
    frames += r.frames;
  }
  st.SetItemsProcessed(frames);
  std::error_code ec;
  fs::remove(out, ec);
}
BENCHMARK(BM_ExportRenderAndEncode1080p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ExportRenderOnly1080p(benchmark::State& st) {
  auto pl = fullHDShow();
  std::int64_t frames = 0;
  for (auto _ : st) {
    lw::ExportOpts opts;
    opts.FPS = 30;
    opts.MaxFrames = kFrames;
    auto r = lw::ExportFrames(pl, opts, [](lw::Frame f, int) -> lw::Status {
      benchmark::DoNotOptimize(f.Pix.data());
      return {};
    });
    frames += r.frames;
  }
  st.SetItemsProcessed(frames);
}
BENCHMARK(BM_ExportRenderOnly1080p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
