#include "base/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/redact.h"
#include "base/task.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

constexpr size_t kStampLen = 13;  // "hh:mm:ss.mmm "
constexpr auto kCrashReportSpacing = std::chrono::seconds(600);

// Guarded by the log lock.
struct LogState {
  std::mutex mu;
  std::FILE* file = nullptr;
  std::string path;
  bool havePanic = false;  // the last written line was a PANIC line
  std::string lastPanicBody;
  int repeats = 0;
};

// Guarded by the crash-report lock, which is never taken inside the log lock.
struct CrashState {
  std::mutex mu;
  std::function<void()> hook;
  bool inFlight = false;
  std::optional<Clock::TimePoint> lastStart;
  std::optional<Clock::TimePoint> pausedUntil;
  Task last;
};

// Never destroyed: detached tasks may still log while the process exits.
LogState& logState() {
  static LogState* s = new LogState;
  return *s;
}
CrashState& crashState() {
  static CrashState* s = new CrashState;
  return *s;
}
BoundedQueue<std::string>& paneQueue() {
  static auto* q = new BoundedQueue<std::string>(kLogPaneCapacity);
  return *q;
}

std::atomic<Clock*> clockOverride{nullptr};

Clock& logClock() {
  Clock* c = clockOverride.load(std::memory_order_acquire);
  return c ? *c : realClock();
}

void writeAll(std::FILE* f, const std::string& bytes) {
  // The stream is unbuffered: one fwrite is one write to the file.
  if (f) (void)std::fwrite(bytes.data(), 1, bytes.size(), f);
}

void maybeStartCrashReport(Clock& clock) {
  CrashState& c = crashState();
  std::function<void()> hook;
  {
    std::lock_guard g(c.mu);
    if (!c.hook || c.inFlight) return;
    Clock::TimePoint now = clock.now();
    if (c.pausedUntil && !(now > *c.pausedUntil)) return;
    if (c.lastStart && !(now - *c.lastStart > kCrashReportSpacing)) return;
    c.inFlight = true;
    c.lastStart = now;
    hook = c.hook;
  }
  // Started outside the lock: a failure to start logs a PANIC line, which comes back here.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  Task t = goTask("crash report", [hook, ran] {
    ran->store(true);
    runGuarded("crash report", hook);
    CrashState& cs = crashState();
    std::lock_guard g(cs.mu);
    cs.inFlight = false;
  });
  std::lock_guard g(c.mu);
  c.last = t;
  // No thread could be started: the report did not happen, so nothing is in flight.
  if (t.finished() && !ran->load()) c.inFlight = false;
}

}  // namespace

void openLog(const std::string& folder) {
  std::error_code ec;
  fs::path dir(folder);
  fs::create_directories(dir, ec);
  fs::path path = dir / kLogFileName;
  fs::path prev = path;
  prev += ".prev";
  if (fs::is_regular_file(path, ec)) {
    std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kLogRotateBytes) fs::rename(path, prev, ec);
  }
  bool existed = fs::exists(path, ec);
  // "e": the handle is not inherited by child processes.
  std::FILE* f = std::fopen(path.c_str(), "abe");
  if (f) {
    std::setvbuf(f, nullptr, _IONBF, 0);
    if (!existed) {
      fs::permissions(path,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                      ec);
    }
  }
  LogState& s = logState();
  std::lock_guard g(s.mu);
  if (s.file) std::fclose(s.file);
  s.file = f;
  s.path = path.string();
}

std::string logFilePath() {
  LogState& s = logState();
  std::lock_guard g(s.mu);
  return s.path;
}

void logfv(std::string_view fmt, std::span<const FmtArg> args) {
  Clock& clock = logClock();
  // The stamp is part of the format, so a message without arguments is still formatted.
  std::string full = stampText(clock.localNow());
  full.push_back(' ');
  full.append(fmt);
  std::string line = formatv(full, args);
  if (mayHoldSecret(line)) line = scrubSecrets(line);
  const bool panic = fmt.starts_with("PANIC");

  bool repeat = false;
  {
    LogState& s = logState();
    std::lock_guard g(s.mu);
    std::string_view body = std::string_view(line).substr(std::min(line.size(), kStampLen));
    if (panic && s.havePanic && body == s.lastPanicBody) {
      ++s.repeats;
      repeat = true;
    } else {
      std::string out;
      if (s.repeats > 0) {
        std::string summary =
            format("%s (the PANIC above repeated %d more times)", stampText(clock.localNow()), s.repeats);
        out = summary + "\r\n";
        paneQueue().tryPush(std::move(summary));
        s.repeats = 0;
      }
      s.havePanic = panic;
      s.lastPanicBody = panic ? std::string(body) : std::string();
      out += line;
      out += "\r\n";
      writeAll(s.file, out);
    }
  }
  if (!repeat) paneQueue().tryPush(std::move(line));
  if (panic) maybeStartCrashReport(clock);
}

std::vector<std::string> drainLogPane() { return paneQueue().drain(); }

void setCrashReportHook(std::function<void()> hook) {
  CrashState& c = crashState();
  std::lock_guard g(c.mu);
  c.hook = std::move(hook);
}

void pauseCrashReports(Clock::Duration d) {
  Clock::TimePoint until = logClock().now() + d;
  CrashState& c = crashState();
  std::lock_guard g(c.mu);
  c.pausedUntil = until;
}

void resumeCrashReports() {
  CrashState& c = crashState();
  std::lock_guard g(c.mu);
  c.pausedUntil.reset();
}

void setLogClockForTesting(Clock* clock) { clockOverride.store(clock, std::memory_order_release); }

void resetLogForTesting() {
  {
    LogState& s = logState();
    std::lock_guard g(s.mu);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
    s.havePanic = false;
    s.lastPanicBody.clear();
    s.repeats = 0;
  }
  paneQueue().drain();
  CrashState& c = crashState();
  std::lock_guard g(c.mu);
  c.hook = nullptr;
  c.inFlight = false;
  c.lastStart.reset();
  c.pausedUntil.reset();
  c.last = Task();
}

bool waitCrashReportForTesting(Clock::Duration d) {
  Task t;
  {
    CrashState& c = crashState();
    std::lock_guard g(c.mu);
    t = c.last;
  }
  return t.waitFor(d);
}

}  // namespace lw
