#include "camera/camera_frames_use.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include "base/clock.h"
#include "base/data_dir.h"
#include "base/format.h"
#include "camera/camera_refs.h"
#include "camera/camera_session.h"
#include "camera/capture_frames.h"
#include "platform/canvas.h"

namespace lw {

const Error errCamLost = Error::sentinel("camera lost");

namespace {

std::atomic<std::shared_ptr<const CameraUseHooks>> gUse{std::make_shared<const CameraUseHooks>()};

}  // namespace

void setCameraUseHooks(CameraUseHooks h) { gUse.store(std::make_shared<const CameraUseHooks>(std::move(h))); }

Result<GrayMean> grayFrames(int n) {
  using namespace std::chrono_literals;
  Clock& clk = cameraClock();
  std::int64_t last = camSeq();
  const auto deadline = clk.now() + 5s;
  GrayMean acc;
  std::vector<double> sum;
  int got = 0;
  while (got < n && clk.now() <= deadline) {
    CamFrameView f = camLatest();
    const CamTime p = patChangedAt();
    if (p != CamTime{} && f.lastFrameAt < p + freshMargin(std::chrono::nanoseconds(f.frameIntervalNs))) {
      clk.sleepFor(8ms);
      continue;
    }
    if (f.seq == last || !f.gray || f.gray->size() != std::size_t(f.w) * std::size_t(f.h)) {
      clk.sleepFor(8ms);
      continue;
    }
    last = f.seq;
    if (sum.empty() || acc.w != f.w || acc.h != f.h) {
      sum.assign(f.gray->size(), 0.0);
      acc.w = f.w;
      acc.h = f.h;
      got = 0;
    }
    const auto& g = *f.gray;
    for (std::size_t i = 0; i < g.size(); ++i) sum[i] += g[i];
    ++got;
  }
  if (got > 0) {
    acc.px.resize(sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i) acc.px[i] = float(sum[i] / got);
    return acc;
  }
  auto h = gUse.load();
  if (!camRunningSession() || (h->guardedRunActive && h->guardedRunActive())) return fail(errCamLost);
  return GrayMean{};
}

Result<std::string> snapshotColor() {
  int w = 0, h = 0;
  std::vector<std::uint8_t> bgra;
  const char* fake = std::getenv("LW_FAKE_CAMERA");
  auto hooks = gUse.load();
  if (fake && std::string(fake) == "1" && hooks->fakeGray) {
    GrayMean g = hooks->fakeGray();
    w = g.w;
    h = g.h;
    bgra.resize(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t i = 0; i < g.px.size() && i * 4 < bgra.size(); ++i) {
      float v = g.px[i];
      if (!(v >= 0)) v = 0;
      if (v > 255) v = 255;
      const auto b = std::uint8_t(v + 0.5f);
      bgra[4 * i] = bgra[4 * i + 1] = bgra[4 * i + 2] = b;
      bgra[4 * i + 3] = 255;
    }
  } else {
    CamFrameView f = camLatest();
    if (!f.bgr || f.bgr->size() != std::size_t(f.w) * std::size_t(f.h) * 3 || f.w <= 0) {
      return fail("the camera format has no colour frames (only grayscale was readable)");
    }
    w = f.w;
    h = f.h;
    bgra.resize(std::size_t(w) * std::size_t(h) * 4);
    const auto& c = *f.bgr;
    for (std::size_t i = 0, n = std::size_t(w) * std::size_t(h); i < n; ++i) {
      bgra[4 * i] = c[3 * i];
      bgra[4 * i + 1] = c[3 * i + 1];
      bgra[4 * i + 2] = c[3 * i + 2];
      bgra[4 * i + 3] = 255;
    }
  }
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  const std::filesystem::path path = dataDir() / format("camera-snapshot-%d.png", secs);
  // Written beside its final name and renamed, so a reader never sees half a picture.
  const std::filesystem::path tmp = path.string() + ".part";
  Status st = writePng(BgraView{bgra.data(), bgra.size(), w, h}, tmp.string());
  if (!st) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return fail(st.error());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) return fail(format("saving %s: %s", path.string(), ec.message()));
  return path.string();
}

}  // namespace lw
