#include "platform/panic.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "base/log.h"
#include "platform/stack_trace.h"

namespace lw {

Panic::Panic(const std::string& what) : std::runtime_error(what), trace_(currentStackTrace(1)) {}

void panic(const std::string& what) { throw Panic(what); }

std::string panicText(const std::exception& e) { return e.what(); }

std::string currentPanicText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "<nil>";
  } catch (...) {
    return "unknown exception";
  }
}

std::string currentPanicTrace() {
  try {
    throw;
  } catch (const Panic& p) {
    return p.trace();
  } catch (...) {
    return currentStackTrace(1);
  }
}

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A location line holds a file name with an extension directly followed by a colon.
bool locationLine(std::string_view line) {
  for (std::size_t c = line.find(':'); c != std::string_view::npos; c = line.find(':', c + 1)) {
    std::size_t i = c;
    std::size_t extLen = 0;
    while (i > 0 && std::isalnum(static_cast<unsigned char>(line[i - 1]))) {
      --i;
      ++extLen;
    }
    if (extLen > 0 && i > 1 && line[i - 1] == '.') {
      char before = line[i - 2];
      if (before != '/' && before != '\\' && before != ' ') return true;
    }
  }
  return false;
}
}  // namespace

std::string panicStack(std::string_view trace) {
  std::string own;
  if (trace.empty()) {
    own = std::current_exception() ? currentPanicTrace() : currentStackTrace(1);
    trace = own;
  }
  std::string out;
  int kept = 0;
  std::size_t start = 0;
  while (start <= trace.size() && kept < 14) {
    std::size_t nl = trace.find('\n', start);
    std::string_view line =
        trim(trace.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (!line.empty() && (line.find("lumaweave") != std::string_view::npos || locationLine(line))) {
      if (kept++) out += " | ";
      out += line;
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

std::string panicWhere(std::string_view trace) {
  std::vector<std::string> kept;
  std::size_t start = 0;
  while (start <= trace.size() && kept.size() < 5) {
    std::size_t nl = trace.find('\n', start);
    std::string_view line =
        trim(trace.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (locationLine(line) && line.find("/runtime/") == std::string_view::npos &&
        line.find("/runtime\\") == std::string_view::npos) {
      std::size_t slash = line.find_last_of("/\\");
      if (slash != std::string_view::npos) line = line.substr(slash + 1);
      std::size_t off = line.find(" +0x");
      if (off != std::string_view::npos) line = line.substr(0, off);
      kept.emplace_back(line);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += " < ";
    out += kept[i];
  }
  return out;
}

long long guardWindowCallback(int message, const std::function<long long()>& fn) {
  try {
    return fn();
  } catch (...) {
    logf("PANIC in a window callback (message %d): %v", message, currentPanicText());
    logf("PANIC where: %s", panicWhere(currentPanicTrace()));
    return 0;
  }
}

void captureCrashToLog(const std::string& logFilePath) {
  int fd = ::open(logFilePath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  std::fflush(stderr);
  if (::dup2(fd, STDERR_FILENO) < 0) {
    ::close(fd);
    return;
  }
  ::close(fd);
  // An exception that escapes every guard ends the process; its text and the stack go to the log first.
  std::set_terminate([] {
    std::string what = "no exception";
    if (std::current_exception()) what = currentPanicText();
    std::string trace = currentStackTrace(0);
    std::fprintf(stderr, "FATAL: the program ends on an uncaught failure: %s\n%s", what.c_str(), trace.c_str());
    std::fflush(stderr);
    std::abort();
  });
  logf("Crash reporting: fatal errors from the system or the run time now land in this log.");
}

}  // namespace lw
