// The standard button column at the foot of the effect-family pages: its captions, its layout, and the
// rule by which a projector test moves the projector window to a newly selected display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/monitor.h"

namespace lw {

// Command ids of one page's bar; 0 means the page has no such button.
struct fxStdBar {
  std::int64_t TestID = 0, PreviewID = 0, PrevID = 0, NextID = 0, StopID = 0, AddID = 0;
  bool StopPausesScene = false;  // Stop also pauses and blacks out a scene showing the page's effects

  std::string label(std::int64_t id, const struct fxStdBarView& view) const;
};

struct fxStdBarView {
  std::function<bool(std::int64_t id)> enabled;        // absent: enabled
  std::function<std::string(std::int64_t id)> caption;  // absent or empty answer: the standard caption
};

// Adds one push button per present id (test, preview, previous, next, stop, add) through add, inset by
// inset pixels on both sides, and returns the top edge below the last one.
using fxStdBarAddButton = std::function<void(std::int64_t id, const std::string& caption, int left, int top,
                                             int right, int bottom, bool enabled)>;
int fxStdBarLayout(const fxStdBarAddButton& add, const fxStdBar& bar, const fxStdBarView& view, int left,
                   int width, int top, int buttonH, int gap, int inset);

// Whether the projector window must reopen on the selected display, or why it cannot.
std::pair<bool, std::string> projRebindDecision(const Monitor& selected, bool haveSelected,
                                                const std::string& projMonID, int projX, int projY, int projW,
                                                int projH);

}  // namespace lw
