// The one logging call. logf formats "hh:mm:ss.mmm " + the message, writes it with CR LF to the log
// file in the data folder, and offers it to the log pane's queue without waiting.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/format.h"

namespace lw {

void openLog(const std::string& folder);
void logfv(std::string_view fmt, std::span<const FmtArg> args);

template <class... A>
void logf(std::string_view fmt, const A&... a) {
  if constexpr (sizeof...(A) == 0) {
    logfv(fmt, {});
  } else {
    const FmtArg list[] = {FmtArg(a)...};
    logfv(fmt, list);
  }
}

}  // namespace lw
