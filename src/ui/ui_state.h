// The control window's process-wide page state: the current page, the scroll position and the page that
// scroll belongs to, and the ordered navigation page names (a page's index is its position).
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace lw {

struct UiState {
  std::atomic<int> page{0};
  std::atomic<int> scroll{0};
  std::atomic<int> scrollPage{-1};
};

UiState& uiState();

// The built-in pages in index order; feature pages registered later append after them.
const std::vector<std::string>& navPageNames();

// Opens the graphics catalogue browser. Stand-in until the browser exists: opens nothing.
void openGraphicsCatalog();

}  // namespace lw
