#include "effects/physics/phys_bands.h"

#include <algorithm>

namespace lw {

std::vector<physBand> physBandPlan(int n, int processors) {
  if (n <= 0) return {};
  const int workers = std::min(8, processors);
  if (workers < 2 || n < 4 * workers) return {{0, n}};
  const int band = (n + workers - 1) / workers;
  std::vector<physBand> out;
  for (int i = 0; i < workers; ++i) {
    const int first = band * i, end = std::min(band * (i + 1), n);
    if (first >= end) break;
    out.push_back({first, end});
  }
  return out;
}

void physBands(int n, const physRowJob& job, RowDispatcher& pool) {
  if (!job) return;
  const std::vector<physBand> plan = physBandPlan(n, pool.processors());
  if (plan.size() == 1) {
    job(plan[0].first, plan[0].end);
    return;
  }
  if (plan.empty()) return;
  // The pool hands out at least two of its rows per claim; offering each band as a pair of rows (the
  // second one empty) lets every band go to a worker of its own.
  const int slots = static_cast<int>(plan.size()) * 2;
  pool.computeRows(slots, std::int64_t{1} << 20, [&](int slot) {
    if (slot % 2 != 0) return;
    const physBand& b = plan[static_cast<std::size_t>(slot / 2)];
    job(b.first, b.end);
  });
}

void physBands(int n, const physRowJob& job) { physBands(n, job, RowDispatcher::shared()); }

}  // namespace lw
