#include "platform/system_monitor.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "base/format.h"
#include "base/task.h"
#include "platform/process.h"

namespace lw {

namespace {
std::mutex sysMu;
sysStats sysLast;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

double number(std::string_view s) {
  std::string t(trim(s));
  if (t.empty()) return 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return 0;
  return v;
}
}  // namespace

sysStats sysLastCopy() {
  std::lock_guard lk(sysMu);
  return sysLast;
}

void sysStore(const sysStats& s) {
  std::lock_guard lk(sysMu);
  sysLast = s;
}

std::string findSMI() {
  for (const char* cand : {"nvidia-smi", "/usr/bin/nvidia-smi", "/usr/local/nvidia/bin/nvidia-smi"}) {
    std::string p = findExecutable(cand);
    if (!p.empty()) return p;
  }
  return "";
}

void applySmiOutput(sysStats& s, std::string_view output) {
  std::string_view first = output.substr(0, output.find('\n'));
  first = trim(first);
  std::vector<std::string_view> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t c = first.find(',', start);
    f.push_back(first.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
    if (c == std::string_view::npos) break;
    start = c + 1;
  }
  if (f.size() < 6) return;
  s.GPUName = std::string(trim(f[0]));
  s.GPUUtil = number(f[1]);
  s.GPUTemp = number(f[2]);
  s.GPUMemUsed = number(f[3]);
  s.GPUMemTot = number(f[4]);
  s.GPUPower = number(f[5]);
  s.HaveGPU = true;
  s.GPUThrottle.clear();
  if (f.size() >= 7) {
    std::string_view h = trim(f[6]);
    if (h.starts_with("0x")) h.remove_prefix(2);
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(h.data(), h.data() + h.size(), v, 16);
    if (!h.empty() && ec == std::errc() && ptr == h.data() + h.size()) {
      std::string t;
      auto add = [&](const char* name) {
        if (!t.empty()) t += "+";
        t += name;
      };
      if (v & 0x4) add("power cap");
      if (v & 0x8) add("slowdown");
      if (v & 0x20) add("heat");
      if (v & 0x80) add("heat");
      s.GPUThrottle = t;
    }
  }
}

double bar(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }
double maxf(double a, double b) { return a > b ? a : b; }

SysLines sysLines(const sysStats& s) {
  SysLines out;
  out.lines.push_back(format("CPU %.0f%%", s.CPU));
  out.bars.push_back(bar(s.CPU / 100));
  out.lines.push_back(format("RAM %.1f / %.0f GB", s.RAMUsed, s.RAMTotal));
  out.bars.push_back(bar(s.RAMUsed / maxf(s.RAMTotal, 1)));
  if (s.HaveGPU) {
    std::string g = format("GPU %.0f%%  %.0f C", s.GPUUtil, s.GPUTemp);
    if (!s.GPUThrottle.empty()) g += "  LIMIT: " + s.GPUThrottle;
    out.lines.push_back(g);
    out.bars.push_back(bar(s.GPUUtil / 100));
    out.lines.push_back(format("VRAM %.1f / %.1f GB  %.0f W", s.GPUMemUsed / 1024, s.GPUMemTot / 1024, s.GPUPower));
    out.bars.push_back(bar(s.GPUMemUsed / maxf(s.GPUMemTot, 1)));
  } else if (!s.GPUNote.empty()) {
    out.lines.push_back("GPU: " + s.GPUNote);
    out.bars.push_back(0);
  }
  return out;
}

SysLines sysLines() { return sysLines(sysLastCopy()); }

std::string sysStatus(const sysStats& s) {
  std::string out = format("CPU %.0f%% | RAM %.1f/%.0f GB", s.CPU, s.RAMUsed, s.RAMTotal);
  if (s.HaveGPU) {
    out += format(" | GPU %.0f%% %.0f C | VRAM %.1f/%.1f GB", s.GPUUtil, s.GPUTemp, s.GPUMemUsed / 1024,
                  s.GPUMemTot / 1024);
  } else if (!s.GPUNote.empty()) {
    out += " | GPU: " + s.GPUNote;
  }
  return out;
}

std::string sysStatus() { return sysStatus(sysLastCopy()); }

Result<std::string> runSmiQuery(const std::string& path) {
  ProcessSpec spec;
  spec.argv = {path,
               "--query-gpu=name,utilization.gpu,temperature.gpu,memory.used,memory.total,power.draw,"
               "clocks_throttle_reasons.active",
               "--format=csv,noheader,nounits"};
  spec.captureStderr = false;
  auto r = runProcess(spec, std::chrono::seconds(3));
  if (!r) return std::unexpected(r.error());
  if (!r->ok()) return fail(r->timedOut ? "nvidia-smi timed out" : "nvidia-smi failed");
  return r->out;
}

SystemMonitor::SystemMonitor(SysmonHooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.runSMI) hooks_.runSMI = runSmiQuery;
}

void SystemMonitor::start() {
  smi_ = hooks_.findSMI ? hooks_.findSMI() : std::string();
  prev_ = hooks_.readTimes();
}

void SystemMonitor::pass() {
  if (hooks_.noMonitor()) return;
  const CpuTimes now = hooks_.readTimes();
  sysStats s = sysLastCopy();
  const std::uint64_t busy = (now.kernel - prev_.kernel) + (now.user - prev_.user);
  if (busy != 0) {
    const double idle = static_cast<double>(now.idle - prev_.idle);
    s.CPU = (static_cast<double>(busy) - idle) / static_cast<double>(busy) * 100;
  }
  const MemoryStatus m = hooks_.readMemory();
  s.RAMTotal = static_cast<double>(m.totalBytes) / 1073741824.0;
  s.RAMUsed = m.totalBytes > m.availableBytes
                  ? static_cast<double>(m.totalBytes - m.availableBytes) / 1073741824.0
                  : 0.0;
  if (samples_ % 2 == 0) {
    if (smi_.empty()) {
      s.GPUNote = "nvidia-smi not found";
    } else {
      auto out = hooks_.runSMI(smi_);
      if (!out) {
        s.GPUNote = "nvidia-smi did not answer";
      } else {
        applySmiOutput(s, *out);
      }
    }
  }
  ++samples_;
  sysStore(s);
  prev_ = now;
}

void SystemMonitor::run() {
  runGuarded(
      "system monitor",
      [this] {
        start();
        while (hooks_.sleep(std::chrono::seconds(2))) pass();
      },
      FailureLog::InternalError);
}

}  // namespace lw
