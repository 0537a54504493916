// Log lines as the log pane received them, without their time stamps.
#pragma once

#include <string>
#include <vector>

namespace lw::testing {

// Takes every waiting log-pane line, oldest first, with the "hh:mm:ss.mmm " stamp removed.
std::vector<std::string> drainLogMessages();

}  // namespace lw::testing
