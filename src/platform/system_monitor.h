// Samples the machine's load every 2 s (processor and memory from /proc; the NVIDIA card through
// nvidia-smi every other sample) into one shared record that the control window shows.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/system_info.h"

namespace lw {

struct sysStats {
  double CPU = 0;
  double RAMUsed = 0;
  double RAMTotal = 0;
  std::string GPUName;
  double GPUUtil = 0;
  double GPUTemp = 0;
  double GPUMemUsed = 0;
  double GPUMemTot = 0;
  double GPUPower = 0;
  std::string GPUThrottle;
  bool HaveGPU = false;
  std::string GPUNote;
};

// A copy of the newest sample (all zero before the first).
sysStats sysLastCopy();
void sysStore(const sysStats& s);

// The NVIDIA tool's absolute path, or "" (only absolute paths are ever run).
std::string findSMI();

// Applies the first line of the tool's CSV output to s (fewer than 6 fields change nothing).
void applySmiOutput(sysStats& s, std::string_view output);

double bar(double x);
double maxf(double a, double b);

struct SysLines {
  std::vector<std::string> lines;
  std::vector<double> bars;
};
SysLines sysLines(const sysStats& s);
SysLines sysLines();
std::string sysStatus(const sysStats& s);
std::string sysStatus();

struct SysmonHooks {
  std::function<CpuTimes()> readTimes = lw::readTimes;
  std::function<MemoryStatus()> readMemory = lw::readMemory;
  std::function<std::string()> findSMI = lw::findSMI;
  // Runs the tool with the query arguments; the output, or an error when it could not start or failed.
  std::function<Result<std::string>(const std::string& path)> runSMI;
  std::function<bool()> noMonitor = [] { return false; };
  // Sleeps; false ends the monitor (the program is closing).
  std::function<bool(std::chrono::milliseconds)> sleep;
};

class SystemMonitor {
 public:
  explicit SystemMonitor(SysmonHooks hooks);
  // Step 1: finds the tool and takes the first processor times.
  void start();
  // One pass after a 2 s sleep.
  void pass();
  // The whole task: start, then sleep and pass until sleep answers false. A failure inside is logged as
  // "ERROR internal in system monitor: %v" and ends the monitor.
  void run();

 private:
  SysmonHooks hooks_;
  std::string smi_;
  CpuTimes prev_;
  long long samples_ = 0;
};

// Runs nvidia-smi with the query arguments and a 3 s limit.
Result<std::string> runSmiQuery(const std::string& path);

}  // namespace lw
