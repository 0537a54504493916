#include "platform/ui_watchdog.h"

#include <memory>

#include "base/log.h"
#include "platform/stack_trace.h"

namespace lw {

std::atomic<std::int64_t> uiLastActivity{0};
std::atomic<std::int64_t> automationLastTick{0};

namespace {
std::atomic<std::shared_ptr<const std::string>> gLastNote{std::make_shared<const std::string>()};
constexpr std::int64_t kSecond = 1000000000;
}  // namespace

std::int64_t wallNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void uiNote(std::string_view text) {
  gLastNote.store(std::make_shared<const std::string>(text));
  uiLastActivity.store(wallNowNs());
}

std::string uiLastNote() { return *gLastNote.load(); }

void uiStampActivity() { uiLastActivity.store(wallNowNs()); }

void automationStampTick() { automationLastTick.store(wallNowNs()); }

namespace {
// Digits of v / 10^prec with the fraction's trailing zeros dropped.
std::string fixedTrim(std::uint64_t v, int prec) {
  std::uint64_t scale = 1;
  for (int i = 0; i < prec; ++i) scale *= 10;
  std::string out = std::to_string(v / scale);
  std::uint64_t frac = v % scale;
  if (frac) {
    std::string f = std::to_string(frac);
    f.insert(0, static_cast<std::size_t>(prec) - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}
}  // namespace

std::string formatElapsed(std::int64_t ns) {
  if (ns == 0) return "0s";
  std::string sign;
  std::uint64_t u;
  if (ns < 0) {
    sign = "-";
    u = static_cast<std::uint64_t>(-(ns + 1)) + 1;
  } else {
    u = static_cast<std::uint64_t>(ns);
  }
  if (u < 1000) return sign + std::to_string(u) + "ns";
  if (u < 1000000) return sign + fixedTrim(u, 3) + "\xC2\xB5s";
  if (u < static_cast<std::uint64_t>(kSecond)) return sign + fixedTrim(u, 6) + "ms";
  std::string out = fixedTrim(u % (60ULL * kSecond), 9) + "s";
  std::uint64_t mins = u / (60ULL * kSecond);
  if (mins > 0) {
    out = std::to_string(mins % 60) + "m" + out;
    if (mins >= 60) out = std::to_string(mins / 60) + "h" + out;
  }
  return sign + out;
}

UiWatchdog::UiWatchdog(WatchdogHooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.nowNs) hooks_.nowNs = wallNowNs;
  if (!hooks_.dumpStacks) hooks_.dumpStacks = [] { return dumpAllThreadStacks(); };
}

bool UiWatchdog::check() {
  const std::int64_t last = uiLastActivity.load();
  if (last == 0) return false;
  const std::int64_t now = hooks_.nowNs();
  const std::int64_t age = now - last;
  if (reported_ || age <= 10 * kSecond) {
    reported_ = reported_ && age >= 5 * kSecond;
    return false;
  }
  const std::int64_t tick = automationLastTick.load();
  const std::string tickText = tick > 0 ? formatElapsed(now - tick) + " ago" : "never";
  logf("WATCHDOG: the window has been unresponsive for %.0f s. Last UI activity: %s. Last Automation tick: %s. "
       "The stack dump of all tasks follows.",
       static_cast<double>(age) / 1e9, uiLastNote(), tickText);
  logWatchdogDump(hooks_.dumpStacks());
  logf("WATCHDOG: dump ends. After restarting, Send logs now includes this frozen run.");
  reported_ = true;
  return true;
}

void UiWatchdog::run() {
  while (hooks_.sleep(std::chrono::seconds(5))) check();
}

void logWatchdogDump(std::string_view dump) {
  constexpr std::size_t kCap = 2097152, kPiece = 60000;
  if (dump.size() > kCap) dump = dump.substr(0, kCap);
  for (std::size_t off = 0; off < dump.size(); off += kPiece) {
    logf("WATCHDOG-DUMP %s", dump.substr(off, kPiece));
  }
}

}  // namespace lw
