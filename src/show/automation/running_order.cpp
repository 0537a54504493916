#include "show/automation/running_order.h"

#include <algorithm>
#include <numeric>

#include "show/timeline/transitions.h"

namespace lw {

std::vector<std::int64_t> shuffleOrder(std::int64_t n, std::int64_t seed) {
  constexpr std::uint64_t kMul = 0x5851f42d4c957f2dULL;
  constexpr std::uint64_t kInc = 0x14057b7ef767814fULL;
  std::vector<std::int64_t> order(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  std::uint64_t state = static_cast<std::uint64_t>(seed) * kMul + kInc;
  for (std::int64_t i = n - 1; i >= 1; --i) {
    state = state * kMul + kInc;
    const auto j = static_cast<std::int64_t>((state >> 33) % static_cast<std::uint64_t>(i + 1));
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  }
  return order;
}

bool loopTick(loopState& s, std::int64_t idx, std::int64_t n, std::int64_t limit) {
  if (n <= 0 || limit <= 0) return false;
  if (idx < s.last) ++s.Loops;
  s.last = idx;
  return s.Loops >= limit;
}

bool loopTickShuffled(loopState& s, const std::vector<Scene>& scenes, std::int64_t idx, std::int64_t limit) {
  const std::size_t n = scenes.size();
  if (n == 0 || limit <= 0) return false;
  if (s.played.size() != n) s.played.assign(n, false);
  if (s.last >= 0 && static_cast<std::size_t>(s.last) < n) s.played[static_cast<std::size_t>(s.last)] = true;
  bool all = true;
  for (std::size_t i = 0; i < n && all; ++i) all = scenes[i].skip || s.played[i];
  if (all) {
    ++s.Loops;
    std::fill(s.played.begin(), s.played.end(), false);
  }
  s.last = idx;
  return s.Loops >= limit;
}

double envelope(std::string_view ease, double t, double duration, double fadeIn, double fadeOut) {
  double v = 1;
  if (fadeIn > 0 && t < fadeIn) v = std::min(v, easeCurve(ease, t / fadeIn));
  if (fadeOut > 0 && duration - t < fadeOut) v = std::min(v, easeCurve(ease, (duration - t) / fadeOut));
  return std::clamp(v, 0.0, 1.0);
}

bool moveScene(Project* p, std::int64_t from, std::int64_t to) {
  if (p == nullptr || !p->scenes) return false;
  auto& list = *p->scenes;
  const auto n = static_cast<std::int64_t>(list.size());
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return false;
  Scene moved = std::move(list[static_cast<std::size_t>(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(moved));
  return true;
}

Scene dupScene(std::chrono::system_clock::time_point now, const Scene& sc) {
  Scene c = sc;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  c.id = sc.id + "-copy" + std::to_string(secs % 100000);
  c.name = sc.name + " (copy)";
  c.assign = sc.assign.value_or(std::map<std::string, Assign>{});
  return c;
}

double brightnessAt(int m, const std::vector<dayPoint>& curve) {
  if (curve.empty()) return 1;
  if (curve.front().Min >= m) return curve.front().Mult;
  for (std::size_t i = 1; i < curve.size(); ++i) {
    if (curve[i].Min < m) continue;
    const dayPoint& a = curve[i - 1];
    const dayPoint& b = curve[i];
    return a.Mult + static_cast<double>(m - a.Min) / static_cast<double>(b.Min - a.Min) * (b.Mult - a.Mult);
  }
  return curve.back().Mult;
}

int weekDay(const LocalTime& t) {
  // Sakamoto's rule over the proleptic Gregorian calendar.
  static constexpr int offs[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int y = t.year;
  if (t.month < 3) --y;
  const int m = std::clamp(t.month, 1, 12);
  return ((y + y / 4 - y / 100 + y / 400 + offs[m - 1] + t.day) % 7 + 7) % 7;
}

std::vector<std::string> schedEntriesDue(const std::vector<schedEntry>& entries,
                                         const std::map<std::string, bool>& started, const LocalTime& now,
                                         int sunsetMin) {
  const int wd = weekDay(now);
  const int minute = now.hour * 60 + now.minute;
  std::vector<std::string> due;
  for (const schedEntry& e : entries) {
    if (!e.On || !e.Days[static_cast<std::size_t>(wd)]) continue;
    if (const auto it = started.find(e.Label); it != started.end() && it->second) continue;
    const int at = e.Min < 0 ? sunsetMin : e.Min;
    if (at < 0) continue;
    if (minute >= at && minute < at + 2) due.push_back(e.Label);
  }
  return due;
}

}  // namespace lw
