// The geometry capture stage: every geometry pattern captured through the engine, complementary pairs and
// phase groups checked against the references and retaken when inconsistent, drift references between
// capture units, and every picture handed to the decoder.
#include <chrono>
#include <cmath>

#include "base/format.h"
#include "calibration/vc/vc_hdr.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

const char* kNoLight =
    "vc: no projector light reached the camera (0 lit pixels in the black/white reference) - check the projector "
    "is on and pointed so its image lands inside the camera view, the lens is uncovered, and the room light is "
    "not washing the pattern out; nothing was measured";

void mergeMask(std::vector<bool>& into, const std::optional<std::vector<bool>>& m) {
  if (!m) return;
  for (std::size_t i = 0; i < into.size() && i < m->size(); ++i) {
    if ((*m)[i]) into[i] = true;
  }
}

// Lit reference pixels whose four neighbours are lit too. Camera noise alone lifts about one pixel in a
// thousand above the 3-sigma bar of an unlit picture, never a pixel together with all its neighbours;
// projector light lands in patches.
std::int64_t litPatchPixels(const std::vector<float>& w, const std::vector<float>& b, const vcNoiseModel& noise,
                            std::int64_t frames, double k, std::int64_t W, std::int64_t H) {
  if (vcLitRefPixels(w, b, noise, frames, k) == 0) return 0;
  std::vector<std::uint8_t> lit(w.size(), 0);
  for (std::size_t i = 0; i < w.size() && i < b.size(); ++i) lit[i] = vcRefPixelLit(w[i], b[i], noise, frames, k);
  std::int64_t count = 0;
  for (std::int64_t y = 1; y + 1 < H; ++y) {
    for (std::int64_t x = 1; x + 1 < W; ++x) {
      const std::size_t i = uz(y * W + x);
      if (lit[i] && lit[i - 1] && lit[i + 1] && lit[i - uz(W)] && lit[i + uz(W)]) ++count;
    }
  }
  return count;
}

std::vector<float> greyMeans(const vcImage& im) {
  std::vector<float> y(uz(im.W * im.H));
  for (std::int64_t i = 0; i < im.W * im.H; ++i) y[uz(i)] = vcY(im, i);
  return y;
}

class GeometryRun {
 public:
  GeometryRun(vcRig& rig, const vcCoachResult& coach, const vcCaptureOpts& opts, vcCaptureStats& stats)
      : eng_(rig, coach, stats, opts), coach_(coach), opts_(opts), stats_(stats) {
    black_.Kind = vcPatBlack;
    black_.Name = "black";
    white_.Kind = vcPatWhite;
    white_.Name = "white";
  }

  Result<vcDecoder> run(vcRig& rig);

 private:
  Status captureRefs(vcShot& b, vcShot& w, std::int64_t i) {
    auto bs = eng_.capture(black_);
    if (!bs) return fail(bs.error());
    auto ws = eng_.capture(white_);
    if (!ws) return fail(ws.error());
    b = std::move(*bs);
    w = std::move(*ws);
    (void)i;
    return {};
  }
  Status add(const vcPattern& p, const vcImage& im) {
    const auto t = std::chrono::steady_clock::now();
    auto st = dec_->Add(p, im);
    stats_.DecodeSeconds += secondsSince(t);
    return st;
  }
  Status driftTick();
  Status pairUnit(const vcPattern& a, const vcPattern& b);
  Status phaseUnit(const std::vector<vcPattern>& list, std::size_t j, std::int64_t m);
  Status singleUnit(const vcPattern& p);

  vcCapEngine eng_;
  const vcCoachResult& coach_;
  const vcCaptureOpts& opts_;
  vcCaptureStats& stats_;
  vcPattern black_, white_;
  std::vector<float> wMeans_, bMeans_;
  std::vector<bool> sat_;
  std::optional<vcDecoder> dec_;
  std::int64_t counter_ = 0;
};

Status GeometryRun::driftTick() {
  ++counter_;
  if (counter_ % stats_.RefEvery != 0) return {};
  std::vector<vcDriftRef> kept = std::move(eng_.refs);
  eng_.refs.clear();
  vcShot b, w;
  for (std::int64_t i = 0;; ++i) {
    if (auto st = captureRefs(b, w, i); !st) {
      eng_.refs = std::move(kept);
      return st;
    }
    if (eng_.refConsistent(b.Img, w.Img)) break;
    if (i >= eng_.maxRetries) {
      stats_.Unresolved += 1;
      eng_.refs = std::move(kept);
      return fail("vc: drift reference remains inconsistent after retries");
    }
    stats_.StackRetries += 1;
    if (auto st = eng_.idle(eng_.backoff(i)); !st) {
      eng_.refs = std::move(kept);
      return st;
    }
  }
  eng_.refs = std::move(kept);
  return eng_.addRef(b.Img, w.Img);
}

Status GeometryRun::pairUnit(const vcPattern& a, const vcPattern& b) {
  vcShot sa, sb;
  bool ok = false;
  for (std::int64_t i = 0;; ++i) {
    auto ra = eng_.capture(a);
    if (!ra) return fail(ra.error());
    auto rb = eng_.capture(b);
    if (!rb) return fail(rb.error());
    sa = std::move(*ra);
    sb = std::move(*rb);
    ok = eng_.sumConsistent({&sa.Img, &sb.Img}, wMeans_, 1, bMeans_);
    if (ok || i >= eng_.maxRetries) break;
    stats_.PairRetries += 1;
    if (auto st = eng_.idle(eng_.backoff(i)); !st) return st;
  }
  mergeMask(sat_, sa.Saturated);
  mergeMask(sat_, sb.Saturated);
  if (!ok) stats_.Unresolved += 1;
  if (auto st = add(a, sa.Img); !st) return st;
  if (auto st = add(b, sb.Img); !st) return st;
  stats_.Patterns += 2;
  for (int k = 0; k < 2; ++k) {
    if (auto st = driftTick(); !st) return st;
  }
  return {};
}

Status GeometryRun::phaseUnit(const std::vector<vcPattern>& list, std::size_t j, std::int64_t m) {
  std::vector<vcShot> shots;
  bool ok = false;
  for (std::int64_t k = 0;; ++k) {
    shots.clear();
    for (std::int64_t s = 0; s < m; ++s) {
      auto r = eng_.capture(list[j + uz(s)]);
      if (!r) return fail(r.error());
      mergeMask(sat_, r->Saturated);
      shots.push_back(std::move(*r));
    }
    std::vector<const vcImage*> pics;
    for (const vcShot& s : shots) pics.push_back(&s.Img);
    ok = eng_.sumConsistent(pics, wMeans_, static_cast<double>(m) / 2, bMeans_);
    if (ok || k >= eng_.maxRetries) break;
    stats_.PhaseRetries += 1;
    if (auto st = eng_.idle(eng_.backoff(k)); !st) return st;
  }
  // A group still inconsistent after its retries is used, and counted like a pair.
  if (!ok) stats_.Unresolved += 1;
  for (std::int64_t s = 0; s < m; ++s) {
    if (auto st = add(list[j + uz(s)], shots[uz(s)].Img); !st) return st;
    stats_.Patterns += 1;
  }
  for (std::int64_t s = 0; s < m; ++s) {
    if (auto st = driftTick(); !st) return st;
  }
  return {};
}

Status GeometryRun::singleUnit(const vcPattern& p) {
  auto r = eng_.capture(p);
  if (!r) return fail(r.error());
  mergeMask(sat_, r->Saturated);
  if (auto st = add(p, r->Img); !st) return st;
  stats_.Patterns += 1;
  return driftTick();
}

Result<vcDecoder> GeometryRun::run(vcRig& rig) {
  std::int64_t every = opts_.RefEvery;
  if (every < 1) {
    every = 12;
    if (coach_.Stability.CamDrift || coach_.Stability.LampDrift) every = 6;
    if (coach_.FrozenAuto) every = 3;
  }
  stats_.RefEvery = every;
  const vcProjSize ps = rig.ProjSize();
  const std::vector<vcPattern> list = vcCapturePatternsGamma(opts_.Set, ps.W, ps.H, opts_.PhaseGamma);

  vcShot b, w;
  for (std::int64_t i = 0;; ++i) {
    if (auto st = captureRefs(b, w, i); !st) return fail(st.error());
    if (i >= eng_.maxRetries || eng_.refConsistent(b.Img, w.Img)) break;
    stats_.PairRetries += 1;
    if (auto st = eng_.idle(eng_.backoff(i)); !st) return fail(st.error());
  }
  if (opts_.OnRefs) opts_.OnRefs(b.Img, w.Img);
  if (auto st = eng_.addRef(b.Img, w.Img); !st) return fail(st.error());
  dec_ = vcNewDecoder(b.Img.W, b.Img.H, ps.W, ps.H, eng_.n, coach_.Noise);
  if (auto st = add(black_, b.Img); !st) return fail(st.error());
  if (auto st = add(white_, w.Img); !st) return fail(st.error());
  wMeans_ = greyMeans(w.Img);
  bMeans_ = greyMeans(b.Img);
  if (litPatchPixels(wMeans_, bMeans_, coach_.Noise, eng_.n, dec_->K, b.Img.W, b.Img.H) == 0) return fail(kNoLight);
  sat_.assign(uz(b.Img.W * b.Img.H), false);

  const auto count = static_cast<std::int64_t>(list.size());
  for (std::size_t j = 0; j < list.size();) {
    const vcPattern& p = list[j];
    if (opts_.OnProgress) opts_.OnProgress(static_cast<std::int64_t>(j), count);
    Status st;
    std::size_t advance = 1;
    if (p.Kind == vcPatBlack || p.Kind == vcPatWhite) {
      // Captured as the first reference pair.
    } else if ((p.Kind == vcPatGray || p.Kind == vcPatXor) && !p.Inverse && j + 1 < list.size() &&
               list[j + 1].Inverse) {
      st = pairUnit(p, list[j + 1]);
      advance = 2;
    } else if (p.Kind == vcPatPhase && p.Step == 0) {
      const std::int64_t m = p.Steps;
      if (m < 1 || j + uz(m) > list.size()) return fail(format("vc: phase group %q truncated", p.Name));
      st = phaseUnit(list, j, m);
      advance = uz(m);
    } else {
      st = singleUnit(p);
    }
    if (!st) return fail(st.error());
    j += advance;
  }
  dec_->MarkSaturated(sat_);
  stats_.Patterns += 2;
  stats_.CamSeconds = eng_.tNow - eng_.t0;
  return std::move(*dec_);
}

}  // namespace

Result<vcDecoder> vcRunGeometryCapture(vcRig& rig, const vcCoachResult* coach, const vcCaptureOpts& opts,
                                       vcCaptureStats& stats) {
  if (!coach) return fail("vc: geometry capture needs the camera coach result");
  stats = vcCaptureStats{};
  const auto start = std::chrono::steady_clock::now();
  GeometryRun run(rig, *coach, opts, stats);
  auto r = run.run(rig);
  stats.WallSeconds = secondsSince(start);
  return r;
}

}  // namespace lw
