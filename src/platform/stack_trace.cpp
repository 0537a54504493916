#include "platform/stack_trace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <dirent.h>
#include <execinfo.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace lw {

namespace {

backtrace_state* btState() {
  static backtrace_state* st = backtrace_create_state(nullptr, 1, [](void*, const char*, int) {}, nullptr);
  return st;
}

std::string demangle(const char* name) {
  if (!name) return "??";
  if (name[0] == '_' && name[1] == 'Z') {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && out) {
      std::string s(out);
      std::free(out);
      return s;
    }
  }
  return name;
}

// Frames of the C++ library and the system, and of the trace and panic machinery itself, are not the
// program's; they are left out. A build cache or a prefix map can record the program's own sources with
// relative paths, so a relative path counts as the program's.
bool programFile(const char* file) {
  if (!file || !*file) return false;
  std::string_view f(file);
  return !f.starts_with("/usr/") && !f.ends_with("/platform/stack_trace.cpp") &&
         !f.ends_with("/platform/panic.cpp");
}

struct FrameSink {
  std::string* out;
  std::uintptr_t pc;
  bool any = false;
};

void appendFrame(std::string& out, const char* function, const char* file, int line, std::uintptr_t pc) {
  char buf[64];
  std::snprintf(buf, sizeof buf, ":%d +0x%zx\n", line, static_cast<std::size_t>(pc));
  out += demangle(function);
  out += "\n\t";
  out += file;
  out += buf;
}

// Symbolises one return address (pc already points into the call instruction).
void symbolise(std::string& out, std::uintptr_t pc) {
  FrameSink sink{&out, pc};
  backtrace_pcinfo(
      btState(), pc,
      [](void* data, std::uintptr_t p, const char* file, int line, const char* function) -> int {
        auto* s = static_cast<FrameSink*>(data);
        if (programFile(file)) {
          appendFrame(*s->out, function, file, line, p);
        }
        s->any = true;
        return 0;
      },
      [](void*, const char*, int) {}, &sink);
}

std::vector<std::uintptr_t> captureHere(int skip) {
  void* buf[128];
  int n = backtrace(buf, 128);
  std::vector<std::uintptr_t> pcs;
  for (int i = skip; i < n; ++i) {
    auto pc = reinterpret_cast<std::uintptr_t>(buf[i]);
    pcs.push_back(i == 0 ? pc : pc - 1);
  }
  return pcs;
}

std::string render(const std::vector<std::uintptr_t>& pcs) {
  std::string out;
  for (auto pc : pcs) symbolise(out, pc);
  return out;
}

// ---- all-thread dumps ----

std::mutex gNamesMu;
std::map<long, std::string> gNames;

constexpr int kMaxFrames = 96;
std::mutex gDumpMu;  // one dump at a time
std::atomic<long> gTarget{0};
void* gFrames[kMaxFrames];
std::atomic<int> gFrameCount{0};
sem_t gDone;
std::once_flag gInstallOnce;

int dumpSignal() { return SIGRTMIN + 7; }

void onDumpSignal(int) {
  int saved = errno;
  long tid = static_cast<long>(syscall(SYS_gettid));
  if (gTarget.load() == tid) {
    gFrameCount.store(backtrace(gFrames, kMaxFrames));
    gTarget.store(0);
    sem_post(&gDone);
  }
  errno = saved;
}

void installHandler() {
  std::call_once(gInstallOnce, [] {
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder now, not inside a signal handler
    sem_init(&gDone, 0, 0);
    struct sigaction sa{};
    sa.sa_handler = onDumpSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(dumpSignal(), &sa, nullptr);
    btState();
  });
}

std::string threadName(long tid) {
  {
    std::lock_guard lk(gNamesMu);
    auto it = gNames.find(tid);
    if (it != gNames.end()) return it->second;
  }
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(f, name);
  return name;
}

std::vector<long> threadIds() {
  std::vector<long> ids;
  DIR* d = opendir("/proc/self/task");
  if (!d) return ids;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    long id = std::strtol(e->d_name, &end, 10);
    if (end != e->d_name && *end == '\0') ids.push_back(id);
  }
  closedir(d);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

std::string currentStackTrace(int skipFrames) {
  installHandler();
  return render(captureHere(1 + skipFrames));
}

void setThreadDumpName(std::string_view name) {
  long tid = static_cast<long>(syscall(SYS_gettid));
  std::lock_guard lk(gNamesMu);
  gNames[tid] = std::string(name);
}

std::string dumpAllThreadStacks(std::chrono::milliseconds perThreadTimeout) {
  installHandler();
  std::lock_guard lk(gDumpMu);
  const long self = static_cast<long>(syscall(SYS_gettid));
  const pid_t pid = getpid();
  std::string out;
  for (long tid : threadIds()) {
    out += "thread " + std::to_string(tid) + " \"" + threadName(tid) + "\":\n";
    if (tid == self) {
      out += render(captureHere(1));
      out += "\n";
      continue;
    }
    while (sem_trywait(&gDone) == 0) {
    }
    gFrameCount.store(0);
    gTarget.store(tid);
    if (syscall(SYS_tgkill, pid, tid, dumpSignal()) != 0) {
      gTarget.store(0);
      out += "(gone)\n\n";
      continue;
    }
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    long long ns = deadline.tv_nsec + static_cast<long long>(perThreadTimeout.count()) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
    int rc;
    while ((rc = sem_timedwait(&gDone, &deadline)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      // The handler may still run later; it only writes when the target still names its thread.
      long expected = tid;
      if (gTarget.compare_exchange_strong(expected, 0)) {
        out += "(no answer)\n\n";
        continue;
      }
      sem_wait(&gDone);
    }
    std::vector<std::uintptr_t> pcs;
    int n = gFrameCount.load();
    for (int i = 0; i < n; ++i) {
      auto pc = reinterpret_cast<std::uintptr_t>(gFrames[i]);
      pcs.push_back(i == 0 ? pc : pc - 1);
    }
    out += render(pcs);
    out += "\n";
  }
  return out;
}

}  // namespace lw
