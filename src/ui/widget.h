// One element of the control window's flat widget list. Each layout pass builds the list from scratch;
// the painter draws it in order, the hit test searches it from the end, and a click hands the record's id
// (its command number) to the command dispatch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/frame.h"

namespace lw {

using uiKind = std::int64_t;
inline constexpr uiKind kindButton = 0, kindToggle = 1, kindLabel = 2, kindList = 3, kindDrop = 4, kindLog = 5,
                        kindNav = 6, kindPanel = 7, kindStep = 8, kindProgress = 9, kindImage = 10;

// Ids the painter itself knows.
inline constexpr std::int64_t kSceneListID = 101, kOutlineHistoryDropID = 2614, kNotePanelID = 28099;

struct widget {
  uiKind kind = kindButton;
  std::int64_t id = 0;  // command number; several records may share one, across kinds too
  std::int64_t l = 0, t = 0, r = 0, b = 0;
  std::string text;
  std::string sub;
  bool on = false;
  std::int64_t style = 0;
  std::vector<std::string> items;
  std::int64_t sel = 0;  // outside 0 .. len(items) - 1: none
  bool enabled = false;
  bool small = false;
  bool wrap = false;
  std::int64_t state = 0;
  double frac = 0;
  std::shared_ptr<const Frame> img;  // not owned; read only
  std::vector<std::string> fxids;

  // l <= x < r and t <= y < b.
  bool hit(std::int64_t x, std::int64_t y) const { return l <= x && x < r && t <= y && y < b; }
  bool clickable() const;
};

// Templates: an enabled button, a panel, a label.
widget buttonTemplate();
widget panelTemplate();
widget labelTemplate(bool small = false, bool on = false);

// The record a click went to: its kind and id together, because ids repeat across kinds.
struct WidgetRef {
  uiKind kind = -1;
  std::int64_t id = 0;
  bool operator==(const WidgetRef&) const = default;
};

}  // namespace lw
