// Panics are exceptions raised by bugs. Guards run a piece of work, catch what it raises, log the
// "PANIC in ..." line and let the caller go on: an exception never leaves a thread or a window callback.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lw {

// An exception that remembers where it was raised.
class Panic : public std::runtime_error {
 public:
  explicit Panic(const std::string& what);
  const std::string& trace() const { return trace_; }

 private:
  std::string trace_;
};

[[noreturn]] void panic(const std::string& what);

// The panic value's text.
std::string panicText(const std::exception& e);
std::string currentPanicText();  // of the exception being handled, in a catch block

// Short frame summary of a trace: program location lines only, shortened to file name and line, at most
// five, innermost first, joined by " < ".
std::string panicWhere(std::string_view trace);

// A short text of a stack for logging an unexpected failure: the lines of the trace that name the program
// ("lumaweave") or a source position, trimmed, at most 14, joined by " | ". With no trace given, the
// handled exception's trace inside a catch block, else the calling thread's stack.
std::string panicStack(std::string_view trace = {});

// The trace belonging to the exception being handled: the raise site for a Panic, else the catch site.
std::string currentPanicTrace();

// Guards for task bodies and queued closures are runGuarded and guarded in base/task.h.
// A window procedure's guard: a panic logs "PANIC in a window callback (message %d): %v" and
// "PANIC where: %s", and the message is answered 0.
long long guardWindowCallback(int message, const std::function<long long()>& fn);

// Points the process's standard error at the open log file so fatal errors that bypass every guard land
// there, and logs that it did. Does nothing when the file cannot be opened.
void captureCrashToLog(const std::string& logFilePath);

}  // namespace lw
