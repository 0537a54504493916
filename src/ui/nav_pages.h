// The page the control window boots on, as the start-up test hooks set it (the page index, the scroll
// position and the page that scroll belongs to), and the ordered navigation page names.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace lw {

struct StartPageState {
  std::atomic<int> page{0};
  std::atomic<int> scroll{0};
  std::atomic<int> scrollPage{-1};
};

StartPageState& startPageState();

// The built-in pages in index order; feature pages registered later append after them.
const std::vector<std::string>& navPageNames();

// Opens the graphics catalogue browser. Stand-in until the browser exists: opens nothing.
void openGraphicsCatalog();

}  // namespace lw
