// The program's update check and the optional components' update loop.
#pragma once

#include <string>

#include "base/error.h"
#include "base/task.h"

namespace lw {

// A runtime component download whose server cannot resume (no Range requests).
extern const Error errRuntimeNoRange;

// An update offer (the banner shows its version).
struct manifest {
  std::string Version;
};

// Stand-ins until the update service client exists: the check asks nothing (no network), and the loop
// only waits for quit.
void autoUpdateCheck();
void componentUpdateLoop(Signal& quit);

}  // namespace lw
