#include "base/row_dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lw {
namespace {

TEST(RowDispatch, Plan) {
  struct Case {
    int rows;
    std::int64_t work;
    int processors;
    int workers, chunk;
  };
  const Case cases[] = {
      {3, 1000000, 8, 3, 1},        // ceil(3/24) = 1
      {1080, 1920 * 1080, 8, 8, 17},
      {1080, 1920 * 1080, 15, 15, 9},  // every processor
      {1080, 1920 * 1080, 100, 64, 3},  // never more than 64
      {1080, 1920 * 1080, 3, 3, 45},
      {100, 1000000, 2, 2, 7},
      {5000, 16383, 8, 1, 0},       // small job: on the caller
      {5000, 16384, 8, 8, 79},
      {5000, 1000000, 1, 1, 0},     // one processor
      {1, 1000000, 8, 1, 0},        // one row means one worker
      {0, 1000000, 8, 1, 0},
      {100, 0, 8, 1, 0},
      {-4, 1000000, 8, 1, 0},
  };
  for (const Case& c : cases) {
    const RowPlan p = planRows(c.rows, c.work, c.processors);
    EXPECT_EQ(p.workers, c.workers) << c.rows << " rows, work " << c.work << ", " << c.processors << " processors";
    EXPECT_EQ(p.chunk, c.chunk) << c.rows << " rows, work " << c.work << ", " << c.processors << " processors";
  }
}

// A row body with enough arithmetic to interleave workers; writes only its own row.
std::uint64_t rowValue(int row) {
  std::uint64_t h = 1469598103934665603ULL ^ static_cast<std::uint64_t>(row);
  for (int i = 0; i < 200; ++i) h = (h ^ static_cast<std::uint64_t>(i)) * 1099511628211ULL;
  return h;
}

TEST(RowDispatch, EveryRowOnceAndSameResultForAnyWorkerCount) {
  const int rowCounts[] = {1, 2, 3, 7, 33, 1080, 1081, 20000};
  std::vector<std::uint64_t> serial;
  for (const int processors : {1, 2, 3, 8, 15}) {
    RowDispatcher pool(processors);
    for (const int rows : rowCounts) {
      SCOPED_TRACE(testing::Message() << processors << " processors, " << rows << " rows");
      std::vector<std::atomic<int>> calls(static_cast<std::size_t>(rows));
      std::vector<std::uint64_t> out(static_cast<std::size_t>(rows));
      pool.computeRows(rows, 1 << 20, [&](int r) {
        calls[static_cast<std::size_t>(r)].fetch_add(1);
        out[static_cast<std::size_t>(r)] = rowValue(r);
      });
      for (int r = 0; r < rows; ++r) ASSERT_EQ(calls[static_cast<std::size_t>(r)].load(), 1) << "row " << r;
      for (int r = 0; r < rows; ++r) ASSERT_EQ(out[static_cast<std::size_t>(r)], rowValue(r)) << "row " << r;
    }
  }
}

TEST(RowDispatch, NothingRunsForEmptyJobs) {
  RowDispatcher pool(8);
  int called = 0;
  const RowFn count = [&](int) { ++called; };
  pool.computeRows(0, 1 << 20, count);
  pool.computeRows(-3, 1 << 20, count);
  pool.computeRows(100, 0, count);
  pool.computeRows(100, -1, count);
  pool.computeRows(100, 1 << 20, RowFn{});
  cpuComputeRows(0, 1 << 20, count);
  cpuComputeRows(100, 1 << 20, RowFn{});
  EXPECT_EQ(called, 0);
}

TEST(RowDispatch, SmallJobsRunInOrderOnTheCaller) {
  RowDispatcher pool(8);
  std::vector<int> order;
  std::vector<std::thread::id> who;
  pool.computeRows(500, 16383, [&](int r) {
    order.push_back(r);
    who.push_back(std::this_thread::get_id());
  });
  ASSERT_EQ(order.size(), 500u);
  for (int r = 0; r < 500; ++r) EXPECT_EQ(order[static_cast<std::size_t>(r)], r);
  for (const auto& id : who) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(RowDispatch, RowsAreClaimedInWholeChunks) {
  // Each chunk of consecutive rows runs on one thread, in row order: [0, 17), [17, 34), ... [1071, 1080)
  // for 1080 rows on eight workers; one row a chunk for three rows.
  struct Case {
    int rows, chunk;
  };
  for (const Case c : {Case{1080, 17}, Case{3, 1}}) {
    SCOPED_TRACE(c.rows);
    RowDispatcher pool(8);
    std::atomic<int> ticket{0};
    std::vector<std::thread::id> who(static_cast<std::size_t>(c.rows));
    std::vector<int> when(static_cast<std::size_t>(c.rows));
    pool.computeRows(c.rows, 1000000, [&](int r) {
      who[static_cast<std::size_t>(r)] = std::this_thread::get_id();
      when[static_cast<std::size_t>(r)] = ticket.fetch_add(1);
      // Slow the rows a little so that several workers take part.
      volatile std::uint64_t sink = rowValue(r);
      (void)sink;
    });
    for (int start = 0; start < c.rows; start += c.chunk) {
      const int stop = std::min(start + c.chunk, c.rows);
      for (int r = start + 1; r < stop; ++r) {
        EXPECT_EQ(who[static_cast<std::size_t>(r)], who[static_cast<std::size_t>(start)]) << "row " << r;
        EXPECT_GT(when[static_cast<std::size_t>(r)], when[static_cast<std::size_t>(r - 1)]) << "row " << r;
      }
    }
  }
}

TEST(RowDispatch, AnExceptionReachesTheCallerAndThePoolGoesOn) {
  RowDispatcher pool(8);
  for (const std::int64_t work : {std::int64_t{100}, std::int64_t{1} << 20}) {
    SCOPED_TRACE(work);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.computeRows(2000, work,
                                  [&](int r) {
                                    ran.fetch_add(1);
                                    if (r == 700) throw std::runtime_error("row 700");
                                  }),
                 std::runtime_error);
    EXPECT_LE(ran.load(), 2000);
  }
  // Every row throws: still exactly one exception on the caller, and no thread is lost.
  EXPECT_THROW(pool.computeRows(64, 1 << 20, [](int) { throw std::logic_error("each"); }), std::logic_error);
  std::vector<std::atomic<int>> calls(1080);
  pool.computeRows(1080, 1 << 20, [&](int r) { calls[static_cast<std::size_t>(r)].fetch_add(1); });
  for (const auto& c : calls) EXPECT_EQ(c.load(), 1);
}

TEST(RowDispatch, NestedAndConcurrentCallsFinish) {
  RowDispatcher pool(8);
  // Each outer row runs an inner job on the same pool; with every pool thread busy in an outer row, the
  // inner jobs must still complete (their callers take part).
  std::vector<std::atomic<int>> inner(64 * 100);
  pool.computeRows(64, 1 << 20, [&](int outer) {
    pool.computeRows(100, 1 << 20, [&](int r) { inner[static_cast<std::size_t>(outer * 100 + r)].fetch_add(1); });
  });
  for (const auto& c : inner) ASSERT_EQ(c.load(), 1);

  std::vector<std::vector<std::uint64_t>> outs(6, std::vector<std::uint64_t>(3000));
  {
    std::vector<std::jthread> callers;
    for (auto& out : outs) {
      callers.emplace_back([&pool, &out] {
        for (int rep = 0; rep < 5; ++rep) {
          pool.computeRows(3000, 1 << 20, [&](int r) { out[static_cast<std::size_t>(r)] += rowValue(r); });
        }
      });
    }
  }
  for (const auto& out : outs) {
    for (int r = 0; r < 3000; ++r) ASSERT_EQ(out[static_cast<std::size_t>(r)], 5 * rowValue(r)) << "row " << r;
  }
}

TEST(RowDispatch, SharedPoolComputesEveryRow) {
  std::vector<std::atomic<int>> calls(1080);
  cpuComputeRows(1080, 1920 * 1080, [&](int r) { calls[static_cast<std::size_t>(r)].fetch_add(1); });
  for (const auto& c : calls) EXPECT_EQ(c.load(), 1);
  EXPECT_EQ(&RowDispatcher::shared(), &RowDispatcher::shared());
}

}  // namespace
}  // namespace lw
