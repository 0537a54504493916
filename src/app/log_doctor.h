// The log doctor: the recent, redacted log read by the chosen AI provider, answered in plain words. The
// log pane's text helpers (folding repeated lines, wrapping to the pane's width) live in base/log_pane_text.h.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/log_pane_text.h"  // the log pane's text helpers

namespace lw {

class AIRouting;

inline constexpr std::size_t kLogTailBytes = 14'000;

// The last 14,000 bytes of the log (or of its ".prev" copy when the log is missing or empty), starting at
// a line, trimmed.
std::string logTail(const std::filesystem::path& dataDir);

// Asks the AI and logs its answer; inform(title, text) shows the whole answer.
void logDoctor(const std::filesystem::path& dataDir, AIRouting& ai,
               const std::function<void(const std::string&, const std::string&)>& inform);

}  // namespace lw
