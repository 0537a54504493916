// Text of the control window's log pane: runs of identical messages fold into one line with a repeat
// count, and long lines are wrapped to the pane's width in characters. UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lw {

inline constexpr std::size_t kLogPaneMaxLines = 1500, kLogPaneKeepLines = 1000;

// (time stamp "hh:mm:ss.mmm", body) of a log line; (empty, whole line) when it has no valid stamp.
std::pair<std::string, std::string> logViewBody(std::string_view line);

// Folding state of one pane.
struct logViewRepeat {
  std::string lastBody, firstLine, shownLine;
  int count = 0;
  // Adds a line to the pane's list, folding it into the last line when its body repeats; keeps the list
  // at most kLogPaneMaxLines long (dropping to the newest kLogPaneKeepLines).
  void append(std::vector<std::string>& pane, std::string line);
};

// Pieces of at most width bytes (width raised to 10); later pieces start with two spaces.
std::vector<std::string> wrapLogLine(std::string_view line, int width);
struct WrappedLog {
  std::vector<std::string> pieces;
  std::vector<int> src;  // index of each piece's line
};
WrappedLog wrapLogLines(const std::vector<std::string>& lines, int width);
// Pane width / character width (the latter at least 1), at least 20.
int logCharsPerLine(int paneWidth, int charWidth);

}  // namespace lw
