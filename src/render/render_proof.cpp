#include "render/render_proof.h"

#include <algorithm>

#include "render/frame.h"

namespace lw {

namespace {

bool litAt(const Frame& f, std::size_t off) {
  return off + 2 < f.Pix.size() && (f.Pix[off] | f.Pix[off + 1] | f.Pix[off + 2]) != 0;
}

}  // namespace

void showAudioPlanProof::panicked() {
  if (owner) owner->partial.store(true);
}

std::array<std::uint64_t, 4> showAudioPlanProof::totals() const {
  std::array<std::uint64_t, 4> t{};
  for (const auto& c : counters) {
    t[0] += c.r;
    t[1] += c.g;
    t[2] += c.b;
    t[3] += c.px;
  }
  return t;
}

bool showAudioPlanProof::wroteLocal(int i) const {
  const auto u = static_cast<std::size_t>(i);
  if (!rowBitmap.empty()) {
    const std::size_t row = u / static_cast<std::size_t>(info.w), col = u % static_cast<std::size_t>(info.w);
    return (rowBitmap[row * static_cast<std::size_t>(rowWords) + col / 64] >> (col % 64)) & 1;
  }
  return bitmap && ((bitmap[u / 64].load(std::memory_order_relaxed) >> (u % 64)) & 1);
}

int showAudioPlanProof::frameOffset(int i) const {
  const int fW = owner ? owner->fW : 0;
  return ((info.x0 + i % info.w) + (info.y0 + i / info.w) * fW) * 4;
}

bool showAudioPlanProof::retainedDemoOverlap(const Frame& f) const {
  if (rowBitmap.empty() || !owner) return false;
  for (const auto& p : owner->planRecs) {
    if (p && (p->info.demo != info.demo || p->info.fxID != info.fxID || !p->info.isFX)) return false;
  }
  bool lit = false;
  for (int i = 0; i < info.w * info.h; ++i) {
    if (!wroteLocal(i)) continue;
    const int off = frameOffset(i);
    if (off < 0 || static_cast<std::size_t>(off) + 2 >= f.Pix.size() ||
        owner->writers[static_cast<std::size_t>(off) / 4] < 2) {
      return false;
    }
    lit = lit || litAt(f, static_cast<std::size_t>(off));
  }
  return lit;
}

showAudioPlanProof* showAudioProofState::beginPlan(int index, const ProofPlanInfo& plan, double intensity) {
  if (index < 0 || static_cast<std::size_t>(index) >= planRecs.size()) return nullptr;
  auto p = std::make_unique<showAudioPlanProof>();
  p->info = plan;
  p->owner = this;
  p->inten = intensity;
  p->drew = true;
  if (plan.w > 0 && plan.h > 0) {
    if (plan.demo && plan.demoStudy) {
      p->rowWords = (plan.w + 63) / 64;
      p->rowBitmap.assign(static_cast<std::size_t>(p->rowWords) * static_cast<std::size_t>(plan.h), 0);
    } else {
      const std::size_t words = (static_cast<std::size_t>(plan.w) * static_cast<std::size_t>(plan.h) + 63) / 64;
      p->bitmap = std::make_unique<std::atomic<std::uint64_t>[]>(words);
    }
  }
  planRecs[static_cast<std::size_t>(index)] = std::move(p);
  return planRecs[static_cast<std::size_t>(index)].get();
}

void ShowAudioProof::set(bool on, bool exportRenderer) {
  if (exportRenderer) on = false;
  std::lock_guard lk(pubMu_);
  if (on) {
    if (!on_.load()) {
      gen_.fetch_add(1);
      on_.store(true);
    }
    return;
  }
  if (on_.load() || !everPublished_) {
    gen_.fetch_add(1);
    on_.store(false);
    auto rec = std::make_shared<showAudioRenderRecord>();
    rec->Seq = seq_.fetch_add(1) + 1;
    rec->Tombstone = true;
    rec->At = std::chrono::system_clock::now();
    latest_.store(std::move(rec));
    everPublished_ = true;
  }
}

std::unique_ptr<showAudioProofState> ShowAudioProof::begin(const std::string* sceneName, int plans, std::uint64_t rev,
                                                           const Frame& f, double clockT, double fade) {
  auto st = std::make_unique<showAudioProofState>();
  {
    std::lock_guard lk(pubMu_);
    if (!on_.load()) return nullptr;
    st->seq = seq_.fetch_add(1) + 1;
    st->gen = gen_.load();
    st->writers.swap(spareWriters_);
  }
  st->rev = rev;
  st->clockT = clockT;
  st->fade = fade;
  st->fW = static_cast<int>(f.W);
  st->fH = static_cast<int>(f.H);
  if (sceneName) st->scene = *sceneName;
  st->writers.assign(static_cast<std::size_t>(f.W * f.H), 0);
  st->planRecs.resize(static_cast<std::size_t>(std::max(plans, 0)));
  return st;
}

void ShowAudioProof::finish(std::unique_ptr<showAudioProofState> st, const Frame& f) {
  if (!st) return;
  auto rec = std::make_shared<showAudioRenderRecord>();
  rec->Seq = st->seq;
  rec->Rev = st->rev;
  rec->ClockT = st->clockT;
  rec->Fade = st->fade;
  rec->SceneName = st->scene;
  rec->Partial = st->partial.load();
  rec->LooksActive = st->looks;
  rec->At = std::chrono::system_clock::now();
  rec->FinalBlack = true;
  for (std::size_t off = 0; off + 2 < f.Pix.size(); off += 4) {
    if (litAt(f, off)) {
      rec->FinalBlack = false;
      break;
    }
  }
  for (const auto& p : st->planRecs) {
    if (!p) continue;
    const auto [r, g, b, px] = p->totals();
    rec->TotalPx += px;
    rec->TotalChanged += r + g + b;
    if (!p->info.isFX || p->info.fxID.empty() || family_(p->info.fxID).empty()) continue;
    auto drop = [&](std::string_view reason, bool retained = false) {
      rec->Drops.push_back({p->info.fxID, p->info.surfID, std::string(reason), retained});
    };
    if (rec->Partial) {
      drop(kProofPartialReason);
    } else if (rec->FinalBlack) {
      drop("final frame is black");
    } else if (st->looks) {
      drop("looks overlay active on this frame");
    } else if (p->inten <= 0) {
      drop("zero intensity envelope");
    } else if (px == 0 || r + g + b == 0) {
      if (px > 0 && p->retainedDemoOverlap(f)) {
        drop("identical owned demo overlap retained lit pixels", true);
      } else {
        drop("no actual changed pixels at blend write");
      }
    } else {
      bool overlapped = false, lit = false;
      for (int i = 0, n = p->info.w * p->info.h; i < n && !(overlapped && lit); ++i) {
        if (!p->wroteLocal(i)) continue;
        const auto off = static_cast<std::size_t>(p->frameOffset(i));
        overlapped = overlapped || st->writers[off / 4] >= 2;
        lit = lit || litAt(f, off);
      }
      if (overlapped) {
        drop("another drawn plan overlaps its painted region");
      } else if (lit) {
        rec->Candidates.push_back({p->info.fxID, p->info.surfID, r, g, b, px, p->inten});
      } else {
        drop("its painted region is black in the final frame");
      }
    }
  }
  std::sort(rec->Candidates.begin(), rec->Candidates.end(),
            [](const auto& a, const auto& b) { return a.FxID < b.FxID; });
  std::sort(rec->Drops.begin(), rec->Drops.end(),
            [](const auto& a, const auto& b) { return a.FxID + a.SurfaceID < b.FxID + b.SurfaceID; });
  std::lock_guard lk(pubMu_);
  spareWriters_.swap(st->writers);
  if (gen_.load() == st->gen && on_.load()) {
    latest_.store(std::move(rec));
    everPublished_ = true;
  }
}

}  // namespace lw
