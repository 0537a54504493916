// The GUI run: start-up in its fixed order, the message loop, shutdown ending with "closed".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct GuiHooks {
  // Called with a step name ("log open", "control window built", "loop") as start-up passes it; tests
  // inject failures or actions here.
  std::function<void(std::string_view step)> atStep;
};

// Runs the GUI on the calling thread; returns when the program should end. The exit action (deleting
// the persisted token files this process wrote) runs last on every path.
int runGui(const std::vector<std::string>& args, const GuiHooks& hooks = {});

// The window-less modes, then the GUI. args are the command-line arguments after the program's name.
int runProgram(const std::vector<std::string>& args, const GuiHooks& hooks = {});

// The effect quality's name for a setting value (clamped to 0..2).
std::string effectQualityName(int q);

}  // namespace lw
