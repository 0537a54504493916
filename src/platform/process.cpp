#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <thread>

#include "base/format.h"
#include "base/task.h"

extern char** environ;

namespace lw {

namespace {

struct Pipe {
  int r = -1, w = -1;
  bool open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    r = fds[0];
    w = fds[1];
    return true;
  }
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  ~Pipe() {
    closeFd(r);
    closeFd(w);
  }
};

Result<pid_t> spawn(const std::vector<std::string>& argv, int inFd, int outFd, int errFd, const std::string& workDir,
                    char** envp = environ) {
  if (argv.empty() || argv[0].empty()) return fail("start process: no program");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  auto cleanup = [&] {
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
  };
  if (inFd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, inFd, 0);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  }
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  if (errFd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  if (!workDir.empty()) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
#endif
  }
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = argv[0].find('/') != std::string::npos
               ? posix_spawn(&pid, argv[0].c_str(), &fa, &attr, args.data(), envp)
               : posix_spawnp(&pid, argv[0].c_str(), &fa, &attr, args.data(), envp);
  cleanup();
  if (rc != 0) return fail(format("start %s: %s", argv[0], std::strerror(rc)));
  return pid;
}

void reapInBackground(pid_t pid) {
  std::thread([pid] {
    runGuarded("child reaper", [pid] {
      int st;
      while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    });
  }).detach();
}

}  // namespace

Result<ProcessResult> runProcess(const ProcessSpec& spec, std::chrono::milliseconds timeout) {
  Pipe in, out, err;
  if ((spec.stdinData && !in.open()) || !out.open() || (spec.captureStderr && !err.open())) {
    return fail(format("start %s: cannot make pipes: %s", spec.argv.empty() ? "" : spec.argv[0], std::strerror(errno)));
  }
  auto pid = spawn(spec.argv, spec.stdinData ? in.r : -1, out.w, spec.captureStderr ? err.w : -1, spec.workDir);
  if (!pid) return std::unexpected(pid.error());
  Pipe::closeFd(in.r);
  Pipe::closeFd(out.w);
  Pipe::closeFd(err.w);

  ProcessResult res;
  std::size_t written = 0;
  const std::string inData = spec.stdinData.value_or("");
  if (in.w >= 0) fcntl(in.w, F_SETFL, O_NONBLOCK);
  if (in.w >= 0 && inData.empty()) Pipe::closeFd(in.w);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[65536];
  while (out.r >= 0 || err.r >= 0) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (out.r >= 0) fds[outIdx = n++] = {out.r, POLLIN, 0};
    if (err.r >= 0) fds[errIdx = n++] = {err.r, POLLIN, 0};
    if (in.w >= 0) fds[inIdx = n++] = {in.w, POLLOUT, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      res.timedOut = true;
      break;
    }
    int pr = poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (pr < 0 && errno != EINTR) break;
    if (pr <= 0) continue;
    auto drain = [&](int idx, int& fd, std::string& dst) {
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t r = ::read(fd, buf, sizeof buf);
      if (r > 0) {
        dst.append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        Pipe::closeFd(fd);
      }
    };
    drain(outIdx, out.r, res.out);
    drain(errIdx, err.r, res.err);
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::write(in.w, inData.data() + written, inData.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR) written = inData.size();
      if (written >= inData.size()) Pipe::closeFd(in.w);
    }
  }
  Pipe::closeFd(in.w);
  int status = 0;
  if (!res.timedOut) {
    // Output closed; the process should be ending. Wait for it within the time limit.
    for (;;) {
      pid_t r = waitpid(*pid, &status, WNOHANG);
      if (r == *pid) break;
      if (r < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        res.timedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (res.timedOut) {
    ::kill(-*pid, SIGKILL);
    ::kill(*pid, SIGKILL);
    while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) res.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) res.signal = WTERMSIG(status);
  return res;
}

Result<std::unique_ptr<ChildProcess>> ChildProcess::start(const std::vector<std::string>& argv,
                                                          const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& x : extraEnv) {
      std::size_t eq = x.find('=');
      if (eq != std::string::npos && entry.substr(0, eq + 1) == std::string_view(x).substr(0, eq + 1)) replaced = true;
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& x : extraEnv) env.push_back(x);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Pipe out;
  if (!out.open()) return fail(format("start %s: cannot make a pipe", argv.empty() ? "" : argv[0]));
  auto pid = spawn(argv, -1, out.w, out.w, "", envp.data());
  if (!pid) return std::unexpected(pid.error());
  Pipe::closeFd(out.w);
  int fd = out.r;
  out.r = -1;
  return std::unique_ptr<ChildProcess>(new ChildProcess(*pid, fd));
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    kill();
    int st;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  }
  if (fd_ >= 0) ::close(fd_);
}

bool ChildProcess::readUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[65536];
  while (!done(out_)) {
    if (fd_ < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int pr = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    if (pr <= 0) continue;
    ssize_t r = ::read(fd_, buf, sizeof buf);
    if (r > 0) {
      out_.append(buf, static_cast<std::size_t>(r));
    } else if (r == 0 || errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  return true;
}

void ChildProcess::terminate() {
  if (!reaped_) ::kill(pid_, SIGTERM);
}

void ChildProcess::kill() {
  if (reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    readUntil([](const std::string&) { return false; },
              std::min(limit, std::chrono::milliseconds(50)));
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      readUntil([](const std::string&) { return false; }, std::chrono::milliseconds(200));
      return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// ---- FedProcess ----

struct FedProcess::ErrReader {
  int fd = -1;
  std::function<void(std::string_view)> sink;
  std::atomic<bool> stop{false};
  Signal done;
  std::thread thread;

  void run() {
    char buf[4096];
    while (!stop.load()) {
      pollfd p{fd, POLLIN, 0};
      const int pr = poll(&p, 1, 50);
      if (pr < 0 && errno != EINTR) break;
      if (pr <= 0) continue;
      const ssize_t r = ::read(fd, buf, sizeof buf);
      if (r > 0) {
        if (sink) runGuarded("child error reader", [&] { sink(std::string_view(buf, static_cast<std::size_t>(r))); });
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        break;
      }
    }
    done.fire();
  }
};

Result<std::unique_ptr<FedProcess>> FedProcess::start(const std::vector<std::string>& argv,
                                                      std::function<void(std::string_view)> errSink,
                                                      const std::string& workDir) {
  const std::string name = argv.empty() ? "" : argv[0];
  // A socket pair rather than a pipe for standard input, so that writes can refuse SIGPIPE.
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    return fail(format("start %s: cannot make the input channel: %s", name, std::strerror(errno)));
  }
  shutdown(sv[0], SHUT_WR);  // the child's end only reads
  shutdown(sv[1], SHUT_RD);  // ours only writes
  Pipe err;
  if (!err.open()) {
    ::close(sv[0]);
    ::close(sv[1]);
    return fail(format("start %s: cannot make pipes: %s", name, std::strerror(errno)));
  }
  auto pid = spawn(argv, sv[0], -1, err.w, workDir);
  ::close(sv[0]);
  Pipe::closeFd(err.w);
  if (!pid) {
    ::close(sv[1]);
    return std::unexpected(pid.error());
  }
  std::unique_ptr<FedProcess> p(new FedProcess());
  p->pid_ = *pid;
  p->in_ = sv[1];
  p->err_ = std::make_shared<ErrReader>();
  p->err_->fd = err.r;
  err.r = -1;
  p->err_->sink = std::move(errSink);
  p->err_->thread = std::thread([r = p->err_] { r->run(); });
  return p;
}

FedProcess::~FedProcess() {
  if (!reaped_ && pid_ > 0) {
    kill();
    int st;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard lk(reapMu_);
    reaped_ = true;
  }
  if (in_ >= 0) ::close(in_);
  finishErrReader();
}

void FedProcess::finishErrReader() {
  if (!err_) return;
  if (err_->thread.joinable()) {
    err_->done.waitFor(std::chrono::seconds(2));
    err_->stop.store(true);
    err_->thread.join();
  }
  if (err_->fd >= 0) ::close(err_->fd);
  err_->fd = -1;
}

Result<std::size_t> FedProcess::writeSome(const void* data, std::size_t n, std::chrono::milliseconds stall) {
  if (in_ < 0) return fail("write: input closed");
  if (n == 0) return std::size_t{0};
  const auto deadline = std::chrono::steady_clock::now() + stall;
  for (;;) {
    const ssize_t w = ::send(in_, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) return static_cast<std::size_t>(w);
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return fail(format("write: %s", std::strerror(errno)));
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(format("write: no input taken for %d ms", stall.count()));
    pollfd p{in_, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
  }
}

Status FedProcess::closeInput() {
  if (in_ < 0) return {};
  const int fd = in_;
  in_ = -1;
  if (::close(fd) != 0) return fail(format("close: %s", std::strerror(errno)));
  return {};
}

void FedProcess::kill() {
  std::lock_guard lk(reapMu_);
  if (reaped_ || pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

std::optional<int> FedProcess::wait(std::chrono::milliseconds limit) {
  if (!reaped_) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int st = 0;
      bool ended = false;
      {
        std::lock_guard lk(reapMu_);
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {  // ended, or not our child any more
          reaped_ = true;
          status_ = r == pid_ ? st : 0;
          ended = true;
        }
      }
      if (ended) break;
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finishErrReader();
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
}

Status startDetached(const std::vector<std::string>& argv) {
  auto pid = spawn(argv, -1, -1, -1, "");
  if (!pid) return std::unexpected(pid.error());
  reapInBackground(*pid);
  return {};
}

Status openFile(const std::string& target) {
  std::string opener = findExecutable("xdg-open");
  if (opener.empty()) return fail("open " + target + ": xdg-open not found");
  return startDetached({opener, target});
}

bool processAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::string findExecutable(const std::string& name) {
  auto usable = [](const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return name[0] == '/' && usable(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // Only absolute folders: a relative PATH entry would run a program from the current folder.
    if (!dir.empty() && dir[0] == '/') {
      std::string cand = std::string(dir) + "/" + name;
      if (usable(cand)) return cand;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return "";
}

}  // namespace lw
