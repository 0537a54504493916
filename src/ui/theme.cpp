#include "ui/theme.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "base/log.h"

namespace lw {

namespace {
constexpr Theme kMidnight{{14, 17, 24},    {23, 27, 38},    {33, 38, 54},   {46, 54, 76},   {238, 241, 250},
                          {148, 156, 180}, {124, 92, 255},  {152, 126, 255}, {44, 50, 70},  {58, 66, 92}};
constexpr Theme kPaper{{242, 244, 249}, {255, 255, 255}, {245, 247, 252}, {202, 207, 222}, {20, 23, 32},
                       {92, 98, 118},   {92, 62, 224},   {118, 88, 240},  {228, 231, 241}, {212, 216, 232}};
constexpr Theme kNeon{{4, 6, 11},      {11, 14, 23},  {18, 22, 36},  {54, 215, 186}, {240, 255, 250},
                      {130, 224, 204}, {0, 255, 190}, {90, 255, 215}, {16, 28, 34},  {24, 46, 52}};

Theme gTheme = kMidnight;
double gScale = 1.0;
UiFonts gFonts;
std::map<std::pair<int, int>, UiFont> gFontCache;

// Text handed to the layout ends at a NUL: it cannot be shown and would end the text for the platform anyway.
std::string_view cutAtNul(std::string_view s) {
  auto p = s.find('\0');
  return p == std::string_view::npos ? s : s.substr(0, p);
}

// One line as it is measured and drawn: line breaks shown as spaces.
std::string oneLine(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return out;
}

// A small scratch canvas for measuring outside a paint.
Canvas& scratch() {
  static std::uint8_t px[4 * 4];
  static Canvas c(px, 2, 2);
  return c;
}
}  // namespace

FontSpec fontSpec(const UiFont& f) {
  FontSpec s;
  s.pixelSize = f.px;
  s.bold = f.weight >= 600;
  return s;
}

const Theme& theme() { return gTheme; }

void applySkin(int skin) { gTheme = skin == 1 ? kPaper : skin == 2 ? kNeon : kMidnight; }

double uiScale() { return gScale; }
void setUiScale(double s) { gScale = s; }
const UiFonts& uiFonts() { return gFonts; }

int sc(int n) { return static_cast<int>(n * gScale + 0.5); }

void uiInit(int screenDpi) {
  if (screenDpi > 95) gScale = screenDpi / 96.0;
  uiFontBoost(1.0);
}

void uiFontBoost(double factor) {
  auto mk = [&](int size, int weight) { return UiFont{std::round(sc(size) * factor), weight}; };
  gFonts.fontBody = mk(15, 400);
  gFonts.fontSmall = mk(13, 400);
  gFonts.fontBold = mk(15, 600);
  gFonts.fontTitle = mk(20, 700);
}

void uiRescale(int dpi, bool bigText) {
  if (dpi < 96) return;
  const double x = dpi / 96.0;
  if (x < 0.75 || x > 4) return;
  if (std::fabs(x - gScale) < 0.01) return;
  gScale = x;
  uiFontBoost(bigText ? 1.2 : 1.0);
  logf("Display scale for this screen: %d%% - layout adjusted.", static_cast<int>(std::lround(x * 100)));
}

UiFont fitFont(int size, int weight) {
  auto it = gFontCache.find({size, weight});
  if (it != gFontCache.end()) return it->second;
  UiFont f{static_cast<double>(sc(size)), weight};
  gFontCache.emplace(std::make_pair(size, weight), f);
  return f;
}

int textW(Canvas& c, std::string_view s, const UiFont& f) {
  s = cutAtNul(s);
  if (s.empty()) return 0;
  return c.measureText(oneLine(s), fontSpec(f)).width;
}

int textH(std::string_view s, const UiFont& f, int width) {
  s = cutAtNul(s);
  if (s.empty() || width <= 0) return 0;
  return scratch().measureWrapped(s, fontSpec(f), width);
}

int textLineH(Canvas& c, const UiFont& f) {
  int h = c.measureText("Ag", fontSpec(f)).height;
  return h > 0 ? h : sc(16);
}

int wrapCountPure(std::string_view s, int width, int spaceW, const std::function<int(std::string_view)>& measure) {
  if (s.empty()) return 0;
  if (width < 1) return 1;
  auto isSpace = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; };
  int lines = 1, cur = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !isSpace(s[j])) ++j;
    if (j == i) break;
    const int w = measure(s.substr(i, j - i));
    i = j;
    if (w > width) {
      lines += w / width + (cur > 0 ? 1 : 0);
      cur = w % width;
    } else if (cur > 0 && cur + spaceW + w > width) {
      ++lines;
      cur = w;
    } else if (cur > 0) {
      cur += spaceW + w;
    } else {
      cur = w;
    }
  }
  return lines;
}

void text(Canvas& c, std::string_view s, int l, int t, int r, int b, const UiFont& f, Rgb colour, unsigned flags) {
  s = cutAtNul(s);
  if (s.empty()) return;
  Canvas::TextBox box;
  box.wrap = (flags & dt::SingleLine) == 0 && (flags & dt::WordBreak) != 0;
  box.ellipsis = (flags & dt::EndEllipsis) != 0;
  box.vcenter = (flags & dt::SingleLine) != 0 && (flags & dt::VCenter) != 0;
  box.align = (flags & dt::Center) ? TextAlign::Center : TextAlign::Left;
  if (flags & dt::SingleLine)
    c.drawTextBox(l, t, r - l, b - t, oneLine(s), fontSpec(f), colour, box);
  else
    c.drawTextBox(l, t, r - l, b - t, s, fontSpec(f), colour, box);
}

void textFit(Canvas& c, std::string_view s, int l, int t, int r, int b, Rgb colour, bool centre,
             const std::vector<UiFont>& fonts) {
  if (fonts.empty()) return;
  const UiFont* use = &fonts.back();
  bool fits = false;
  for (const UiFont& f : fonts) {
    if (textW(c, s, f) <= r - l) {
      use = &f;
      fits = true;
      break;
    }
  }
  unsigned flags = dt::SingleLine | dt::VCenter | (centre ? dt::Center : 0u) | (fits ? 0u : dt::EndEllipsis);
  text(c, s, l, t, r, b, *use, colour, flags);
}

std::vector<UiFont> standardFonts() { return {gFonts.fontBody, gFonts.fontSmall, fitFont(12, 400), fitFont(11, 400)}; }

void fillRR(Canvas& c, int l, int t, int r, int b, int radius, Rgb fill, Rgb border) {
  c.fillRoundRect(l, t, r - l, b - t, radius, fill);
  c.strokeRoundRect(l, t, r - l, b - t, radius, 1, border);
}

void fillRect(Canvas& c, int l, int t, int r, int b, Rgb colour) { c.fillRect(l, t, r - l, b - t, colour); }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

void resetThemeForTesting() {
  gTheme = kMidnight;
  gScale = 1.0;
  gFontCache.clear();
  uiFontBoost(1.0);
}

}  // namespace lw
