#include "testing/log_lines.h"

#include <algorithm>

#include "base/log.h"

namespace lw::testing {

std::vector<std::string> takeLogLines() {
  std::vector<std::string> out = drainLogPane();
  for (std::string& l : out) l = l.size() > 13 ? l.substr(13) : std::string();  // "hh:mm:ss.mmm "
  return out;
}

bool logged(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

}  // namespace lw::testing
