// Two small services around the log: the log doctor (the recent, redacted log read by the chosen AI
// provider, answered in plain words) and the text helpers of the control window's log pane (folding
// repeated lines, wrapping to the pane's width).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lw {

class AIRouting;

inline constexpr std::size_t kLogTailBytes = 14'000;
inline constexpr std::size_t kLogPaneMaxLines = 1500;
inline constexpr std::size_t kLogPaneKeepLines = 1000;

// The last 14,000 bytes of the log (or of its ".prev" copy when the log is missing or empty), starting at
// a line, trimmed.
std::string logTail(const std::filesystem::path& dataDir);

// Asks the AI and logs its answer; inform(title, text) shows the whole answer.
void logDoctor(const std::filesystem::path& dataDir, AIRouting& ai,
               const std::function<void(const std::string&, const std::string&)>& inform);

// (time stamp, body) of a log line; an empty stamp when the line does not begin with one.
std::pair<std::string, std::string> logViewBody(const std::string& line);

// The folding state of one log pane (GUI thread only).
struct logViewRepeat {
  std::string lastBody;
  std::string firstLine;
  std::string shownLine;
  int count = 0;

  std::vector<std::string> append(std::vector<std::string> lines, const std::string& line);
};

std::vector<std::string> wrapLogLine(const std::string& line, int width);
std::pair<std::vector<std::string>, std::vector<int>> wrapLogLines(const std::vector<std::string>& lines, int width);
int logCharsPerLine(int paneWidth, int charWidth);

}  // namespace lw
