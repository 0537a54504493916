#include "platform/close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "base/task.h"
#include "platform/stack_trace.h"

namespace lw {

namespace {
std::atomic<int> gWriteFd{-1};

void onCloseSignal(int) {
  int saved = errno;
  int fd = gWriteFd.load();
  if (fd >= 0) {
    char b = 'T';
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved;
}
}  // namespace

struct CloseOnSignals::Impl {
  int fds[2] = {-1, -1};
  std::thread watcher;
  struct sigaction oldTerm{}, oldInt{};
};

CloseOnSignals::CloseOnSignals(std::function<void()> onSignal) : d_(std::make_unique<Impl>()) {
  if (pipe2(d_->fds, O_CLOEXEC) != 0) return;
  gWriteFd.store(d_->fds[1]);
  struct sigaction sa{};
  sa.sa_handler = onCloseSignal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, &d_->oldTerm);
  sigaction(SIGINT, &sa, &d_->oldInt);
  int rfd = d_->fds[0];
  d_->watcher = std::thread([rfd, onSignal = std::move(onSignal)] {
    setThreadDumpName("close signals");
    bool asked = false;
    for (;;) {
      char b = 0;
      ssize_t n = ::read(rfd, &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || b == 'Q') return;
      if (!asked) {
        asked = true;  // one close request; a second signal while closing changes nothing
        runGuarded("close on signal", onSignal);
      }
    }
  });
}

CloseOnSignals::~CloseOnSignals() {
  if (d_->fds[1] < 0) return;
  sigaction(SIGTERM, &d_->oldTerm, nullptr);
  sigaction(SIGINT, &d_->oldInt, nullptr);
  char q = 'Q';
  [[maybe_unused]] ssize_t n = ::write(d_->fds[1], &q, 1);
  if (d_->watcher.joinable()) d_->watcher.join();
  gWriteFd.store(-1);
  ::close(d_->fds[0]);
  ::close(d_->fds[1]);
}

void ignoreBrokenPipe() {
  struct sigaction sa{};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
}

}  // namespace lw
