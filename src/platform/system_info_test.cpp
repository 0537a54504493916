#include "platform/system_info.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(SystemInfo, ProcStatCountsIdleInsideKernelTime) {
  // user nice system idle iowait irq softirq steal guest guest_nice
  const char* stat = "cpu  100 5 40 800 20 3 2 1 0 0\ncpu0 50 2 20 400 10 1 1 0 0 0\nintr 1 2\n";
  CpuTimes t = parseProcStat(stat, 100);
  const std::uint64_t unit = 100000;  // one 10 ms tick in 100 ns units
  EXPECT_EQ(t.idle, 820 * unit);
  EXPECT_EQ(t.kernel, (40 + 3 + 2 + 1 + 820) * unit);
  EXPECT_EQ(t.user, 105 * unit);
  EXPECT_EQ(parseProcStat("garbage", 100).kernel, 0u);
  CpuTimes live = readTimes();
  EXPECT_GE(live.kernel, live.idle);
}

TEST(SystemInfo, Meminfo) {
  MemoryStatus m = parseMeminfo("MemTotal:       16384000 kB\nMemFree:  1000 kB\nMemAvailable:    8192000 kB\n");
  EXPECT_EQ(m.totalBytes, 16384000ull * 1024);
  EXPECT_EQ(m.availableBytes, 8192000ull * 1024);
  // Without MemAvailable the free memory is used.
  EXPECT_EQ(parseMeminfo("MemTotal: 10 kB\nMemFree: 4 kB\n").availableBytes, 4096u);
  EXPECT_GT(readMemory().totalBytes, 0u);
}

}  // namespace
}  // namespace lw
