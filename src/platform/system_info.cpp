#include "platform/system_info.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/window_system.h"

namespace lw {

namespace {
std::string readAll(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "";
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::uint64_t> numbers(std::string_view s) {
  std::vector<std::uint64_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] < '0' || s[i] > '9')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j > i) {
      std::uint64_t v = 0;
      std::from_chars(s.data() + i, s.data() + j, v);
      out.push_back(v);
    }
    i = j;
  }
  return out;
}
}  // namespace

CpuTimes parseProcStat(std::string_view text, long ticksPerSecond) {
  CpuTimes t;
  if (ticksPerSecond <= 0) return t;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (line.starts_with("cpu ")) {
      // user nice system idle iowait irq softirq steal ...
      auto v = numbers(line.substr(4));
      v.resize(8, 0);
      const std::uint64_t unit = 10000000 / static_cast<std::uint64_t>(ticksPerSecond);
      const std::uint64_t idle = v[3] + v[4];
      t.idle = idle * unit;
      t.kernel = (v[2] + v[5] + v[6] + v[7] + idle) * unit;
      t.user = (v[0] + v[1]) * unit;
      return t;
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return t;
}

CpuTimes readTimes() { return parseProcStat(readAll("/proc/stat"), sysconf(_SC_CLK_TCK)); }

MemoryStatus parseMeminfo(std::string_view text) {
  MemoryStatus m;
  bool haveAvail = false;
  std::uint64_t freeKb = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    auto v = numbers(line);
    if (!v.empty()) {
      if (line.starts_with("MemTotal:")) m.totalBytes = v[0] * 1024;
      if (line.starts_with("MemAvailable:")) {
        m.availableBytes = v[0] * 1024;
        haveAvail = true;
      }
      if (line.starts_with("MemFree:")) freeKb = v[0];
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  if (!haveAvail) m.availableBytes = freeKb * 1024;
  if (m.availableBytes > m.totalBytes) m.availableBytes = m.totalBytes;
  return m;
}

MemoryStatus readMemory() { return parseMeminfo(readAll("/proc/meminfo")); }

std::string exePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

void esKeepAwake(bool on) { windowSystem().setKeepAwake(on); }

}  // namespace lw
