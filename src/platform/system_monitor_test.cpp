#include "platform/system_monitor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <fstream>

#include "testing/log_capture.h"

namespace lw {
namespace {

std::string writeScript(const std::string& dir, const std::string& body) {
  std::string path = dir + "/nvidia-smi";
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

struct Scripted {
  std::deque<CpuTimes> times;
  SysmonHooks hooks(const std::string& smi) {
    SysmonHooks h;
    h.readTimes = [this] {
      CpuTimes t = times.front();
      if (times.size() > 1) times.pop_front();
      return t;
    };
    h.readMemory = [] { return MemoryStatus{16ull << 30, 4ull << 30}; };
    h.findSMI = [smi] { return smi; };
    return h;
  }
};

TEST(SystemMonitor, LinesFromAFakeToolAndScriptedSamples) {
  sysStore({});
  const std::string dir = testing::makeTempDir("lwsmi");
  const std::string smi = writeScript(
      dir, "echo \"$@\" > \"$(dirname \"$0\")/args\"\n"
           "printf 'NVIDIA Test Card, 35, 61, 2048, 8192, 120.4, 0x0000000000000004\\nOther, 1, 2, 3, 4, 5, 0x0\\n'\n");
  Scripted s;
  s.times = {{1000, 1500, 500}, {1600, 2300, 900}, {2000, 2700, 1000}, {2000, 2700, 1000}};
  SystemMonitor mon(s.hooks(smi));
  mon.start();
  mon.pass();

  std::string args;
  std::getline(std::ifstream(dir + "/args"), args);
  EXPECT_EQ(args,
            "--query-gpu=name,utilization.gpu,temperature.gpu,memory.used,memory.total,power.draw,"
            "clocks_throttle_reasons.active --format=csv,noheader,nounits");
  SysLines l = sysLines();
  EXPECT_EQ(l.lines, (std::vector<std::string>{"CPU 50%", "RAM 12.0 / 16 GB", "GPU 35%  61 C  LIMIT: power cap",
                                                "VRAM 2.0 / 8.0 GB  120 W"}));
  EXPECT_EQ(l.bars, (std::vector<double>{0.5, 0.75, 0.35, 0.25}));
  EXPECT_EQ(sysStatus(), "CPU 50% | RAM 12.0/16 GB | GPU 35% 61 C | VRAM 2.0/8.0 GB");
  EXPECT_EQ(sysLastCopy().GPUName, "NVIDIA Test Card");

  // The second sample does not ask the card; the third finds the tool failing and keeps the card reading.
  writeScript(dir, "exit 1\n");
  mon.pass();
  EXPECT_EQ(sysLastCopy().CPU, 20.0);  // busy 400 + 100, idle 400
  mon.pass();
  sysStats st = sysLastCopy();
  EXPECT_EQ(st.GPUNote, "nvidia-smi did not answer");
  EXPECT_TRUE(st.HaveGPU);
  EXPECT_EQ(st.CPU, 20.0);  // no processor time passed: the load keeps its value
}

TEST(SystemMonitor, WithoutTheToolAndWhilePaused) {
  sysStore({});
  EXPECT_EQ(sysLines().lines, (std::vector<std::string>{"CPU 0%", "RAM 0.0 / 0 GB"}));
  EXPECT_EQ(sysLines().bars, (std::vector<double>{0, 0}));

  Scripted s;
  s.times = {{0, 100, 100}, {50, 200, 200}};
  bool paused = true;
  SysmonHooks h = s.hooks("");
  h.noMonitor = [&] { return paused; };
  SystemMonitor mon(std::move(h));
  mon.start();
  mon.pass();
  EXPECT_EQ(sysStatus(), "CPU 0% | RAM 0.0/0 GB");  // nothing sampled while paused
  paused = false;
  mon.pass();
  SysLines l = sysLines();
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_EQ(l.lines[2], "GPU: nvidia-smi not found");
  EXPECT_EQ(l.bars[2], 0);
  EXPECT_EQ(sysStatus(), "CPU 75% | RAM 12.0/16 GB | GPU: nvidia-smi not found");
}

TEST(SystemMonitor, ToolOutputFields) {
  struct Case {
    const char* out;
    bool have;
    const char* throttle;
    double util;
  };
  const Case cases[] = {
      {"Card, 35, 61, 2048, 8192, 120.4, 0x00000000000000A0\n", true, "heat+heat", 35},
      {"Card, 35, 61, 2048, 8192, 120.4, 0x000000000000000C", true, "power cap+slowdown", 35},
      {"Card, 35, 61, 2048, 8192, 120.4, zz", true, "", 35},
      {"Card, [N/A], 61, 2048, 8192, 120.4", true, "", 0},
      {"Card, 35, 61, 2048, 8192", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    sysStats s;
    applySmiOutput(s, c.out);
    EXPECT_EQ(s.HaveGPU, c.have) << c.out;
    EXPECT_EQ(s.GPUThrottle, c.throttle) << c.out;
    EXPECT_EQ(s.GPUUtil, c.util) << c.out;
  }
}

TEST(SystemMonitor, InternalErrorEndsTheMonitorWithItsLine) {
  testing::LogCapture cap;
  SysmonHooks h;
  h.findSMI = [] { return std::string(); };
  h.readTimes = []() -> CpuTimes { throw std::runtime_error("no stat"); };
  h.sleep = [](std::chrono::milliseconds) { return true; };
  SystemMonitor(std::move(h)).run();
  EXPECT_NE(cap.text().find("ERROR internal in system monitor: no stat"), std::string::npos);
}

}  // namespace
}  // namespace lw
