#include "app/capture_binding.h"

#include <map>
#include <thread>

#include "app/app.h"
#include "base/format.h"
#include "calibration/scan/scan_services.h"
#include "camera/capture_frames.h"
#include "camera/capture_rig.h"
#include "project/project_json.h"
#include "render/player.h"
#include "render/renderer.h"
#include "ui/control_window.h"

namespace lw {

namespace {

// Serials of live objects: two objects never share one, even at a reused address, because the entry
// keeps the first object's control block.
class ObjectSerials {
 public:
  std::uint64_t of(const std::shared_ptr<const void>& p) {
    std::lock_guard lk(mu_);
    auto it = ids_.find(p);
    if (it != ids_.end()) return it->second;
    if (ids_.size() > 64) std::erase_if(ids_, [](const auto& e) { return e.first.expired(); });
    return ids_[p] = ++next_;
  }

 private:
  std::mutex mu_;
  std::map<std::weak_ptr<const void>, std::uint64_t, std::owner_less<std::weak_ptr<const void>>> ids_;
  std::uint64_t next_ = 0;
};
ObjectSerials& serials() {
  static ObjectSerials s;
  return s;
}

// The following fields are protected by showOutput().presMu.
struct BindingState {
  std::uint64_t lifetime = 0;
  std::shared_ptr<CaptureBinding> current;
  // The project digest, recomputed only when the project or its revision changes.
  std::uint64_t hashProject = 0, hashRev = 0;
  std::string hash;
};
BindingState& st() {
  static BindingState s;
  return s;
}

bool patternIsBindings(const CaptureBinding& b) {
  return patternState().tokLocked() == b.token && patternState().imgLocked() == b.image;
}

}  // namespace

Result<captureRenderIdentity> captureRenderIdentityLocked() {
  ShowOutput& out = showOutput();
  const WindowId proj = out.proj.load();
  std::shared_ptr<Player> pl = app().pl.load();
  if (!out.projOpen.load() || proj == 0 || !pl || !out.pres) return fail("projector renderer unavailable");
  captureRenderIdentity id;
  {
    std::lock_guard lk(pl->mu);
    if (!pl->P || !pl->R) return fail("renderer project unavailable");
    BindingState& s = st();
    const std::uint64_t project = serials().of(pl->P);
    if (s.hash.empty() || s.hashProject != project || s.hashRev != pl->projectRev) {
      auto text = encodeProject(*pl->P);
      if (!text) return fail(text.error());
      s.hash = captureSha256Hex(*text);
      s.hashProject = project;
      s.hashRev = pl->projectRev;
    }
    id.Player = format("player-%d", serials().of(pl));
    id.Project = format("project-%d", project);
    id.Renderer = format("renderer-%d", pl->R->serial);
    id.ProjectHash = st().hash + ":" + app().current().Path.string();
  }
  id.Window = std::uintptr_t(proj);
  id.Lifetime = st().lifetime;
  id.Width = int(out.pres->W);
  id.Height = int(out.pres->H);
  if (!id.valid()) return fail("projector lifetime unavailable");
  return id;
}

Result<std::shared_ptr<CaptureBinding>> bindCapturePresentation(const std::shared_ptr<appCaptureLease>& lease) {
  if (!lease || !lease->rig) return fail("no app rig lease");
  auto b = std::make_shared<CaptureBinding>();
  {
    std::lock_guard lk(showOutput().presMu);
    auto id = captureRenderIdentityLocked();
    if (!id) return fail(id.error());
    auto gate = capturePresentation::make(lease->rig, *id);
    if (!gate) return fail(gate.error());
    b->gate = *gate;
    b->lease = lease;
    st().current = b;
  }
  std::thread([b] {
    b->lease->rig->ctx->doneSignal().wait();
    ui([b] { clearCapturePresentation(b); });
  }).detach();
  return b;
}

Status requestCapturePattern(const std::shared_ptr<CaptureBinding>& b, const Frame* picture, const PatternToken& tok) {
  if (!b || !picture || picture->W <= 0 || picture->H <= 0) return fail("invalid capture pattern");
  ShowOutput& out = showOutput();
  std::lock_guard lk(out.presMu);
  if (b != st().current) return fail("capture presentation replaced");
  auto id = captureRenderIdentityLocked();
  if (!id) return fail(id.error());
  if (tok.ProjW != id->Width || tok.ProjH != id->Height || picture->W != id->Width || picture->H != id->Height) {
    return fail("pattern dimensions differ from bound projector");
  }
  auto copy = std::make_shared<Frame>(newFrame(picture->W, picture->H));
  const std::size_t row = std::size_t(picture->W) * 4;
  for (std::int64_t y = 0; y < picture->H; ++y) {
    std::copy_n(picture->Pix.data() + std::size_t(y) * row, row, copy->Pix.data() + std::size_t(y) * row);
  }
  const capturePatternKey key = capturePatternTokenKey(tok);
  return b->gate->request(key, out.clock->now(), [&]() -> Status {
    patternState().commitImageLocked(copy, tok);
    patMark();
    b->token = tok;
    b->image = copy;
    return {};
  }, *id);
}

void capturePaintLocked(Clock::TimePoint at, const PatternToken& tok) {
  const std::shared_ptr<CaptureBinding>& b = st().current;
  if (!b || tok != b->token || patternState().imgLocked() != b->image) return;
  auto id = captureRenderIdentityLocked();
  if (!id) return;
  b->gate->paint(capturePatternTokenKey(tok), at, true, *id);
}

Result<capturePresentedPair> capturePairCurrent(const std::shared_ptr<CaptureBinding>& b,
                                                std::chrono::nanoseconds settle, std::uint64_t afterLeft,
                                                std::uint64_t afterRight, std::chrono::nanoseconds maxAge) {
  ShowOutput& out = showOutput();
  std::lock_guard lk(out.presMu);
  if (!b || b != st().current || !patternIsBindings(*b) || out.presTok != b->token) {
    return fail("capture pattern no longer current");
  }
  auto id = captureRenderIdentityLocked();
  if (!id) return fail(id.error());
  return b->gate->pair(*id, capturePatternTokenKey(b->token), settle, afterLeft, afterRight, out.clock->now(),
                       maxAge);
}

void invalidateCaptureProjector() {
  ShowOutput& out = showOutput();
  std::shared_ptr<CaptureBinding> b;
  {
    std::lock_guard lk(out.presMu);
    ++st().lifetime;
    b = std::move(st().current);
    if (b && patternIsBindings(*b)) {
      patternState().clearLocked();
      out.presTok = {};
    }
  }
  if (b) b->lease->stop();
}

void clearCapturePresentation(const std::shared_ptr<CaptureBinding>& b) {
  ShowOutput& out = showOutput();
  std::lock_guard lk(out.presMu);
  if (!b || b != st().current) return;
  st().current.reset();
  if (!patternIsBindings(*b)) return;
  patternState().clearLocked();
  out.presTok = {};
  if (out.pres) std::fill(out.pres->Pix.begin(), out.pres->Pix.end(), std::uint8_t{0});
}

std::shared_ptr<CaptureBinding> currentCaptureBinding() {
  std::lock_guard lk(showOutput().presMu);
  return st().current;
}

void resetCaptureProjectorForTesting() {
  std::lock_guard lk(showOutput().presMu);
  st().lifetime = 0;
  st().current.reset();
  st().hash.clear();
}

}  // namespace lw
