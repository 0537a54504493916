#include "mapping/gp_warp_cache.h"

#include <bit>
#include <condition_variable>
#include <map>
#include <tuple>

#include "base/checked_cast.h"
#include "base/fnv1a.h"
#include "base/row_dispatch.h"
#include "mapping/local_fit.h"

namespace lw {

namespace {

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

// One slot of the fit cache. done is raised once v is final.
struct gpFitEntry {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;  // guarded by mu
  gpFitVerdict v;     // final once done
  std::vector<Pair> pairs;
  double sigma = 0;
  std::int64_t projW = 0, projH = 0;

  bool isDone() {
    std::lock_guard lk(mu);
    return done;
  }
  gpFitVerdict wait() {
    std::unique_lock lk(mu);
    cv.wait(lk, [this] { return done; });
    return v;
  }
  void finish(gpFitVerdict verdict) {
    {
      std::lock_guard lk(mu);
      v = std::move(verdict);
      done = true;
    }
    cv.notify_all();
  }
};

bool gpSameFitInput(const gpFitEntry& e, const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH,
                    double sigma) {
  if (bitsOf(e.sigma) != bitsOf(sigma) || e.projW != projW || e.projH != projH || e.pairs.size() != pairs.size()) {
    return false;
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair &a = e.pairs[i], &b = pairs[i];
    if (bitsOf(a.c[0]) != bitsOf(b.c[0]) || bitsOf(a.c[1]) != bitsOf(b.c[1]) || bitsOf(a.p[0]) != bitsOf(b.p[0]) ||
        bitsOf(a.p[1]) != bitsOf(b.p[1])) {
      return false;
    }
  }
  return true;
}

struct FitCache {
  std::mutex mu;
  std::map<std::uint64_t, std::shared_ptr<gpFitEntry>> entries;
};
FitCache& fitCache() {
  static FitCache c;
  return c;
}

struct TabEntry {
  std::shared_ptr<gpInvTable> t;
  std::int64_t size = 0;
  std::uint64_t last = 0;
};
struct TabCache {
  std::mutex mu;
  std::map<std::tuple<std::uint64_t, std::int64_t, std::int64_t>, TabEntry> entries;
  std::int64_t total = 0;
  std::atomic<std::uint64_t> stamp{0};
};
TabCache& tabCache() {
  static TabCache c;
  return c;
}

}  // namespace

std::uint64_t gpFitKey(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma) {
  Fnv1a64 f;
  for (const Pair& p : pairs) {
    f.f64(p.c[0]);
    f.f64(p.c[1]);
    f.f64(p.p[0]);
    f.f64(p.p[1]);
  }
  f.f64(sigma);
  f.f64(static_cast<double>(projW));
  f.f64(static_cast<double>(projH));
  return f.sum;
}

gpFitVerdict gpComputeFit(std::uint64_t key, const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH,
                          double sigma) {
  const gpHoldout g = gpHoldoutEval(pairs, projW, projH, sigma);
  const localHoldout l = localHoldoutEval(pairs, projW, projH, sigma);
  gpFitVerdict v{key, nullptr, g.rms, l.rms, g.n, l.n, false};
  if (g.n > 0 && l.n > 0 && g.rms < 0.9 * l.rms) {
    std::vector<Pt> cam, proj;
    cam.reserve(pairs.size());
    proj.reserve(pairs.size());
    for (const Pair& p : pairs) {
      cam.push_back({p.c[0], p.c[1]});
      proj.push_back({p.p[0], p.p[1]});
    }
    if (auto w = fitGPWarp(cam, proj, 200, sigma, 1e-4)) {
      v.gpw = std::move(w);
      v.adopted = true;
    }
  }
  return v;
}

gpVerdictFor gpWarpFor(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma) {
  return gpWarpForKey(gpFitKey(pairs, projW, projH, sigma), pairs, projW, projH, sigma);
}

gpVerdictFor gpWarpForKey(std::uint64_t key, const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH,
                          double sigma) {
  FitCache& c = fitCache();
  std::shared_ptr<gpFitEntry> mine;
  {
    std::unique_lock lk(c.mu);
    if (auto it = c.entries.find(key); it != c.entries.end()) {
      std::shared_ptr<gpFitEntry> e = it->second;
      lk.unlock();
      if (gpSameFitInput(*e, pairs, projW, projH, sigma)) return {e->wait(), false};
      return {gpComputeFit(key, pairs, projW, projH, sigma), true};  // a key collision: computed apart
    }
    mine = std::make_shared<gpFitEntry>();
    mine->pairs = pairs;
    mine->sigma = sigma;
    mine->projW = projW;
    mine->projH = projH;
    if (c.entries.size() > 64) {
      std::map<std::uint64_t, std::shared_ptr<gpFitEntry>> running;
      for (auto& [k, e] : c.entries) {
        if (!e->isDone()) running.emplace(k, e);
      }
      c.entries = std::move(running);
    }
    c.entries.emplace(key, mine);
  }
  gpFitVerdict v = gpComputeFit(key, pairs, projW, projH, sigma);
  mine->finish(v);
  return {std::move(v), true};
}

gpInvTable::gpInvTable(std::shared_ptr<const gpWarp> warp, std::int64_t w_, std::int64_t h_)
    : w(std::move(warp)), W(w_), H(h_) {
  const auto n = static_cast<std::size_t>(W * H);
  sx_ = std::make_unique<double[]>(n);
  sy_ = std::make_unique<double[]>(n);
  st_ = std::make_unique<std::atomic<std::uint32_t>[]>(n);
}

PtOk gpInvTable::compute(std::size_t i, double x, double y) const {
  std::lock_guard lk(mu_[i % 64]);
  if (revoked()) return w->inv(x, y);
  const std::uint32_t s = st_[i].load(std::memory_order_acquire);
  if (s != 0) return {sx_[i], sy_[i], s == 1};
  const PtOk r = w->inv(x, y);
  computations_.fetch_add(1, std::memory_order_relaxed);
  sx_[i] = r.x;
  sy_[i] = r.y;
  st_[i].store(r.ok ? 1 : 2, std::memory_order_release);
  return r;
}

PtOk gpInvTable::at(double x, double y) const {
  const double fc = static_cast<double>(W) * x, fr = static_cast<double>(H) * y;
  if (!(fc >= 0 && fr >= 0 && fc < static_cast<double>(W) && fr < static_cast<double>(H))) return w->inv(x, y);
  const std::int64_t col = truncToI64(fc), row = truncToI64(fr);
  if (x != (static_cast<double>(col) + 0.5) / static_cast<double>(W) ||
      y != (static_cast<double>(row) + 0.5) / static_cast<double>(H)) {
    return w->inv(x, y);
  }
  if (revoked()) return w->inv(x, y);
  const auto i = static_cast<std::size_t>(col + row * W);
  const std::uint32_t s = st_[i].load(std::memory_order_acquire);
  if (s != 0) return {sx_[i], sy_[i], s == 1};
  return compute(i, x, y);
}

void gpInvTable::prefill(std::int64_t x0, std::int64_t y0, std::int64_t w_, std::int64_t h_) const {
  const std::int64_t c0 = std::max<std::int64_t>(0, x0), r0 = std::max<std::int64_t>(0, y0);
  const std::int64_t c1 = std::min(W, x0 + w_), r1 = std::min(H, y0 + h_);
  if (c1 <= c0 || r1 <= r0) return;
  const double fw = static_cast<double>(W), fh = static_cast<double>(H);
  cpuComputeRows(static_cast<int>(r1 - r0), (c1 - c0) * (r1 - r0) * 64, [&](int k) {
    const std::int64_t row = r0 + k;
    const double y = (static_cast<double>(row) + 0.5) / fh;
    for (std::int64_t col = c0; col < c1; ++col) (void)at((static_cast<double>(col) + 0.5) / fw, y);
  });
}

void gpInvTable::revoke() { revoked_.store(true, std::memory_order_release); }

std::int64_t gpInvTable::computedCells() const {
  std::int64_t n = 0;
  for (std::int64_t i = 0; i < W * H; ++i) n += st_[static_cast<std::size_t>(i)].load() != 0 ? 1 : 0;
  return n;
}

std::shared_ptr<gpInvTable> newGPInvTable(std::shared_ptr<const gpWarp> w, std::int64_t W, std::int64_t H) {
  return std::make_shared<gpInvTable>(std::move(w), W, H);
}

std::shared_ptr<const gpInvTable> gpInvTableFor(std::uint64_t fitKey, std::shared_ptr<const gpWarp> w, std::int64_t W,
                                                std::int64_t H) {
  if (W < 1 || H < 1 || !w) return nullptr;
  if (W > kGPTableMaxBytes || H > kGPTableMaxBytes || W * H > kGPTableMaxBytes / kGPCellBytes) return nullptr;
  const std::int64_t size = W * H * kGPCellBytes;
  TabCache& c = tabCache();
  std::lock_guard lk(c.mu);
  const auto key = std::make_tuple(fitKey, W, H);
  if (auto it = c.entries.find(key); it != c.entries.end()) {
    if (it->second.t->w == w) {
      it->second.last = ++c.stamp;
      return it->second.t;
    }
    it->second.t->revoke();
    c.total -= it->second.size;
    c.entries.erase(it);
  }
  while (c.total + size > kGPTablesMaxBytes && !c.entries.empty()) {
    auto oldest = c.entries.begin();
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
      if (it->second.last < oldest->second.last) oldest = it;
    }
    oldest->second.t->revoke();
    c.total -= oldest->second.size;
    c.entries.erase(oldest);
  }
  auto t = newGPInvTable(std::move(w), W, H);
  c.entries.emplace(key, TabEntry{t, size, ++c.stamp});
  c.total += size;
  return t;
}

std::int64_t gpTablesTotalBytes() {
  std::lock_guard lk(tabCache().mu);
  return tabCache().total;
}

std::size_t gpFitCacheSize() {
  std::lock_guard lk(fitCache().mu);
  return fitCache().entries.size();
}

void gpCachesResetForTesting() {
  {
    std::lock_guard lk(fitCache().mu);
    fitCache().entries.clear();
  }
  std::lock_guard lk(tabCache().mu);
  for (auto& [k, e] : tabCache().entries) e.t->revoke();
  tabCache().entries.clear();
  tabCache().total = 0;
}

}  // namespace lw
