#include "base/log_pane_text.h"

#include <algorithm>

namespace lw {

namespace {
bool digits(const std::string& s, std::size_t at, std::size_t n) {
  for (std::size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

int num(const std::string& s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}
}  // namespace

std::pair<std::string, std::string> logViewBody(const std::string& line) {
  if (line.size() > 12 && line[12] == ' ' && line[2] == ':' && line[5] == ':' && line[8] == '.' &&
      digits(line, 0, 2) && digits(line, 3, 2) && digits(line, 6, 2) && digits(line, 9, 3) && num(line, 0, 2) <= 23 &&
      num(line, 3, 2) <= 59 && num(line, 6, 2) <= 59)
    return {line.substr(0, 12), line.substr(13)};
  return {"", line};
}

std::vector<std::string> logViewRepeat::append(std::vector<std::string> lines, const std::string& line) {
  auto [stamp, body] = logViewBody(line);
  if (!lines.empty() && count > 0 && lines.back() == shownLine && body == lastBody) {
    ++count;
    shownLine = firstLine + " [repeated " + std::to_string(count) + " times";
    if (!stamp.empty()) shownLine += "; latest " + stamp;
    shownLine += "]";
    lines.back() = shownLine;
  } else {
    lastBody = std::move(body);
    firstLine = shownLine = line;
    count = 1;
    lines.push_back(line);
  }
  if (lines.size() > kLogPaneMaxLines)
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kLogPaneKeepLines));
  return lines;
}

std::vector<std::string> wrapLogLine(const std::string& line, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 10));
  if (line.size() <= w) return {line};
  std::vector<std::string> out;
  std::string_view rest = line;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t limit = first ? w : w - 2;
    const char* prefix = first ? "" : "  ";
    if (rest.size() <= limit) {
      out.push_back(prefix + std::string(rest));
      break;
    }
    std::size_t cut = limit;
    for (std::size_t p = limit - 1; p >= limit / 2; --p) {
      if (rest[p] == ' ') {
        cut = p;
        break;
      }
      if (p == 0) break;
    }
    out.push_back(prefix + std::string(rest.substr(0, cut)));
    rest.remove_prefix(cut);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);  // a cut at the end leaves no empty piece
    first = false;
  }
  return out;
}

std::pair<std::vector<std::string>, std::vector<int>> wrapLogLines(const std::vector<std::string>& lines, int width) {
  std::pair<std::vector<std::string>, std::vector<int>> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::string& piece : wrapLogLine(lines[i], width)) {
      out.first.push_back(std::move(piece));
      out.second.push_back(static_cast<int>(i));
    }
  }
  return out;
}

int logCharsPerLine(int paneWidth, int charWidth) { return std::max(paneWidth / std::max(charWidth, 1), 20); }

}  // namespace lw
