#include "render/player.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "base/hook_slot.h"
#include "base/log.h"
#include "effects/core/audio_reactive.h"
#include "project/project_store.h"
#include "render/focus_highlight.h"
#include "render/output_cube.h"
#include "media/video/video_source.h"

namespace lw {

namespace {

// The show's transition mixer; without it the outgoing scene stays until the switch.
void mixTransition(std::uint8_t* out, const std::uint8_t* in, std::int64_t w, std::int64_t h, double k,
                   std::string_view kind) {
  if (const auto mix = showSlot().compositeTrans) mix(out, in, w, h, k, kind);
}

HookSlot<std::function<bool()>>& probe() {
  static HookSlot<std::function<bool()>> s;
  return s;
}
bool calibrationRunning() {
  const std::shared_ptr<const std::function<bool()>> running = probe().get();
  return *running && (*running)();
}

HookSlot<PlayerServices>& servicesSlot() {
  static HookSlot<PlayerServices> s;
  return s;
}
std::shared_ptr<const PlayerServices> services() { return servicesSlot().get(); }

constexpr double kRenderSlowLimitMs = 16.0;
constexpr const char* kTransientPreviewID = "transient-preview";

// A renderer for the player's project whose background rebuilds take the player's mutex.
std::shared_ptr<Renderer> rendererFor(Player& pl, std::shared_ptr<Project> p, const std::filesystem::path& dir) {
  auto r = newRenderer(std::move(p), dir);
  if (auto self = pl.weak_from_this().lock()) r->projMu = std::shared_ptr<std::mutex>(self, &pl.mu);
  r->scale = renderScaleSteps[static_cast<std::size_t>(std::clamp<std::int64_t>(pl.stepIdx, 0, 3))];
  r->clock = pl.clock;
  return r;
}

double secondsOf(Clock::Duration d) { return std::chrono::duration<double>(d).count(); }

// Whole nanoseconds of s seconds, rounded down; non-finite values count as 0.
Clock::Duration durationOf(double s) {
  if (!std::isfinite(s)) return Clock::Duration::zero();
  return std::chrono::duration_cast<Clock::Duration>(std::chrono::nanoseconds(floorToI64(s * 1e9)));
}

std::int64_t wrapIndex(std::int64_t i, std::int64_t n) { return ((i % n) + n) % n; }

Scene transientPreviewScene() {
  Scene s;
  s.id = kTransientPreviewID;
  s.name = "Unsaved preview";
  s.duration = 86400;
  return s;
}

bool isFramesName(std::string_view name) {
  constexpr std::string_view suffix = ".frames";
  if (name.size() < suffix.size()) return false;
  const auto tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

void setPlayerServices(PlayerServices s) { servicesSlot().set(std::move(s)); }

void updatePlayerServices(const std::function<void(PlayerServices&)>& change) {
  PlayerServices s = *servicesSlot().get();
  change(s);
  servicesSlot().set(std::move(s));
}

void setCalibrationRunningProbe(std::function<bool()> f) { probe().set(std::move(f)); }

std::shared_ptr<Player> newPlayer(std::shared_ptr<Project> p, const std::filesystem::path& contentDir, Clock* clock) {
  auto pl = std::make_shared<Player>();
  if (clock != nullptr) pl->clock = clock;
  pl->start = pl->clock->now();
  if (calibrationRunning()) {
    pl->paused = true;
    pl->calibrationPaused = true;
  }
  pl->R = rendererFor(*pl, p, contentDir);
  pl->P = std::move(p);
  if (pl->P && pl->P->sceneCount() > 0) {
    pl->holdAtEntry = (*pl->P->scenes)[0].hold;
    if (pl->P->playlist.auto_ && pl->holdAtEntry) pl->pinned = pl->pinnedByCue = true;
  }
  return pl;
}

bool Player::SetProject(std::shared_ptr<Project> p, const std::filesystem::path& contentDir) {
  VideoMap old;
  {
    std::lock_guard lk(mu);
    if (exportOwned) return false;
    old = detachVideoResources(R.get());
    setProjectLocked(std::move(p), contentDir);
  }
  closeDetachedVideos(old);  // stopping decoders never happens under the frame lock
  return true;
}

bool Player::ExportOwned() {
  std::lock_guard lk(mu);
  return exportOwned;
}

std::string Player::cubeLUTStatus() {
  std::lock_guard lk(mu);
  if (!P || !R) return "not set - brightness/gamma only";
  return R->output().cubeLUTStatus(P->output.colorcube);
}

void Player::setProjectLocked(std::shared_ptr<Project> p, const std::filesystem::path& contentDir) {
  R = rendererFor(*this, p, contentDir);
  P = std::move(p);
  idx = 0;
  start = clock->now();
  ++playGen;
  shSeed = std::chrono::duration_cast<std::chrono::nanoseconds>(clock->wallNow().time_since_epoch()).count();
  loops = loopState{};
  holdReleased = false;
  ++projectRev;
  fcOn = false;
  const std::size_t n = sceneCount();
  if (n > 0) holdAtEntry = (*P->scenes)[0].hold;
  if (P && P->playlist.auto_ && n > 0 && (*P->scenes)[0].hold) {
    if (!pinned) pinned = pinnedByCue = true;
  } else if (pinnedByCue) {
    pinned = pinnedByCue = false;
  }
}

bool Player::entryHoldLocked() const {
  const std::size_t n = sceneCount();
  return P && P->playlist.auto_ && n > 0 && (*P->scenes)[idx % n].hold;
}

void Player::selectLocked(std::int64_t i) {
  const auto n = static_cast<std::int64_t>(sceneCount());
  if (n == 0) return;
  idx = static_cast<std::size_t>(wrapIndex(i, n));
  if (R) {
    bool showing = false;
    {
      std::lock_guard lk(R->spatialOutputMu);
      showing = !R->scenePreview.owner.empty() || !R->scenePreview.assigns.empty();
    }
    if (showing) R->SetScenePreviewLeased("", {});
  }
  start = clock->now();
  startV = nowV;
  pauseT = 0;
  ++playGen;
  holdAtEntry = (*P->scenes)[idx].hold;
  holdReleased = false;
  if (entryHoldLocked() && !pinned) pinned = pinnedByCue = true;
}

void Player::Select(std::int64_t index) {
  std::lock_guard lk(mu);
  if (exportOwned) return;
  selectLocked(index);
}

void Player::Next(std::int64_t step, bool manual) {
  std::lock_guard lk(mu);
  if (exportOwned || sceneCount() == 0) return;
  if (manual || !pinned) selectLocked(static_cast<std::int64_t>(idx) + step);
  if (manual) {
    pinned = true;
    pinnedByCue = false;
  }
}

bool Player::Go() {
  std::lock_guard lk(mu);
  if (exportOwned || !pinned || blackout || sceneCount() == 0) return false;
  pinned = pinnedByCue = false;
  selectLocked(static_cast<std::int64_t>(idx) + 1);
  return true;
}

void Player::BeatNext() {
  std::lock_guard lk(mu);
  if (!exportOwned && !pinned && sceneCount() > 0) selectLocked(static_cast<std::int64_t>(idx) + 1);
}

std::string Player::ToggleAuto() {
  std::lock_guard lk(mu);
  if (!P || exportOwned) return "";
  const bool autoOn = P->playlist.auto_;
  bool newAuto = true, newPinned = false;
  std::string msg;
  if (autoOn && pinned) {
    msg = kHoldReleasedMsg;
  } else if (autoOn) {
    newAuto = false;
    newPinned = true;
    msg = kAutoOffMsg;
  } else {
    msg = kAutoOnMsg;
  }
  if (pinned && !newPinned) holdReleased = true;
  if (P->playlist.auto_ != newAuto) {
    P->playlist.auto_ = newAuto;
    ++projectRev;
  }
  ++controlGen;
  pinned = newPinned;
  pinnedByCue = false;
  return msg;
}

bool Player::Play() {
  std::lock_guard lk(mu);
  return playLocked();
}

bool Player::playLocked() {
  if (exportOwned || calibrationRunning()) return false;
  pumpkinAutoDark = calibrationPaused = false;
  if (!P) return false;
  ++playGen;
  blackout = false;
  if (paused) {
    start = clock->now() - durationOf(pauseT);
    startV = nowV - pauseT;
    paused = false;
  }
  if (!P->playlist.auto_) {
    P->playlist.auto_ = true;
    ++projectRev;
  }
  if (!pinnedByCue) pinned = false;
  if (entryHoldLocked() && !pinned) pinned = pinnedByCue = true;
  return true;
}

void Player::ResumeShow() {
  {
    std::lock_guard lk(mu);
    if (exportOwned || calibrationRunning()) return;
    pumpkinAutoDark = calibrationPaused = false;
  }
  SetPaused(false);
}

void Player::SetPaused(bool on) {
  std::lock_guard lk(mu);
  if (exportOwned) return;
  ++controlGen;
  if (!on && (calibrationPaused || calibrationRunning())) return;
  if (on == paused) return;
  if (on) {
    pauseT = virtual_ ? nowV - startV : secondsOf(clock->now() - start);
  } else {
    start = clock->now() - durationOf(pauseT);
    startV = nowV - pauseT;
    ++playGen;
  }
  paused = on;
}

void Player::SetBlackout(bool on) {
  std::lock_guard lk(mu);
  if (exportOwned) return;
  ++controlGen;
  blackout = on;
}

void Player::SetRelief(std::vector<float> mul, std::int64_t w, std::int64_t h) {
  std::lock_guard lk(mu);
  reliefMul = std::move(mul);
  reliefW = w;
  reliefH = h;
  reliefKeyW = reliefKeyH = 0;
}

PlayerState Player::State() {
  std::lock_guard lk(mu);
  return PlayerState{idx, paused, blackout, pinned};
}

SceneTimes Player::SceneTiming() {
  std::lock_guard lk(mu);
  const std::size_t n = sceneCount();
  if (n == 0) return {};
  const double e = sceneT();
  const double d = durOf((*P->scenes)[idx % n]);
  return {e, std::max(0.0, d - e), d};
}

std::vector<std::string> Player::SceneNames() {
  std::lock_guard lk(mu);
  std::vector<std::string> out;
  if (P && P->scenes) {
    for (const Scene& s : *P->scenes) out.push_back(s.name);
  }
  return out;
}

double Player::sceneT() const {
  if (virtual_) return nowV - startV;
  if (paused) return pauseT;
  return secondsOf(clock->now() - start);
}

double Player::durOf(const Scene& sc) const {
  return PreviewSec > 0 && sc.duration > PreviewSec ? PreviewSec : sc.duration;
}

std::int64_t nextEnabledIn(const std::vector<Scene>& scenes, std::int64_t i) {
  const auto n = static_cast<std::int64_t>(scenes.size());
  if (n == 0) return i;
  for (std::int64_t s = 1; s <= n; ++s) {
    const std::int64_t j = wrapIndex(i + s, n);
    if (!scenes[static_cast<std::size_t>(j)].skip) return j;
  }
  return i;
}

std::int64_t Player::nextEnabled(std::int64_t i) const {
  if (!P || !P->scenes) return i;
  return nextEnabledIn(*P->scenes, i);
}

std::int64_t Player::pickNext(std::int64_t cur) {
  const auto n = static_cast<std::int64_t>(sceneCount());
  if (n >= 3 && P->playlist.shuffle) {
    ++shSeed;
    const ShowSlot& show = showSlot();
    for (std::int64_t j : show.shuffleOrder ? show.shuffleOrder(n, shSeed) : std::vector<std::int64_t>{}) {
      if (j != cur && !(*P->scenes)[static_cast<std::size_t>(j)].skip) return j;
    }
  }
  return nextEnabled(cur);
}

bool Player::passesDone(std::int64_t i, std::int64_t n) {
  const ShowSlot& show = showSlot();
  if (n >= 3 && P->playlist.shuffle && show.loopTickShuffled) {
    return show.loopTickShuffled(loops, *P->scenes, i, P->playlist.loop_n);
  }
  return show.loopTick && show.loopTick(loops, i, n, P->playlist.loop_n);
}

Clock::TimePoint nextStart(Clock::TimePoint start, double d, double td) { return start + durationOf(d - td); }

bool beatHoldQ(bool listening, std::int64_t perScene, std::int64_t beatsEvery, double bpm, double ago) {
  if (!listening || perScene != 0 || beatsEvery > 0) return false;
  if (!(bpm >= 40 && bpm <= 240)) return false;
  return ago > 0.15 && ago <= 78.0 / bpm;
}

double Player::beatAgo() const {
  const std::int64_t last = audioBeatAt.load();
  if (last == 0) return 1e9;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock->wallNow().time_since_epoch()).count();
  return static_cast<double>(now - last) / 1e9;
}

bool Player::beatHoldLocked() const {
  const std::size_t n = sceneCount();
  const std::int64_t every = n > 0 ? (*P->scenes)[idx % n].beats_every : 0;
  const std::shared_ptr<const PlayerServices> held = services();
  const PlayerServices& s = *held;
  const double bpm = s.currentBPM ? s.currentBPM() : 0;
  return beatHoldQ(audioOn.load(), beatsPerScene.load(), every, bpm, beatAgo());
}

std::int64_t beatsForScene(Player& pl) {
  std::lock_guard lk(pl.mu);
  const std::size_t n = pl.P ? pl.P->sceneCount() : 0;
  if (n > 0) {
    const std::int64_t every = (*pl.P->scenes)[pl.idx % n].beats_every;
    if (every > 0) return every;
  }
  return beatsPerScene.load();
}

std::tuple<std::size_t, bool, bool> pickResumeScene(const std::vector<Scene>& scenes, const std::string& id) {
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (scenes[i].skip) continue;
    if (!id.empty() && scenes[i].id == id) return {i, true, true};
    if (!first) first = i;
  }
  if (first) return {*first, false, true};
  return {0, false, false};
}

// ---- adaptive render scale ----

double Player::effectiveRenderScale() const {
  if (patternShowing.load()) return 1.0;
  return renderScaleSteps[static_cast<std::size_t>(std::clamp<std::int64_t>(stepIdx, 0, 3))];
}

std::pair<std::int64_t, std::int64_t> Player::frameSize() const {
  const double s = effectiveRenderScale();
  const Size2 res = P ? P->map.projRes : Size2{};
  auto side = [s](std::int64_t px, std::int64_t least, std::int64_t most) {
    const double v = static_cast<double>(px) * s;
    if (!(v > static_cast<double>(least))) return least;  // also NaN
    if (v >= static_cast<double>(most)) return most;
    return std::max(least, truncToI64(v));
  };
  // Capped at the output bounds: a larger frame could not be made, and asking for one every frame would
  // remake the buffers and invalidate the plans on every frame.
  return {side(res[0], 64, kMaxFrameW), side(res[1], 36, kMaxFrameH)};
}

void Player::adaptiveResetEvidence() {
  slow = fast = adaptiveCooldown = 0;
  adaptiveOwner = adaptiveRenderOwner{};
}

void Player::adaptiveBindOwner(const Scene* sc, bool phys, bool preview) {
  adaptiveRenderOwner o;
  o.project = P.get();
  o.renderer = R.get();
  o.scene = sc != nullptr && sc->id != kTransientPreviewID ? sc : nullptr;
  o.id = sc != nullptr ? sc->id : std::string();
  o.phys = phys;
  o.preview = preview;
  o.generation = R ? R->scenePreviewGen.load() : 0;
  if (phys && R) {
    std::lock_guard lk(R->spatialOutputMu);
    o.physID = R->physPreview.id;
  }
  o.fixed = Fixed;
  o.virtual_ = virtual_;
  o.paused = paused;
  o.pattern = patternShowing.load();
  if (o == adaptiveOwner) return;
  adaptiveResetEvidence();
  adaptiveOwner = std::move(o);
}

bool Player::adaptiveObserve(bool skip, bool measure, double w, double L) {
  if (!measure || L <= 0 || !std::isfinite(w) || w < 0) {
    slow = fast = adaptiveCooldown = 0;
    return false;
  }
  if (stepIdx < 0 || stepIdx > 3) stepIdx = 0;
  if (adaptiveCooldown > 0) --adaptiveCooldown;
  if (skip) {
    slow = fast = 0;
    return false;
  }
  if (w > L && stepIdx < 3) {
    ++slow;
    fast = 0;
    if (slow >= 8) {
      ++stepIdx;
      slow = fast = 0;
      adaptiveCooldown = 120;
      return true;
    }
    return false;
  }
  slow = 0;
  if (stepIdx == 0 || adaptiveCooldown > 0) {
    fast = 0;
    return false;
  }
  const double r = renderScaleSteps[static_cast<std::size_t>(stepIdx - 1)] /
                   renderScaleSteps[static_cast<std::size_t>(stepIdx)];
  if (!(0.82 * L > w * r * r && w < 0.7 * L)) {
    fast = 0;
    return false;
  }
  if (++fast >= 120) {
    --stepIdx;
    fast = 0;
    adaptiveCooldown = 120;
    return true;
  }
  return false;
}

// ---- static scenes ----

bool sceneStatic(const Scene& sc) {
  if (sc.fade_in > 0 || sc.fade_out > 0) return false;
  if (!sc.assign) return true;
  for (const auto& [id, a] : *sc.assign) {
    if (a.type != "media" || !a.src || a.src->kind != "image") return false;
    if (isVideoName(a.src->url) || isFramesName(a.src->url)) return false;
    if (!(a.fit.empty() || a.fit == "cover" || a.fit == "photo" || a.fit == "stretch")) return false;
  }
  return true;
}

bool sceneAllPhys(const Scene& sc) {
  if (!sc.assign || sc.assign->empty()) return false;
  for (const auto& [id, a] : *sc.assign) {
    if (!a.id.starts_with("phys:")) return false;
  }
  return true;
}

void dimApply(Frame* f, double factor) {
  if (f == nullptr || !(factor > 0) || factor == 1) return;
  const double scaled = factor * 256 + 0.5;
  const std::uint32_t m = scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scaled);
  for (std::size_t i = 0; i + 3 < f->Pix.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint64_t v = (static_cast<std::uint64_t>(f->Pix[i + c]) * m) >> 8;
      f->Pix[i + c] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, v));
    }
  }
}

// ---- frame composition ----

void Player::ensureFrames(std::int64_t w, std::int64_t h) {
  if (f1 && f1->W == w && f1->H == h) return;
  f1 = newFrame(w, h);
  f2 = newFrame(w, h);
  if (R) {
    R->scale = renderScaleSteps[static_cast<std::size_t>(std::clamp<std::int64_t>(stepIdx, 0, 3))];
    R->invalidate();
  }
}

const Frame& Player::blackLocked() {
  std::fill(f1->Pix.begin(), f1->Pix.end(), std::uint8_t{0});
  return *f1;
}

const Frame* Player::retiredVehicleDarkLocked() {
  if (!P || !P->map.hasRetiredVehicleData()) return nullptr;
  const auto [w, h] = frameSize();
  ensureFrames(w, h);
  fcOn = false;
  return &blackLocked();
}

void Player::overlays(Frame& f, const Scene& sc, double t) {
  const std::shared_ptr<const PlayerServices> held = services();
  const PlayerServices& s = *held;
  if (!sc.title.empty() && s.titleOverlay) s.titleOverlay(f, sc, t);
  if (!sc.look.empty() && s.lookApply) s.lookApply(f, sc.look);
  if (sc.dim > 0) dimApply(&f, sc.dim);
  if (s.applyBrightAutoFinal && R) s.applyBrightAutoFinal(*R, f, t);
}

const Frame& Player::renderLocked() {
  if (const Frame* dark = retiredVehicleDarkLocked()) return *dark;
  // Every way out before the statistics resets the render-scale evidence.
  bool measured = false;
  struct EvidenceGuard {
    Player& p;
    bool& measured;
    ~EvidenceGuard() {
      if (!measured) p.adaptiveResetEvidence();
    }
  } guard{*this, measured};

  const Clock::TimePoint t0 = clock->now();
  const auto [w, h] = frameSize();
  ensureFrames(w, h);
  f1->renderedFX.clear();
  if (pumpkinAutoDark) return blackLocked();

  // Focus highlight.
  if (R) {
    const std::string focus = R->FocusID();
    if (!focus.empty() && renderFocusWhite(*R, *f1, focus)) return *f1;
  }
  auto previews = [this] {
    std::pair<bool, bool> out{false, false};
    if (!R) return out;
    std::lock_guard lk(R->spatialOutputMu);
    out.first = !R->physPreview.id.empty();
    out.second = !R->scenePreview.assigns.empty();
    return out;
  };
  const auto [phys, preview] = previews();
  const std::size_t n = sceneCount();
  if (blackout || (n == 0 && !phys && !preview)) return blackLocked();

  // Focus animation: the current scene with only that surface's assignment.
  if (R && n > 0) {
    const std::string anim = R->FocusAnimID();
    const Scene& cur = (*P->scenes)[idx % n];
    if (!anim.empty() && cur.assign && cur.assign->contains(anim)) {
      Scene one = cur;
      one.assign = std::map<std::string, Assign>{{anim, cur.assign->at(anim)}};
      R->RenderScene(one, *f1, clockAt, sceneT(), 1);
      return *f1;
    }
  }

  // The scene, as a filtered copy in safe mode so the project keeps its own values.
  static const Scene transient = transientPreviewScene();
  const Scene* own = n > 0 ? &(*P->scenes)[idx % n] : &transient;
  Scene safeCopy;
  auto shown = [&](const Scene* s) -> const Scene* {
    if (!safeMode) return s;
    safeCopy = *s;
    if (showSlot().safeModeScene) showSlot().safeModeScene(safeCopy);
    return &safeCopy;
  };
  if (own->door_preparation) return blackLocked();
  const Scene* sc = shown(own);

  const double crossfade = P ? P->playlist.crossfade : 0;
  double t = 0, d = 0, td = 0;
  auto timing = [&] {
    t = sceneT();
    d = durOf(*sc);
    td = std::min(sc->transDurOr(crossfade), d);
    if (PreviewSec > 0) td = std::min(td, PreviewSec / 3);
  };
  timing();

  // Automatic advance.
  if (n > 0) {
    const bool autoOn = P->playlist.auto_;
    auto due = [&] { return t >= d && autoOn && !pinned && !paused && (n > 1 || Once) && !beatHoldLocked(); };
    if (due() && own->hold && !holdAtEntry && !holdReleased) pinned = pinnedByCue = holdAtEntry = true;
    if (n > 1 && autoOn && !pinned && !paused && beatAdvance && t > 2) {
      const std::shared_ptr<const PlayerServices> held = services();
      const PlayerServices& s = *held;
      if (s.beatDropDetected && s.beatDropDetected()) t = d + 1;
    }
    if (due()) {
      const std::int64_t next = pickNext(static_cast<std::int64_t>(idx % n));
      if (Once && static_cast<std::int64_t>(idx % n) >= next) {
        blackout = pinned = OnceDone = true;
        pinnedByCue = false;
        return blackLocked();
      }
      idx = static_cast<std::size_t>(next);
      start = nextStart(start, d, td);
      startV += d - td;
      ++playGen;
      own = &(*P->scenes)[idx];
      holdAtEntry = own->hold;
      holdReleased = false;
      if (own->hold) pinned = pinnedByCue = true;
      if (P->playlist.loop_n > 0 && passesDone(static_cast<std::int64_t>(idx), static_cast<std::int64_t>(n))) {
        blackout = true;
        logf("Playlist: %d loops done - lights out (auto-blackout).", P->playlist.loop_n);
        return blackLocked();
      }
      if (own->door_preparation) return blackLocked();
      sc = shown(own);
      timing();
    }
  }

  // Clock stamp: moves only when the scene time moves.
  if (!clockSet || t != lastClockT) {
    clockSet = true;
    lastClockT = t;
    clockAt = clock->wallNow();
  }

  // Paint, through the static-scene cache when allowed.
  const auto [phys2, preview2] = previews();
  const bool cacheable = !audioOn.load() && sceneStatic(*sc) && !phys2 && !preview2 && P &&
                         !P->output.brightauto.has_value();
  if (cacheable && R) {
    const std::uint64_t rev = R->plansForRev(w, h).second;
    // The cube file is examined on cached frames too, so a changed or late-loaded cube repaints the scene.
    OutputStage& out = R->output();
    if (!P->output.colorcube.empty()) out.outputCubeLUT(P->output.colorcube);
    const sceneCacheKeyT key{projectRev, R->serial, w, h, static_cast<std::int64_t>(idx), static_cast<std::int64_t>(n),
                             rev, out.cubeGeneration()};
    if (fcOn && fcKey == key) {
      std::copy_n(fcPix.begin(), std::min(fcPix.size(), f1->Pix.size()), f1->Pix.begin());
    } else {
      R->RenderScene(*sc, *f1, clockAt, t, 1);
      fcPix.assign(f1->Pix.begin(), f1->Pix.end());
      fcKey = key;
      fcOn = true;
    }
  } else {
    fcOn = false;
    if (R) R->RenderScene(*sc, *f1, clockAt, t, 1);
  }
  overlays(*f1, *sc, t);

  // Transition into the next enabled scene.
  const bool inTrans = n > 1 && P->playlist.auto_ && !pinned && td > 0 && t > d - td;
  double tn = 0;
  if (inTrans) {
    const Scene& nextOwn = (*P->scenes)[static_cast<std::size_t>(nextEnabled(static_cast<std::int64_t>(idx % n)))];
    Scene nextSafe;
    const Scene* in = &nextOwn;
    if (safeMode) {
      nextSafe = nextOwn;
      if (showSlot().safeModeScene) showSlot().safeModeScene(nextSafe);
      in = &nextSafe;
    }
    const double k = (t - (d - td)) / td;
    tn = t - (d - td);
    const bool bothPhys = sceneAllPhys(*sc) && sceneAllPhys(*in);
    if (bothPhys && k < 0.5) {
      mixTransition(f1->Pix.data(), f1->Pix.data(), f1->W, f1->H, k, "dip");
    } else {
      R->RenderScene(*in, *f2, clockAt, tn, 1);
      overlays(*f2, *in, tn);
      mixTransition(f1->Pix.data(), f2->Pix.data(), f1->W, f1->H, k, bothPhys ? "dip" : std::string_view(sc->trans));
    }
    f1->renderedFX.clear();
  }

  // Statistics and the adaptive render scale.
  LastMs = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(clock->now() - t0).count()) / 1000;
  ++Frames;
  if (LastMs > 40) ++SlowFr;
  AvgMs = Frames == 1 ? LastMs : AvgMs + (LastMs - AvgMs) * 0.05;
  adaptiveBindOwner(sc == &safeCopy ? own : sc, phys, preview);
  measured = true;
  const bool skip = inTrans && (tn <= 1.5 || (td > 0 && tn <= td / 4));
  const bool measure = !Fixed && !patternShowing.load();
  if (adaptiveObserve(skip, measure, LastMs, kRenderSlowLimitMs)) {
    logf("Render size now %d%%; scene %q, work %.1fms, moving average %.1fms, output %dx%d. Work time is not "
         "delivered FPS.",
         truncToI64(renderScaleSteps[static_cast<std::size_t>(stepIdx)] * 100), sc->name, LastMs, AvgMs, w, h);
  }
  return *f1;
}

Frame Player::Render() {
  Frame f;
  RenderInto(f);
  return f;
}

void Player::RenderInto(Frame& dst) {
  std::lock_guard lk(mu);
  if (const Frame* dark = retiredVehicleDarkLocked()) {
    dst = *dark;
    return;
  }
  if (exportOwned && frozen && !pumpkinAutoDark) {
    adaptiveResetEvidence();
    dst = *frozen;
    return;
  }
  dst = renderLocked();
}

Frame Player::renderExport() {
  std::lock_guard lk(mu);
  return renderLocked();
}

void deactivateMappingInMemory(Player& pl) {
  if (!pl.P) return;
  deactivateProjectMapping(*pl.P);
  ++pl.projectRev;
  if (pl.R) pl.R->invalidate();
}

}  // namespace lw
