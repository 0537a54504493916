#include "show/timeline/titles.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"

namespace lw {

const std::unordered_map<char32_t, TitleGlyph>& titleFont() {
  static const auto* font = new std::unordered_map<char32_t, TitleGlyph>{
      {U'A', {"###", "#.#", "#.#", "###", "#.#", "#.#", "#.#"}},
      {U'B', {"##.", "#.#", "#.#", "##.", "#.#", "#.#", "##."}},
      {U'C', {".##", "#..", "#..", "#..", "#..", "#..", ".##"}},
      {U'D', {"##.", "#.#", "#.#", "#.#", "#.#", "#.#", "##."}},
      {U'E', {"###", "#..", "#..", "##.", "#..", "#..", "###"}},
      {U'F', {"###", "#..", "#..", "##.", "#..", "#..", "#.."}},
      {U'G', {".##", "#..", "#..", "#.#", "#.#", "#.#", ".##"}},
      {U'H', {"#.#", "#.#", "#.#", "###", "#.#", "#.#", "#.#"}},
      {U'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {U'J', {"..#", "..#", "..#", "..#", "..#", "#.#", ".#."}},
      {U'K', {"#.#", "#.#", "#.#", "##.", "#.#", "#.#", "#.#"}},
      {U'L', {"#..", "#..", "#..", "#..", "#..", "#..", "###"}},
      {U'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {U'N', {"#..#", "#..#", "##.#", "#.##", "#..#", "#..#", "#..#"}},
      {U'O', {".#.", "#.#", "#.#", "#.#", "#.#", "#.#", ".#."}},
      {U'P', {"##.", "#.#", "#.#", "##.", "#..", "#..", "#.."}},
      {U'Q', {".#.", "#.#", "#.#", "#.#", "#.#", ".##", "..#"}},
      {U'R', {"##.", "#.#", "#.#", "##.", "#.#", "#.#", "#.#"}},
      {U'S', {".##", "#..", "#..", ".#.", "..#", "..#", "##."}},
      {U'T', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", ".#."}},
      {U'U', {"#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "###"}},
      {U'V', {"#.#", "#.#", "#.#", "#.#", "#.#", "#.#", ".#."}},
      {U'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
      {U'X', {"#.#", "#.#", "#.#", ".#.", "#.#", "#.#", "#.#"}},
      {U'Y', {"#.#", "#.#", "#.#", ".#.", ".#.", ".#.", ".#."}},
      {U'Z', {"###", "..#", "..#", ".#.", "#..", "#..", "###"}},
      {U'0', {".#.", "#.#", "#.#", "#.#", "#.#", "#.#", ".#."}},
      {U'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {U'2', {".#.", "#.#", "..#", "..#", ".#.", "#..", "###"}},
      {U'3', {"##.", "..#", "..#", ".#.", "..#", "..#", "##."}},
      {U'4', {"#.#", "#.#", "#.#", "###", "..#", "..#", "..#"}},
      {U'5', {"###", "#..", "#..", "##.", "..#", "..#", "##."}},
      {U'6', {".##", "#..", "#..", "###", "#.#", "#.#", "###"}},
      {U'7', {"###", "..#", "..#", ".#.", ".#.", ".#.", ".#."}},
      {U'8', {".#.", "#.#", "#.#", ".#.", "#.#", "#.#", ".#."}},
      {U'9', {"###", "#.#", "#.#", "###", "..#", "..#", "##."}},
      {U' ', {"...", "...", "...", "...", "...", "...", "..."}},
      {U'!', {"#", "#", "#", "#", "#", ".", "#"}},
      {U'?', {"##.", "..#", "..#", ".#.", ".#.", "...", ".#."}},
      {U'.', {".", ".", ".", ".", ".", ".", "#"}},
      {U',', {".", ".", ".", ".", ".", "#", "#"}},
      {U'\'', {"#", "#", ".", ".", ".", ".", "."}},
      {U'&', {".#..", "#.#.", "#.#.", ".#..", "#.#.#", "#..#.", ".##.#"}},
      {U':', {".", "#", ".", ".", ".", "#", "."}},
      {U'-', {"...", "...", "...", "###", "...", "...", "..."}},
      {U'+', {"...", ".#.", ".#.", "###", ".#.", ".#.", "..."}},
  };
  return *font;
}

namespace {

const TitleGlyph* glyphOf(char c) {
  const auto& font = titleFont();
  const auto it = font.find(static_cast<char32_t>(static_cast<unsigned char>(c)));
  return it == font.end() ? nullptr : &it->second;
}

std::int64_t glyphWidth(const TitleGlyph& g) {
  std::size_t w = 0;
  for (std::string_view row : g) w = std::max(w, row.size());
  return static_cast<std::int64_t>(w);
}

}  // namespace

std::string titleClean(std::string_view text) {
  // Every glyph is ASCII, so the bytes of other code points (all 0x80 and above) are dropped one by one.
  std::string out;
  bool bar = false;
  for (char ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch == '|') {
      if (!bar && !out.empty()) {
        out.push_back('|');
        bar = true;
      }
      continue;
    }
    if (glyphOf(ch) != nullptr && out.size() < 42) out.push_back(ch);
  }
  return out;
}

std::int64_t titleMeasure(std::string_view text, std::int64_t cell) {
  std::int64_t w = 0;
  bool any = false;
  for (char ch : text) {
    if (const TitleGlyph* g = glyphOf(ch)) {
      w += (glyphWidth(*g) + 1) * cell;
      any = true;
    }
  }
  return any ? w - cell : 0;
}

double titleProgress(std::string_view anim, double t) {
  double len = 0;
  if (anim == "fade") len = 1.2;
  else if (anim == "rise") len = 0.9;
  else return 1;
  if (t <= 0) return 0;
  if (t >= len) return 1;
  return t / len;
}

std::int64_t titleShown(std::string_view anim, std::int64_t n, double t) {
  if (anim != "type") return n;
  const std::int64_t m = truncToI64(t * 14);
  if (n < m) return n;
  if (m < 0) return 0;
  return m;
}

RGB8 titleColorRGB(std::string_view name) {
  if (name == "amber") return {255, 176, 66};
  if (name == "green") return {120, 255, 150};
  if (name == "red") return {255, 92, 80};
  if (name == "blue") return {120, 170, 255};
  if (name == "violet") return {205, 140, 255};
  return {255, 240, 214};
}

std::int64_t titleCell(std::int64_t frameH) { return std::clamp<std::int64_t>(frameH / 240, 3, 12); }

void titleBlock(Frame& f, std::int64_t left, std::int64_t top, std::int64_t size, RGB8 c, double alpha) {
  if (!(alpha > 0)) return;
  alpha = std::min(alpha, 1.0);
  const std::int64_t x0 = std::max<std::int64_t>(left, 0), x1 = std::min(left + size, f.W);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0), y1 = std::min(top + size, f.H);
  const double col[3] = {static_cast<double>(c.b), static_cast<double>(c.g), static_cast<double>(c.r)};
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) {
      const auto off = static_cast<std::size_t>(4 * (y * f.W + x));
      if (off + 2 >= f.Pix.size()) return;
      for (std::size_t k = 0; k < 3; ++k) {
        const double v = f.Pix[off + k] * (1 - alpha) + col[k] * alpha;
        f.Pix[off + k] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(truncToI64(v), 0, 255));
      }
    }
  }
}

void titleLine(Frame& f, std::string_view chars, std::int64_t cell, std::int64_t top, std::string_view color,
               double alpha) {
  const RGB8 c = titleColorRGB(color);
  std::int64_t left = (f.W - titleMeasure(chars, cell)) / 2;
  const std::int64_t half = cell / 2;
  for (char ch : chars) {
    const TitleGlyph* g = glyphOf(ch);
    if (g == nullptr) continue;
    for (std::int64_t j = 0; j < 7; ++j) {
      const std::string_view row = (*g)[static_cast<std::size_t>(j)];
      for (std::size_t k = 0; k < row.size(); ++k) {
        if (row[k] != '#') continue;
        const std::int64_t x = left + static_cast<std::int64_t>(k) * cell, y = top + j * cell;
        titleBlock(f, x + half + 1, y + half + 1, cell, RGB8{}, 0.55 * alpha);
        titleBlock(f, x, y, cell, c, alpha);
      }
    }
    left += (glyphWidth(*g) + 1) * cell;
  }
}

void titleOverlay(Frame& f, std::string_view title, std::string_view anim, std::string_view pos,
                  std::string_view color, double t) {
  if (f.Pix.empty() || title.empty()) return;
  const std::string clean = titleClean(title);
  if (clean.empty()) return;
  const std::int64_t cell = titleCell(f.H);
  const std::int64_t d = titleShown(anim, static_cast<std::int64_t>(clean.size()), t);
  if (d <= 0) return;
  const double progress = titleProgress(anim, t);
  const double alpha = anim == "type" ? 1 : progress;
  std::int64_t top = pos == "low" ? f.H * 76 / 100 : pos == "mid" ? f.H * 45 / 100 : f.H * 18 / 100;
  if (anim == "rise") top += truncToI64((1 - progress) * static_cast<double>(f.H) * 0.125);
  std::int64_t used = 0;
  std::size_t from = 0;
  for (std::int64_t i = 0; from <= clean.size(); ++i) {
    const std::size_t bar = std::min(clean.find('|', from), clean.size());
    const std::string_view line = std::string_view(clean).substr(from, bar - from);
    const std::int64_t len = static_cast<std::int64_t>(line.size());
    const std::int64_t draw = std::min(d - used, len);
    if (draw > 0) titleLine(f, line.substr(0, static_cast<std::size_t>(draw)), cell, top + i * cell * 8, color, alpha);
    used += len + 1;
    from = bar + 1;
  }
}

void sceneTitleOverlay(Frame& f, const Scene& sc, double t) {
  titleOverlay(f, sc.title, sc.title_anim, sc.title_pos, sc.title_color, t);
}

}  // namespace lw
