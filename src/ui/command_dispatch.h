// The command dispatch of the control window: a click's id goes through the repair guard, the page
// command functions in their fixed chain order (the first that claims the id wins), the few ids no page
// may claim, the render lock, and finally the table of single commands. GUI thread.
#pragma once

#include <functional>
#include <string>

namespace lw {

// A page's command function: true when it owned (and handled) the id.
using PageCommandFn = std::function<bool(long long id)>;

// Fills chain position 1..70 (positions 1-4 run before the reserved ids, 5-23 before the render lock).
void registerPageCommand(int position, PageCommandFn fn);
// A single command of the switch. An empty fn logs "<feature>: not available in this build yet.".
void registerCommand(long long id, std::string feature, std::function<void()> fn = {});

// While the repair runs every command is refused with this one line; true when it refused.
bool repairRefuses();
inline constexpr const char* kRepairWaitMsg = "Update & fix: wait for the repair to finish before another command.";

void onCommand(long long id);

void resetCommandsForTesting();

}  // namespace lw
