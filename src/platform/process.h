// Child processes: an argument vector (never a shell), pipes, a time limit and kill; opening a file or
// address with the desktop's associated program.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

// A running child whose standard output and error arrive through one pipe while it runs.
class ChildProcess {
 public:
  // extraEnv: "NAME=value" entries added to (or replacing in) this process's environment.
  static Result<std::unique_ptr<ChildProcess>> start(const std::vector<std::string>& argv,
                                                     const std::vector<std::string>& extraEnv = {});
  ~ChildProcess();  // kills the child's process group when it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads what the child wrote until the predicate holds for the text so far, the child closed its
  // output, or the time is up; returns whether the predicate held.
  bool readUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit);
  const std::string& output() const { return out_; }
  void terminate();  // SIGTERM to the child
  void kill();       // SIGKILL to its process group
  // Waits for the end (reading the rest of the output); the exit code, -signal, or none at the time limit.
  std::optional<int> wait(std::chrono::milliseconds limit);
  int pid() const { return pid_; }

 private:
  ChildProcess(int pid, int fd) : pid_(pid), fd_(fd) {}
  int pid_;
  int fd_;
  bool reaped_ = false;
  std::string out_;
};

// A running child fed through its standard input: what the caller writes arrives on the child's standard
// input, its standard output is discarded, and its standard error is handed, as it arrives, to a sink that
// runs on a reader thread of this object. Writes never raise SIGPIPE: a child that stopped reading gives an
// error instead.
class FedProcess {
 public:
  static Result<std::unique_ptr<FedProcess>> start(const std::vector<std::string>& argv,
                                                   std::function<void(std::string_view)> errSink,
                                                   const std::string& workDir = "");
  ~FedProcess();  // kills the child's process group when it still runs, then reaps it
  FedProcess(const FedProcess&) = delete;
  FedProcess& operator=(const FedProcess&) = delete;

  // Writes up to n bytes, waiting while the child's input is full; returns the count written (at least 1),
  // the system's error, or an error when not a byte could be written within stall.
  Result<std::size_t> writeSome(const void* data, std::size_t n, std::chrono::milliseconds stall);
  // Closes the child's standard input (it then reads the end); a second call does nothing.
  Status closeInput();
  void kill();  // SIGKILL to its process group; safe from another thread while a wait runs
  // Waits for the end: the exit code, -signal, or none at the time limit. Once it ended, the sink has had
  // everything the child wrote to standard error, or what arrived within 2 s after the end.
  std::optional<int> wait(std::chrono::milliseconds limit);
  int pid() const { return pid_; }

 private:
  FedProcess() = default;
  void finishErrReader();
  struct ErrReader;
  int pid_ = -1;
  int in_ = -1;
  std::mutex reapMu_;  // a kill never meets a reaped (possibly reused) process id
  bool reaped_ = false;
  int status_ = 0;
  std::shared_ptr<ErrReader> err_;
};

// Starts the program without waiting for it; it is reaped in the background.
Status startDetached(const std::vector<std::string>& argv);

// Opens a file, folder or address with its associated program (xdg-open), without waiting.
Status openFile(const std::string& target);

// True while a process with this id exists.
bool processAlive(long pid);

// The absolute path of an executable: a path with a "/" is checked directly, a bare name is searched on
// PATH; empty when not found.
std::string findExecutable(const std::string& name);

}  // namespace lw
