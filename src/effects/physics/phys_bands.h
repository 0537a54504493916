// Row bands: per-row work split into equal bands that run at once on the persistent row pool. Each job call
// gets a half-open row range; ranges never overlap, together they cover 0..n, and a job must write only
// its own rows, so the result does not depend on how many workers ran.
#pragma once

#include <functional>
#include <vector>

#include "base/row_dispatch.h"

namespace lw {

using physRowJob = std::function<void(int first, int end)>;

struct physBand {
  int first = 0, end = 0;
  bool operator==(const physBand&) const = default;
};

// How n rows are split for a pool of `processors`: one band 0..n (run inline) when fewer than two workers
// or fewer than four rows per worker, else bands of ceil(n / workers) rows, workers = min(8, processors).
std::vector<physBand> physBandPlan(int n, int processors);

// Runs job over rows 0..n in bands and returns when every band is done.
void physBands(int n, const physRowJob& job, RowDispatcher& pool);
void physBands(int n, const physRowJob& job);  // on the shared pool

}  // namespace lw
