#include "calibration/last_good.h"

#include <chrono>
#include <system_error>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/format.h"
#include "base/log.h"
#include "calibration/side_files.h"

namespace lw {

namespace fs = std::filesystem;

bool earnsLastGood(std::string_view verdict, bool keptBad, bool keptRough) {
  return verdict == "promoted" && !keptBad && !keptRough;
}

CalibHoldout calibHoldout(const calibFileV2* f) {
  if (f && f->HoldN > 0 && f->HoldRMS > 0) return {true, f->HoldRMS};
  return {};
}

bool decideLastGood(bool carried, bool liveFlagged, bool sameBytes, double liveHold, double lastGoodHold,
                    bool liveHoldKnown, bool lastGoodHoldKnown) {
  if (carried || sameBytes) return false;
  if (liveFlagged) return true;
  return liveHoldKnown && lastGoodHoldKnown && liveHold > 1.05 * lastGoodHold;
}

void writeLastGood(const fs::path& projectPath, std::string_view calibBytes) {
  if (Status st = writeFileAtomic(lastGoodPath(projectPath), calibBytes); !st) {
    logf("NOTE: could not update the last-good calibration copy (%v) - the launch fallback keeps the older one.",
         st.error());
  }
}

void removeLastGood(const fs::path& projectPath) {
  std::error_code ec;
  fs::remove(lastGoodStatePath(projectPath), ec);
  ec.clear();
  fs::remove(lastGoodPath(projectPath), ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    logf("NOTE: could not remove the last-good calibration copy (%v).", Error(ec.message()));
  }
}

std::string calibDateText(std::int64_t unixSeconds) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const LocalTime t = civilTime(std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds)), false);
  const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  return format("%s %d %d:%02d%s", months[(t.month - 1) % 12], t.day, h12, t.minute, t.hour < 12 ? "am" : "pm");
}

}  // namespace lw
