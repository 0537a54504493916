// Machine readings from /proc and the executable's location.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

// Processor times summed over all processors, in 100-nanosecond units. Kernel time includes idle time,
// so busy = kernel + user and load = (busy - idle) / busy.
struct CpuTimes {
  std::uint64_t idle = 0;
  std::uint64_t kernel = 0;
  std::uint64_t user = 0;
};

// From /proc/stat; zeros when it cannot be read.
CpuTimes readTimes();
// From the text of /proc/stat ("cpu" line) with the given clock ticks per second.
CpuTimes parseProcStat(std::string_view text, long ticksPerSecond);

struct MemoryStatus {
  std::uint64_t totalBytes = 0;
  std::uint64_t availableBytes = 0;
};

// From /proc/meminfo; zeros when it cannot be read.
MemoryStatus readMemory();
MemoryStatus parseMeminfo(std::string_view text);

// The running executable's path.
std::string exePath();

// Keeps the system and display awake during a show (best effort).
void esKeepAwake(bool on);

}  // namespace lw
