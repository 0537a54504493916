// Text of the control window's log pane: runs of identical messages fold into one line with a repeat
// count, and long lines are wrapped to the pane's width in characters. UI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lw {

inline constexpr std::size_t kLogPaneMaxLines = 1500;
inline constexpr std::size_t kLogPaneKeepLines = 1000;

// (time stamp "hh:mm:ss.mmm", body) of a log line; (empty, whole line) when it has no valid stamp.
std::pair<std::string, std::string> logViewBody(const std::string& line);

// The folding state of one log pane (GUI thread only).
struct logViewRepeat {
  std::string lastBody;
  std::string firstLine;
  std::string shownLine;
  int count = 0;

  // The pane's lines with the line added, folded into the last one when its body repeats; at most
  // kLogPaneMaxLines long (dropping to the newest kLogPaneKeepLines).
  std::vector<std::string> append(std::vector<std::string> lines, const std::string& line);
};

// Pieces of at most width bytes (width raised to 10); later pieces start with two spaces.
std::vector<std::string> wrapLogLine(const std::string& line, int width);
// Every line's pieces in order, and for each piece the index of its line.
std::pair<std::vector<std::string>, std::vector<int>> wrapLogLines(const std::vector<std::string>& lines, int width);
// Pane width / character width (the latter at least 1), at least 20.
int logCharsPerLine(int paneWidth, int charWidth);

}  // namespace lw
