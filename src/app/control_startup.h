// What the control window prepares while it is built: the chosen project and display, two switches from
// the settings, the one-time GPU preference, the long-lived content jobs with the cancel handle the
// window's destruction uses, the shortcut sync, and the camera list with the remembered camera.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/monitor.h"

namespace lw {

class App;

// Subsystems the start-up duties start; an empty slot is a feature that is not in this build.
struct StartupServices {
  std::function<void(bool want)> gpuSetWant;
  std::function<void()> gpuBench;       // runs on a background task
  std::function<void()> syncShortcuts;  // runs on a background task
  // Installs the content-pack feed's question for a pack over its automatic-download limit.
  std::function<void(std::function<bool(const std::string& pack, long long bytes)> ask)> setPackFeedAsk;
};

// The display the show goes to: the one named monitor, else the first non-primary one while none is
// named, else the first.
int pickMonSel(const std::vector<Monitor>& mons, const std::string& monitor);

// The content-pack feed's question: download a pack larger than the automatic limit now?
bool packFeedAsk(const std::string& pack, long long bytes);
inline constexpr long long kPackAutoLimitBytes = 64LL << 20;
inline constexpr const char* kPackDownloadSite = "https://lumaweave.app/packs";

// Starts the content jobs (seasonal media, beat loops, the pack feed now and every 6 hours) under one
// cancel handle stored in a.contentCancel; a.contentWG counts the running jobs.
void startContentJobs(App& a, const std::filesystem::path& contentDir, Clock& clock = realClock());

// The start-up duties, in order, on the GUI thread before the window's timer starts.
void controlStartupDuties(App& a, Clock& clock = realClock());

}  // namespace lw
