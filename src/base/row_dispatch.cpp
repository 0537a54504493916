#include "base/row_dispatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lw {

namespace {

// Every processor the process may use takes part, up to a bound that keeps a huge machine from spawning
// hundreds of threads for one frame.
constexpr int kMaxWorkers = 64;
constexpr std::int64_t kMinParallelWork = 0x4000;

int usableProcessors() {
  static const int n = [] {
    const unsigned c = std::thread::hardware_concurrency();
    return c == 0 ? 1 : static_cast<int>(std::min(c, 1024u));
  }();
  return n;
}

struct Job {
  std::int64_t rows = 0;
  std::int64_t chunk = 0;
  const RowFn* fn = nullptr;
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> failed{false};
  // Guarded by the pool's mutex.
  int openSlots = 0;  // helpers that may still join
  int active = 0;     // helpers inside runClaims
  std::exception_ptr error;
  std::condition_variable done;
};

}  // namespace

struct RowDispatcher::Impl {
  std::mutex mu;
  std::condition_variable wake;
  std::deque<Job*> queue;  // jobs with open helper slots
  bool stopping = false;
  std::vector<std::thread> threads;

  // Claims chunks until the rows run out or a row has failed. Returns the exception of a failed row.
  static std::exception_ptr runClaims(Job& j) {
    while (!j.failed.load(std::memory_order_relaxed)) {
      const std::int64_t end = j.next.fetch_add(j.chunk, std::memory_order_relaxed) + j.chunk;
      const std::int64_t start = end - j.chunk;
      if (start >= j.rows) break;
      const std::int64_t stop = std::min(end, j.rows);
      try {
        for (std::int64_t r = start; r < stop; ++r) (*j.fn)(static_cast<int>(r));
      } catch (...) {
        j.failed.store(true, std::memory_order_relaxed);
        return std::current_exception();
      }
    }
    return nullptr;
  }

  void helperLoop() {
    std::unique_lock lk(mu);
    for (;;) {
      wake.wait(lk, [&] { return stopping || !queue.empty(); });
      if (stopping) return;
      Job* j = queue.front();
      if (--j->openSlots == 0) queue.pop_front();
      ++j->active;
      lk.unlock();
      std::exception_ptr err = runClaims(*j);
      lk.lock();
      if (err && !j->error) j->error = err;
      if (--j->active == 0) j->done.notify_all();
    }
  }
};

RowPlan planRows(int rows, std::int64_t work, int processors) {
  RowPlan p;
  if (rows <= 0 || work <= 0) return p;
  const int workers = std::min({processors, kMaxWorkers, rows});
  if (work < kMinParallelWork || workers < 2) return p;
  // About eight claims per worker: a worker that started late or got slow rows takes fewer, and the last
  // claims are small enough that the workers finish close together.
  const std::int64_t per = 8 * static_cast<std::int64_t>(workers);
  p.workers = workers;
  p.chunk = static_cast<int>(std::max<std::int64_t>(1, (rows + per - 1) / per));
  return p;
}

RowDispatcher::RowDispatcher(int processors)
    : processors_(std::max(1, processors)), impl_(std::make_unique<Impl>()) {
  const int helpers = std::min(processors_, kMaxWorkers) - 1;
  impl_->threads.reserve(static_cast<std::size_t>(std::max(0, helpers)));
  for (int i = 0; i < helpers; ++i) impl_->threads.emplace_back([this] { impl_->helperLoop(); });
}

RowDispatcher::~RowDispatcher() {
  {
    std::lock_guard lk(impl_->mu);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  for (auto& t : impl_->threads) t.join();
}

void RowDispatcher::computeRows(int rows, std::int64_t work, const RowFn& fn) {
  if (rows <= 0 || work <= 0 || !fn) return;
  const RowPlan plan = planRows(rows, work, processors_);
  if (plan.workers < 2) {
    for (int r = 0; r < rows; ++r) fn(r);
    return;
  }
  Job j;
  j.rows = rows;
  j.chunk = plan.chunk;
  j.fn = &fn;
  const int helpers = plan.workers - 1;
  j.openSlots = helpers;
  {
    std::lock_guard lk(impl_->mu);
    impl_->queue.push_back(&j);
  }
  if (helpers == 1) {
    impl_->wake.notify_one();
  } else {
    impl_->wake.notify_all();
  }
  std::exception_ptr err = Impl::runClaims(j);
  {
    std::unique_lock lk(impl_->mu);
    // Slots no helper has taken yet are withdrawn: the rows are all claimed by now.
    if (j.openSlots > 0) {
      auto it = std::find(impl_->queue.begin(), impl_->queue.end(), &j);
      if (it != impl_->queue.end()) impl_->queue.erase(it);
      j.openSlots = 0;
    }
    j.done.wait(lk, [&] { return j.active == 0; });
    if (!err) err = j.error;
  }
  if (err) std::rethrow_exception(err);
}

RowDispatcher& RowDispatcher::shared() {
  static RowDispatcher pool(usableProcessors());
  return pool;
}

void cpuComputeRows(int rows, std::int64_t work, const RowFn& fn) {
  if (rows <= 0 || work <= 0 || !fn) return;
  if (planRows(rows, work, usableProcessors()).workers < 2) {
    for (int r = 0; r < rows; ++r) fn(r);
    return;
  }
  RowDispatcher::shared().computeRows(rows, work, fn);
}

}  // namespace lw
