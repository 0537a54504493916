// The one logging call. logf formats "hh:mm:ss.mmm " + the message, writes it with CR LF to the log
// file in the data folder, and offers it to the log pane's queue without waiting.
//
// Lines whose format begins with "PANIC" fold when the same text repeats and may start a crash report
// through the hook the log-upload code installs. Key, token and password shapes never reach the file
// or the pane: every line is scrubbed first (home folder and user name stay in the local log).
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/format.h"

namespace lw {

inline constexpr std::size_t kLogPaneCapacity = 512;
inline constexpr std::uintmax_t kLogRotateBytes = 2'097'152;  // a larger log moves to ".prev" at start
inline constexpr const char* kLogFileName = "lumaweave-native.log";

void openLog(const std::string& folder);
void logfv(std::string_view fmt, std::span<const FmtArg> args);

template <class... A>
void logf(std::string_view fmt, const A&... a) {
  if constexpr (sizeof...(A) == 0) {
    logfv(fmt, {});
  } else {
    const FmtArg list[] = {FmtArg(a)...};
    logfv(fmt, list);
  }
}

// The full path of the log file once openLog ran (even when it could not be opened), else empty.
std::string logFilePath();

// Takes every line waiting for the log pane, oldest first, without blocking.
std::vector<std::string> drainLogPane();

// Crash reports. The hook (empty: none) runs in a background task for a PANIC line when no report is
// in flight, no pause is in force and more than 600 s passed since the last start.
void setCrashReportHook(std::function<void()> hook);
// No crash report starts before now + d.
void pauseCrashReports(Clock::Duration d);
// Lifts a pause.
void resumeCrashReports();

// Test support: the clock for stamps and crash pacing (nullptr: the real one), and a fresh state
// (file closed, queue empty, no folding, no hook, no pause, no earlier crash report).
void setLogClockForTesting(Clock* clock);
void resetLogForTesting();
// Waits for the crash-report task started last, if any, to finish.
bool waitCrashReportForTesting(Clock::Duration d);

}  // namespace lw
