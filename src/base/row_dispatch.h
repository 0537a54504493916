// Spreads a per-row computation over every processor the process may use (up to 64 workers) when the job
// is large, else runs it on the calling thread. Rows are claimed in chunks from one shared counter, about
// eight chunks per worker, so a fast worker takes more and the workers finish close together; every row is
// computed exactly once and the call returns when all are done.
// The row function may run on several threads at once, each call with its own row: it must write only
// what belongs to its row.
//
// Workers come from one persistent pool; the calling thread is always one of them, so a call makes
// progress even when the pool is busy and nested calls cannot starve each other. An exception thrown by a
// row function never leaves a pool thread: the call stops handing out rows, waits for the rows already
// running, and rethrows the first exception on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace lw {

using RowFn = std::function<void(int row)>;

// Runs fn(0) .. fn(rows-1). Nothing is called when rows <= 0, work <= 0 or fn is empty. Jobs whose work
// (in the caller's units, usually width x height) is under 16384, or that would get fewer than two
// workers, run in row order on the calling thread.
void cpuComputeRows(int rows, std::int64_t work, const RowFn& fn);

// How a job is split: the number of workers (1: in order on the calling thread) and the rows per claim.
struct RowPlan {
  int workers = 1;
  int chunk = 0;
};
RowPlan planRows(int rows, std::int64_t work, int processors);

// The pool behind cpuComputeRows. Tests and benchmarks make their own with a chosen processor count.
class RowDispatcher {
 public:
  // processors: how many processors the calls may use at once; the pool keeps min(64, processors) - 1
  // threads, the calling thread being the last worker.
  explicit RowDispatcher(int processors);
  ~RowDispatcher();
  RowDispatcher(const RowDispatcher&) = delete;
  RowDispatcher& operator=(const RowDispatcher&) = delete;

  void computeRows(int rows, std::int64_t work, const RowFn& fn);
  int processors() const { return processors_; }

  // The process-wide pool, created on first use with the processors this process may use.
  static RowDispatcher& shared();

 private:
  struct Impl;
  int processors_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lw
