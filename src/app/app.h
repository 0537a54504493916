// The application object: one process-wide record filled by start-up, with the one-shot quit signal that
// every long-lived task waits on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/settings_standin.h"
#include "platform/monitor.h"

namespace lw {

inline constexpr const char* kAppTitle = "Lumaweave - Built by Corvana";
inline constexpr const char* kAppVersion = "0.98.340-experimental1";

// Raised once, at shutdown; every waiter sees it from then on.
class QuitSignal {
 public:
  void raise();
  bool raised() const;
  // Waits up to d; true when the signal is raised.
  bool waitFor(std::chrono::nanoseconds d) const;
  void reset();  // tests only

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool raised_ = false;
};

struct App {
  std::string exeDir;
  NativeSettings st;
  std::vector<Monitor> mons;
  QuitSignal quit;
};

App& app();

// The data folder: $LOCALAPPDATA/Lumaweave when that variable is not empty, else $XDG_DATA_HOME/Lumaweave
// (default ~/.local/share/Lumaweave), else the executable's folder; created when missing (0755, a
// failure is ignored). Fixed once per process by fixDataFolder().
const std::string& dataFolder();
void fixDataFolder(const std::string& exeDir);

}  // namespace lw
