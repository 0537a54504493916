// The log lines written since the last call, without their time stamps (drained from the log pane queue).
#pragma once

#include <string>
#include <vector>

namespace lw::testing {

std::vector<std::string> takeLogLines();
// True when any line taken so far by this call's drain equals text.
bool logged(const std::vector<std::string>& lines, const std::string& text);

}  // namespace lw::testing
