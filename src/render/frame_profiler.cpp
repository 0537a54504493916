#include "render/frame_profiler.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/format.h"

namespace lw {

void FrameProfiler::set(bool on) {
  std::lock_guard lk(mu_);
  enabled_.store(on, std::memory_order_relaxed);
  for (auto& t : ring_) t = frameProfileTick{};
  next_ = 0;
  count_ = 0;
}

void FrameProfiler::record(std::chrono::nanoseconds total, const std::vector<frameProfileSample>& samples) {
  if (!enabled()) return;
  std::lock_guard lk(mu_);
  if (!enabled()) return;
  frameProfileTick& slot = ring_[next_];
  slot.Total = total;
  const std::size_t n = std::min(samples.size(), kMaxSamples);
  slot.Samples.assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
  next_ = (next_ + 1) % kRing;
  count_ = std::min(count_ + 1, kRing);
}

frameProfileSnapshot FrameProfiler::snapshot() const {
  std::lock_guard lk(mu_);
  frameProfileSnapshot out;
  if (count_ == 0) return out;
  std::vector<double> ms;
  ms.reserve(count_);
  std::int64_t sum = 0;
  std::map<std::pair<std::string, std::string>, std::size_t> rowOf;  // (surface, effect) -> row
  for (std::size_t i = 0; i < count_; ++i) {
    const frameProfileTick& t = ring_[(next_ + i + kRing - count_) % kRing];
    const double m = static_cast<double>(t.Total.count()) / 1e6;
    ms.push_back(m);
    if (m > 33.333) ++out.Over33MS;
    if (m > 50) ++out.Over50MS;
    out.LatestMS = m;
    sum += t.Total.count();
    for (const auto& s : t.Samples) {
      auto [it, fresh] = rowOf.try_emplace({s.Surface, s.Effect}, out.Rows.size());
      if (fresh) out.Rows.push_back(frameProfileRow{s.Surface, s.Effect, 0, 0, 0});
      frameProfileRow& r = out.Rows[it->second];
      const double e = static_cast<double>(s.Elapsed.count()) / 1e6;
      r.AverageMS += e;
      r.LastMS = e;
      ++r.Frames;
    }
  }
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size();
  out.P95MS = ms[(n - 1) * 95 / 100];
  out.MaxMS = ms.back();
  out.MeanMS = static_cast<double>(sum) / 1e6 / static_cast<double>(n);
  out.Calls = static_cast<std::int64_t>(n);
  for (auto& r : out.Rows) r.AverageMS /= static_cast<double>(r.Frames);
  std::sort(out.Rows.begin(), out.Rows.end(), [](const frameProfileRow& a, const frameProfileRow& b) {
    if (a.AverageMS != b.AverageMS) return a.AverageMS > b.AverageMS;
    if (a.Effect != b.Effect) return a.Effect < b.Effect;
    return a.Surface < b.Surface;
  });
  return out;
}

std::vector<std::string> frameProfileSnapshot::lines() const {
  if (Calls == 0) return {"Waiting for a rendered scene."};
  std::vector<std::string> out;
  out.push_back(format("Scene render %.2f ms avg / %.2f ms latest (%d calls)", MeanMS, LatestMS, Calls));
  out.push_back(format("Tail render %.2f ms p95 / %.2f max; >33ms %d / >50ms %d", P95MS, MaxMS, Over33MS, Over50MS));
  for (std::size_t i = 0; i < Rows.size() && i < 6; ++i) {
    const auto& r = Rows[i];
    out.push_back(format("%s | %s: %.2f ms avg / %.2f latest", r.Surface, r.Effect, r.AverageMS, r.LastMS));
  }
  return out;
}

ProfileOverlay frameProfileOverlay(const std::vector<std::string>& lines, int clientW, int clientH, int (*sc)(int)) {
  ProfileOverlay o;
  if (lines.empty()) return o;
  const int r = sc(20);
  if (r <= 0) return o;
  const int fit = (clientH - sc(16)) / r;
  if (fit < 1) return o;
  const int right = clientW - sc(8);
  if (right < sc(60)) return o;
  const int n = std::min(static_cast<int>(lines.size()), fit);
  o.left = sc(8);
  o.top = sc(8);
  o.right = right;
  o.bottom = sc(8) + r * n;
  o.rowH = r;
  o.lines.assign(lines.begin(), lines.begin() + n);
  o.textLeft = sc(14);
  o.textRight = right - sc(6);
  return o;
}

}  // namespace lw
