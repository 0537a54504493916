// The messages a plan build produces. The renderer logs each one once per state (a message that the
// previous build also produced is not logged again) and keeps the latest build's messages as its status.
#pragma once

#include <string>
#include <vector>

#include "base/format.h"
#include "base/log.h"

namespace lw {

struct PlanNotes {
  std::vector<std::string> lines;

  template <class... A>
  void add(std::string_view fmt, const A&... a) {
    lines.push_back(format(fmt, a...));
  }
};

// Adds the message to notes, or logs it at once when there are no notes.
template <class... A>
void noteOrLog(PlanNotes* notes, std::string_view fmt, const A&... a) {
  if (notes) {
    notes->add(fmt, a...);
  } else {
    logf("%s", format(fmt, a...));
  }
}

}  // namespace lw
