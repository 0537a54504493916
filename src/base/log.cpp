// Placeholder until the log lands: lines go to standard error.
#include "base/log.h"

#include <cstdio>

namespace lw {

void openLog(const std::string&) {}

void logfv(std::string_view fmt, std::span<const FmtArg> args) {
  std::string line = formatv(fmt, args);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace lw
