// Camera frames at 1920x1080: raw driver frames (MJPEG, YUYV, NV12) to colour and grey, the frame store's
// publish, and the mean of eight fresh grey frames from a running session.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdlib>
#include <vector>

#include "camera/camera_frames_use.h"
#include "camera/camera_session.h"
#include "camera/capture_frames.h"
#include "platform/camera_device.h"

namespace lw {
namespace {

constexpr int W = 1920, H = 1080;

std::vector<std::uint8_t> jpegFrame() {
  std::vector<std::uint8_t> rgb(std::size_t(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) rgb[(std::size_t(y) * W + x) * 3 + c] = std::uint8_t((x / 4 + y / 3 + c * 50) & 0xFF);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = W;
  cinfo.image_height = H;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < H; ++y) {
    JSAMPROW row = &rgb[std::size_t(y) * W * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<std::uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

void convert(benchmark::State& st, std::uint32_t fmt) {
  std::vector<std::uint8_t> data;
  int bpl = 0;
  if (fmt == kFmtMJPG) {
    data = jpegFrame();
  } else if (fmt == kFmtYUYV) {
    bpl = 2 * W;
    data.assign(std::size_t(bpl) * H, 0);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(16 + i % 200);
  } else {
    bpl = W;
    data.assign(std::size_t(bpl) * H * 3 / 2, 128);
    for (std::size_t i = 0; i < std::size_t(W) * H; ++i) data[i] = std::uint8_t(16 + i % 200);
  }
  RawFrame f{fmt, W, H, bpl, data, 0};
  std::vector<std::uint8_t> bgr, gray;
  captureDeviceFrames store("dev", "sess", 1);
  auto t = CamTime(std::chrono::seconds(1));
  for (auto _ : st) {
    if (!camConvert(f, 0, bgr, gray)) st.SkipWithError("conversion failed");
    t += std::chrono::milliseconds(33);
    (void)store.publish(1, W, H, gray, 0, bgr, t);
    benchmark::DoNotOptimize(bgr.data());
  }
}
BENCHMARK_CAPTURE(convert, mjpeg_to_colour_grey_store, kFmtMJPG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convert, yuyv_to_colour_grey_store, kFmtYUYV)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convert, nv12_to_colour_grey_store, kFmtNV12)->Unit(benchmark::kMillisecond);

// grayFrames(8) on a session whose simulated camera delivers 1080p frames as fast as it can.
void grayFramesEight(benchmark::State& st) {
  SimulatedCamera c;
  c.name = "bench";
  c.w = W;
  c.h = H;
  c.fps = 1000;
  c.frame = [](std::uint64_t n, std::vector<std::uint8_t>& bgr) {
    std::fill(bgr.begin(), bgr.end(), std::uint8_t(n));
    return true;
  };
  auto prev = setCameraSystem(makeHeadlessCameraSystem({c}));
  camIndex = 0;
  if (!startCamera()) {
    st.SkipWithError("no session");
    return;
  }
  for (auto _ : st) {
    auto g = grayFrames(8);
    if (!g || g->px.empty()) st.SkipWithError("no frames");
  }
  stopCamera();
  setCameraSystem(prev);
}
BENCHMARK(grayFramesEight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lw
