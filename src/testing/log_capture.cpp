#include "testing/log_capture.h"

#include "base/log.h"

namespace lw::testing {

std::vector<std::string> drainLogMessages() {
  std::vector<std::string> out;
  for (std::string& line : drainLogPane()) {
    const std::size_t sp = line.find(' ');
    out.push_back(sp == std::string::npos ? line : line.substr(sp + 1));
  }
  return out;
}

}  // namespace lw::testing
