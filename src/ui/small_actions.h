// Small settings and control actions of the control window: the installation place, effect favourites,
// the start-time and curfew choices, copying the log, the phone remote switch and its status, the
// download status and "Get all new content".
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace lw {

// Outside (house) or indoors (room): stored, saved and explained in the log.
void setPlace(bool indoor);
// Adds the effect id to the favourites, or removes every copy of it.
void toggleFav(const std::string& id);

// The start-time (-1 sunset, 1020 .. 1320) and curfew (0 none, 1260 .. 1380) tables.
const std::vector<std::string>& autoTimeItems();
const std::vector<std::string>& autoCurfewItems();
int autoTimeMinutes(int item);
int autoCurfewMinutes(int item);
// The item a stored value selects: 3 (7 PM) and 0 (no curfew) for values not in the tables.
int autoTimeSel(int minutes);
int autoCurfewSel(int minutes);

// The last 400 log pane lines onto the clipboard (GUI thread).
void copyLog();

// The phone remote: applies the stored switch; links shown on the pages, never logged.
void lanApply();
std::string lanRemoteText();
std::shared_ptr<const std::vector<std::string>> lanLinks();
// The shared download status, or "nothing running".
std::string dlStatusOr();

// Runs the three content syncs one after another (a background task); one check at a time.
void getAllContent();
// Held while a content check runs (the repair's content step takes it too).
std::atomic<bool>& contentCheckBusy();

void resetSmallActionsForTesting();

}  // namespace lw
