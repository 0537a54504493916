// Notices a hung GUI thread: the window procedure stamps every message it handles, and when no stamp is
// younger than 10 s the watchdog logs one report with the last noted UI action, the last automation tick
// and the stacks of every thread. One hang gives one report; a new one only after the window answered.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lw {

// Nanoseconds since the Unix epoch; 0: never.
extern std::atomic<std::int64_t> uiLastActivity;
extern std::atomic<std::int64_t> automationLastTick;

std::int64_t wallNowNs();
// Notes a UI action worth naming in a report and stamps the activity time.
void uiNote(std::string_view text);
std::string uiLastNote();
// The control window's procedure calls this at the start of every message it handles.
void uiStampActivity();
// Every automation tick calls this first.
void automationStampTick();

// Elapsed time with unit letters: 1m4.5s, 2h0m5s, 1.5ms, 0s.
std::string formatElapsed(std::int64_t ns);

struct WatchdogHooks {
  std::function<std::int64_t()> nowNs = wallNowNs;
  // Sleeps; false ends the watchdog (the program is closing).
  std::function<bool(std::chrono::nanoseconds)> sleep;
  std::function<std::string()> dumpStacks;  // all threads' stacks
};

class UiWatchdog {
 public:
  explicit UiWatchdog(WatchdogHooks hooks);
  // One check, as after each 5 s sleep; true when it wrote a report.
  bool check();
  // Sleeps 5 s and checks, until sleep answers false.
  void run();

 private:
  WatchdogHooks hooks_;
  bool reported_ = false;
};

// Logs a dump as "WATCHDOG-DUMP %s" pieces of at most 60,000 bytes, after cutting it at 2 MiB.
void logWatchdogDump(std::string_view dump);

}  // namespace lw
