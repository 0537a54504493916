#include "show/export/show_export.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <system_error>

#include "base/checked_cast.h"
#include "base/hook_slot.h"
#include "effects/core/fx_tags.h"
#include "render/player.h"
#include "render/renderer.h"

namespace lw {

const Error errExportCancelled = Error::sentinel("export cancelled");

namespace fs = std::filesystem;

namespace {

std::atomic<bool> gExportActive{false};

HookSlot<ExportHooks>& hooksSlot() {
  static HookSlot<ExportHooks> s;
  return s;
}

// The replaceable wall-clock source; empty means the system clock.
std::mutex& wallMu() {
  static std::mutex m;
  return m;
}
std::optional<Clock::WallTime>& wallPin() {
  static std::optional<Clock::WallTime> p;
  return p;
}

// The player's clock while an export pins the wall clock: monotonic time and waits from the clock it
// replaces, wall and local time fixed at the pinned instant.
class PinnedWallClock final : public Clock {
 public:
  PinnedWallClock(Clock& base, WallTime at) : base_(base), at_(at) {}
  TimePoint now() const override { return base_.now(); }
  WallTime wallNow() const override { return at_; }
  LocalTime localNow() const override { return civilTime(at_, false); }
  bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, TimePoint deadline,
                 const std::function<bool()>& pred) override {
    return base_.waitUntil(cv, lk, deadline, pred);
  }

 private:
  Clock& base_;
  WallTime at_;
};

double secondsOf(Clock::Duration d) { return std::chrono::duration<double>(d).count(); }

Clock::Duration durationOf(double s) {
  if (!std::isfinite(s)) return Clock::Duration::zero();
  return std::chrono::duration_cast<Clock::Duration>(std::chrono::nanoseconds(floorToI64(s * 1e9)));
}

// Everything of the player an export changes, as it was before.
struct SavedPlayer {
  std::size_t idx = 0;
  double sceneT = 0;
  bool paused = false;
  double pauseT = 0;
  bool blackout = false, pinned = false, pinnedByCue = false, holdAtEntry = false, holdReleased = false;
  bool onceDone = false;
  loopState loops;
  bool fixed = false;
  std::int64_t stepIdx = 0;
  bool virtual_ = false;
  double nowV = 0, startV = 0;
  bool exportHolds = false;
  Clock* clock = nullptr;
};

}  // namespace

bool ExportActive() { return gExportActive.load(); }

Clock::WallTime wallClockNow() {
  std::lock_guard lk(wallMu());
  return wallPin() ? *wallPin() : std::chrono::system_clock::now();
}

void setExportHooks(ExportHooks h) { hooksSlot().set(std::move(h)); }

ExportHooks exportHooks() { return *hooksSlot().get(); }

void SetVirtualClock(Player& pl, bool on) {
  std::lock_guard lk(pl.mu);
  pl.virtual_ = on;
  if (on) {
    pl.nowV = pl.startV = pl.pauseT = 0;
  } else {
    pl.exportHolds = false;
  }
}

void exportNow(Player& pl, double t) {
  std::lock_guard lk(pl.mu);
  pl.nowV = t;
  if (pl.exportHolds && pl.pinnedByCue) pl.pinned = pl.pinnedByCue = false;
}

ExportResult ExportFrames(const std::shared_ptr<Player>& player, const ExportOpts& opts, const ExportFrameFn& cb) {
  if (!cb) return {0, Error("export: frame callback is nil")};
  if (!player) return {0, Error("export: no player")};
  const double fps = opts.FPS > 0 && std::isfinite(opts.FPS) ? opts.FPS : 30;
  bool idle = false;
  if (!gExportActive.compare_exchange_strong(idle, true)) {
    return {0, Error("export: another whole-show export is already running")};
  }
  // The export holds the player (and through it the project and renderer) until it has given it back.
  const std::shared_ptr<Player> keep = player;
  Player& pl = *keep;
  struct ActiveGuard {
    ~ActiveGuard() { gExportActive.store(false); }
  } activeGuard;
  fxPinTagsForExport();
  struct TagGuard {
    ~TagGuard() { fxUnpinTags(); }
  } tagGuard;

  const std::shared_ptr<const ExportHooks> held = hooksSlot().get();
  const ExportHooks& h = *held;
  std::shared_ptr<Renderer> renderer;  // stays the player's renderer: project switches are refused meanwhile
  SavedPlayer saved;
  {
    std::lock_guard lk(pl.mu);
    // With no scenes the show never reports its end: without a frame limit the export would never stop.
    if (opts.MaxFrames < 1 && (!pl.P || pl.P->sceneCount() == 0)) {
      return {0, Error("export: the show has no scenes to export")};
    }
    renderer = pl.R;
    if (renderer && h.resetSimSnapshots) h.resetSimSnapshots(*renderer);
    saved.idx = pl.idx;
    saved.sceneT = pl.sceneT();
    saved.paused = pl.paused;
    saved.pauseT = pl.pauseT;
    saved.blackout = pl.blackout;
    saved.pinned = pl.pinned;
    saved.pinnedByCue = pl.pinnedByCue;
    saved.holdAtEntry = pl.holdAtEntry;
    saved.holdReleased = pl.holdReleased;
    saved.onceDone = pl.OnceDone;
    saved.loops = pl.loops;
    saved.fixed = pl.Fixed;
    saved.stepIdx = pl.stepIdx;
    saved.virtual_ = pl.virtual_;
    saved.nowV = pl.nowV;
    saved.startV = pl.startV;
    saved.exportHolds = pl.exportHolds;
    saved.clock = pl.clock;

    pl.Fixed = true;
    pl.stepIdx = 0;
    pl.exportHolds = opts.ReleaseCueHolds;
    std::size_t first = 0;
    if (pl.P && pl.P->scenes) {
      const auto& scenes = *pl.P->scenes;
      for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].skip) {
          first = i;
          break;
        }
      }
    }
    pl.idx = first;
    pl.blackout = pl.pinned = pl.pinnedByCue = pl.paused = pl.OnceDone = false;
    pl.holdAtEntry = pl.holdReleased = false;
    pl.loops = loopState{};
    if (h.stopSceneVoicesLocked) h.stopSceneVoicesLocked(pl);
    if (h.haltManualPumpkinLocked) h.haltManualPumpkinLocked(pl, "Export");
    pl.exportOwned = true;
    pl.frozen.reset();
    if (pl.f1) {
      Frame still;
      still.W = pl.f1->W;
      still.H = pl.f1->H;
      still.Pix = pl.f1->Pix;
      pl.frozen = std::move(still);
    } else if (const auto [w, h2] = pl.frameSize(); w > 0 && h2 > 0) {
      pl.frozen = newFrame(w, h2);
    }
  }

  // Every way out from here gives the player back as it was.
  std::optional<PinnedWallClock> pinned;
  struct Restore {
    Player& pl;
    const SavedPlayer& s;
    bool clockPinned = false;
    ~Restore() {
      if (clockPinned) {
        std::lock_guard lk(wallMu());
        wallPin().reset();
      }
      std::lock_guard lk(pl.mu);
      pl.clock = s.clock;
      pl.exportOwned = false;
      pl.frozen.reset();
      pl.Fixed = s.fixed;
      pl.stepIdx = s.stepIdx;
      pl.idx = s.idx;
      pl.start = pl.clock->now() - durationOf(s.sceneT);
      pl.paused = s.paused;
      pl.pauseT = s.pauseT;
      pl.blackout = s.blackout;
      pl.pinned = s.pinned;
      pl.pinnedByCue = s.pinnedByCue;
      pl.holdAtEntry = s.holdAtEntry;
      pl.holdReleased = s.holdReleased;
      pl.OnceDone = s.onceDone;
      pl.loops = s.loops;
      pl.virtual_ = s.virtual_;
      pl.nowV = s.nowV;
      pl.startV = s.startV;
      pl.exportHolds = s.exportHolds;
    }
  } restore{pl, saved};

  SetVirtualClock(pl, true);
  if (opts.PinClock != Clock::WallTime{}) {
    pinned.emplace(*saved.clock, opts.PinClock);
    {
      std::lock_guard lk(wallMu());
      wallPin() = opts.PinClock;
    }
    restore.clockPinned = true;
    std::lock_guard lk(pl.mu);
    pl.clock = &*pinned;
  }

  int delivered = 0;
  for (int j = 0; opts.MaxFrames < 1 || j < opts.MaxFrames; ++j) {
    exportNow(pl, static_cast<double>(j) / fps);
    if (renderer && h.clearFrameError) h.clearFrameError(*renderer);
    Frame rendered = pl.renderExport();
    if (renderer && h.frameError) {
      if (std::optional<Error> e = h.frameError(*renderer)) return {j, std::move(*e)};
    }
    Frame copy;
    copy.W = rendered.W;
    copy.H = rendered.H;
    copy.Pix = std::move(rendered.Pix);
    if (Status s = cb(std::move(copy), j); !s) return {j, s.error()};
    bool done = false;
    {
      std::lock_guard lk(pl.mu);
      done = pl.OnceDone || pl.blackout;
    }
    delivered = j + 1;
    if (done) break;
  }
  return {delivered, std::nullopt};
}

Frame fitFrame(Frame src, int W, int H, bool crop) {
  if (src.W == W && src.H == H) return src;
  Frame dst = newFrame(W, H);
  if (src.W <= 0 || src.H <= 0 || dst.Pix.empty() ||
      src.Pix.size() < static_cast<std::size_t>(4 * src.W * src.H)) {
    return dst;
  }
  const double sx = static_cast<double>(W) / static_cast<double>(src.W);
  const double sy = static_cast<double>(H) / static_cast<double>(src.H);
  const double s = crop ? std::max(sx, sy) : std::min(sx, sy);
  const double offX = (W - static_cast<double>(src.W) * s) * 0.5;
  const double offY = (H - static_cast<double>(src.H) * s) * 0.5;
  const double endX = offX + static_cast<double>(src.W) * s;
  const double endY = offY + static_cast<double>(src.H) * s;
  // Per column: the two source columns and the blend weight; -1 marks a black column.
  std::vector<std::int64_t> cx0(static_cast<std::size_t>(W), -1), cx1(static_cast<std::size_t>(W));
  std::vector<double> cfx(static_cast<std::size_t>(W));
  for (int j = 0; j < W; ++j) {
    const double x = j + 0.5;
    if (x < offX || x >= endX) continue;
    const double px = std::clamp((x - offX) / s - 0.5, 0.0, static_cast<double>(src.W - 1));
    const std::int64_t x0 = truncToI64(px);
    cx0[static_cast<std::size_t>(j)] = x0;
    cx1[static_cast<std::size_t>(j)] = std::min<std::int64_t>(x0 + 1, src.W - 1);
    cfx[static_cast<std::size_t>(j)] = px - static_cast<double>(x0);
  }
  for (int i = 0; i < H; ++i) {
    const double y = i + 0.5;
    if (y < offY || y >= endY) continue;
    const double py = std::clamp((y - offY) / s - 0.5, 0.0, static_cast<double>(src.H - 1));
    const std::int64_t y0 = truncToI64(py);
    const std::int64_t y1 = std::min<std::int64_t>(y0 + 1, src.H - 1);
    const double fy = py - static_cast<double>(y0);
    const std::uint8_t* r0 = src.Pix.data() + static_cast<std::size_t>(y0 * src.W * 4);
    const std::uint8_t* r1 = src.Pix.data() + static_cast<std::size_t>(y1 * src.W * 4);
    std::uint8_t* out = dst.Pix.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(W) * 4;
    for (int j = 0; j < W; ++j) {
      const std::int64_t x0 = cx0[static_cast<std::size_t>(j)];
      if (x0 < 0) continue;
      const std::int64_t x1 = cx1[static_cast<std::size_t>(j)];
      const double fx = cfx[static_cast<std::size_t>(j)];
      const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
      for (int c = 0; c < 4; ++c) {
        const double v = r0[x0 * 4 + c] * w00 + r0[x1 * 4 + c] * w10 + r1[x0 * 4 + c] * w01 +
                         r1[x1 * 4 + c] * w11 + 0.5;
        out[static_cast<std::size_t>(j) * 4 + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(std::min<std::int64_t>(255, truncToI64(v)));
      }
    }
  }
  return dst;
}

Status removeIfExists(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail(ec.message());
  return {};
}

}  // namespace lw
