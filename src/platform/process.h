// Child processes: an argument vector (never a shell), pipes, a time limit and kill; opening a file or
// address with the desktop's associated program.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

struct ProcessSpec {
  std::vector<std::string> argv;        // argv[0]: an absolute path, or a name searched on PATH
  std::optional<std::string> stdinData;  // none: standard input reads nothing
  bool captureStderr = true;
  std::string workDir;                   // empty: the current folder
};

struct ProcessResult {
  int exitCode = -1;     // when it exited
  int signal = 0;        // when a signal ended it
  bool timedOut = false;  // killed at the time limit
  std::string out;
  std::string err;
  bool ok() const { return !timedOut && signal == 0 && exitCode == 0; }
};

// Runs the program to its end or to the time limit (then kills it and its process group).
// Fails only when the program cannot be started.
Result<ProcessResult> runProcess(const ProcessSpec& spec, std::chrono::milliseconds timeout);

// Starts the program without waiting for it; it is reaped in the background.
Status startDetached(const std::vector<std::string>& argv);

// Opens a file, folder or address with its associated program (xdg-open), without waiting.
Status openFile(const std::string& target);

// The absolute path of an executable: a path with a "/" is checked directly, a bare name is searched on
// PATH; empty when not found.
std::string findExecutable(const std::string& name);

}  // namespace lw
