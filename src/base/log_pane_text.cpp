#include "base/log_pane_text.h"

#include "base/format.h"

namespace lw {

namespace {
bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
int num(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}
}  // namespace

std::pair<std::string, std::string> logViewBody(std::string_view line) {
  if (line.size() > 12 && line[12] == ' ') {
    std::string_view st = line.substr(0, 12);
    if (st[2] == ':' && st[5] == ':' && st[8] == '.' && digits(st.substr(0, 2)) && digits(st.substr(3, 2)) &&
        digits(st.substr(6, 2)) && digits(st.substr(9, 3)) && num(st.substr(0, 2)) <= 23 &&
        num(st.substr(3, 2)) <= 59 && num(st.substr(6, 2)) <= 59)
      return {std::string(st), std::string(line.substr(13))};
  }
  return {std::string(), std::string(line)};
}

void logViewRepeat::append(std::vector<std::string>& pane, std::string line) {
  auto [stamp, body] = logViewBody(line);
  if (!pane.empty() && count > 0 && pane.back() == shownLine && body == lastBody) {
    ++count;
    shownLine = firstLine + format(" [repeated %d times", count);
    if (!stamp.empty()) shownLine += "; latest " + stamp;
    shownLine += "]";
    pane.back() = shownLine;
  } else {
    lastBody = std::move(body);
    firstLine = line;
    shownLine = line;
    count = 1;
    pane.push_back(std::move(line));
  }
  if (pane.size() > kLogPaneMaxLines) pane.erase(pane.begin(), pane.end() - kLogPaneKeepLines);
}

std::vector<std::string> wrapLogLine(std::string_view line, int width) {
  if (width < 10) width = 10;
  const std::size_t w = static_cast<std::size_t>(width);
  if (line.size() <= w) return {std::string(line)};
  std::vector<std::string> out;
  std::string_view rest = line;
  bool first = true;
  while (true) {
    const std::size_t limit = first ? w : w - 2;
    if (rest.size() <= limit) {
      out.push_back((first ? "" : "  ") + std::string(rest));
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
    out.push_back((first ? "" : "  ") + std::string(rest.substr(0, cut)));
    rest = rest.substr(cut);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    first = false;
    if (rest.empty()) break;
  }
  return out;
}

WrappedLog wrapLogLines(const std::vector<std::string>& lines, int width) {
  WrappedLog out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::string& p : wrapLogLine(lines[i], width)) {
      out.pieces.push_back(std::move(p));
      out.src.push_back(static_cast<int>(i));
    }
  }
  return out;
}

int logCharsPerLine(int paneWidth, int charWidth) {
  if (charWidth < 1) charWidth = 1;
  const int n = paneWidth / charWidth;
  return n > 20 ? n : 20;
}

}  // namespace lw
