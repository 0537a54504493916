#include "ui/painter.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "base/letterbox.h"
#include "ui/dropdown.h"
#include "ui/log_pane.h"
#include "ui/theme.h"

namespace lw {

namespace {
int I(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
}

std::vector<UiFont> fontsFrom(const std::vector<UiFont>& list, int start) {
  start = std::clamp(start, 0, static_cast<int>(list.size()) - 1);
  return {list.begin() + start, list.end()};
}

void paintButton(Canvas& c, const widget& w, bool hot, bool pressed, int fontIdx) {
  const Theme& th = theme();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  Rgb fill = th.colButton, cap = th.colText, border = th.colButton;
  switch (w.style) {
    case 1: fill = hot ? th.colAccentHi : th.colAccent; border = fill; break;
    case 2: fill = border = colBad; break;
    case 3: fill = th.colPanel; border = th.colBorder; break;
    case 5: fill = border = colGood; cap = th.colBg; break;
    default:
      if (w.on) {
        fill = th.colPanel2;
        border = th.colAccent;
      }
      if (hot) {
        fill = th.colButtonHi;
        border = w.on ? th.colAccentHi : th.colButtonHi;
      }
  }
  if (!w.enabled) {
    fill = th.colPanel2;
    cap = th.colDim;
    border = th.colBorder;
  }
  if (pressed) fill = th.colBorder;
  fillRR(c, l, t, r, b, sc(8), fill, border);
  textFit(c, w.text, l + sc(8), t, r - sc(8), b, cap, true, fontsFrom(standardFonts(), fontIdx));
}

void paintToggle(Canvas& c, const widget& w) {
  const Theme& th = theme();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  textFit(c, w.text, l, t, r - sc(52), b, th.colText, false, standardFonts());
  const int h = sc(22), x = r - sc(42), y = t + (b - t - h) / 2;
  fillRR(c, x, y, x + sc(42), y + h, h / 2, w.on ? th.colAccent : th.colButton, w.on ? th.colAccent : th.colButton);
  const int kx = w.on ? x + sc(42) + sc(3) - h : x + sc(3);
  fillRR(c, kx, y + sc(3), kx + h - sc(6), y + h - sc(3), (h - sc(6)) / 2, th.colText, th.colText);
}

void paintLabel(Canvas& c, const widget& w) {
  const Theme& th = theme();
  const UiFonts& f = uiFonts();
  UiFont font = f.fontBody;
  Rgb col = th.colText;
  if (w.small) {
    font = f.fontSmall;
    col = th.colDim;
  }
  switch (w.style) {
    case 1: font = f.fontTitle; break;
    case 2: font = f.fontBold; col = colBad; break;
    case 4: font = f.fontBold; col = colWarn; break;
    case 5: font = f.fontBold; col = colGood; break;
    case 6: font = fitFont(12, 600); col = th.colAccent; break;
    case 7: font = f.fontSmall; col = Rgb{0, 0, 0}; break;
    default: break;
  }
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  if (w.on)
    textFit(c, w.text, l, t, r, b, col, false, {font, f.fontSmall, fitFont(12, 400), fitFont(11, 400)});
  else
    text(c, w.text, l, t, r, b, font, col, dt::WordBreak);
}

void paintList(Canvas& c, uiState& s, const widget& w, int listDragFrom, int listDragOver) {
  const Theme& th = theme();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  const int R = sc(30);
  fillRR(c, l, t, r, b, sc(8), th.colPanel2, th.colPanel2);
  const int n = std::max(0, (b - t - sc(8)) / R);
  const int count = static_cast<int>(w.items.size());
  const bool scene = w.id == kSceneListID;
  if (scene && count - n < s.listScroll) s.listScroll = std::max(0, count - n);
  const int scroll = std::max(0, s.listScroll);
  for (int k = 0; k < n && k + scroll < count; ++k) {
    const int j = k + scroll;
    const int y = t + sc(4) + k * R;
    if (j == w.sel) fillRR(c, l + sc(4), y, r - sc(4), y + R - sc(2), sc(6), th.colAccent, th.colAccent);
    textFit(c, w.items[static_cast<std::size_t>(j)], l + sc(12), y, r - sc(10), y + R - sc(2), th.colText, false,
            standardFonts());
    if (scene && listDragFrom >= 0 && j == listDragOver && j != listDragFrom)
      fillRect(c, l + sc(4), y + R - sc(3), r - sc(4), y + R - sc(1), th.colAccentHi);
  }
  if (scene && n > 0 && n < count) {
    const int track = b - t - sc(12);
    const int thumbH = std::max(sc(16), n * track / count);
    const int first = std::min(scroll, count - n);
    const int thumbY = t + sc(6) + first * (track - thumbH) / (count - n);
    fillRR(c, r - sc(7), thumbY, r - sc(3), thumbY + thumbH, sc(2), th.colDim, th.colDim);
  }
}

void paintDrop(Canvas& c, const widget& w, bool hot) {
  const Theme& th = theme();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  const Rgb fill = hot ? th.colButtonHi : th.colButton;
  fillRR(c, l, t, r, b, sc(8), fill, fill);
  std::string shown;
  if (w.sel >= 0 && w.sel < static_cast<std::int64_t>(w.items.size()))
    shown = w.items[static_cast<std::size_t>(w.sel)];
  else if (w.id == kOutlineHistoryDropID)
    shown = "Outline history: choose a version (last 15)";
  textFit(c, shown, l + sc(12), t, r - sc(30), b, th.colText, false, standardFonts());
  text(c, "v", r - sc(26), t, r - sc(8), b, uiFonts().fontSmall, th.colDim, dt::SingleLine | dt::VCenter | dt::Center);
}

void paintNav(Canvas& c, const widget& w, bool hot) {
  const Theme& th = theme();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  if (w.on) {
    fillRR(c, l, t, r, b, sc(8), th.colPanel2, th.colPanel2);
    fillRR(c, l, t + sc(8), l + sc(4), b - sc(8), sc(2), th.colAccent, th.colAccent);
  } else if (hot) {
    fillRR(c, l, t, r, b, sc(8), th.colPanel, th.colPanel);
  }
  text(c, w.text, l + sc(14), t, r - sc(6), b, fitFont(14, 400), w.on || hot ? th.colText : th.colDim,
       dt::SingleLine | dt::VCenter | dt::EndEllipsis);
}

void paintPanel(Canvas& c, const widget& w) {
  const Theme& th = theme();
  const UiFonts& f = uiFonts();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  if (w.id == kNotePanelID) {
    fillRR(c, l, t, r, b, sc(5), Rgb{246, 220, 153}, Rgb{246, 220, 153});
    return;
  }
  Rgb fill = th.colPanel, border = th.colBorder;
  if (w.style == 4) fill = border = colWarn;
  if (w.style == 5) fill = border = colGood;
  fillRR(c, l, t, r, b, sc(10), fill, border);
  if (!w.text.empty())
    textFit(c, w.text, l + sc(16), t + sc(10), r - sc(16), t + sc(34), th.colText, false,
            {f.fontBold, f.fontBody, f.fontSmall, fitFont(12, 400), fitFont(11, 400)});
}

void paintStep(Canvas& c, const widget& w) {
  const Theme& th = theme();
  const UiFonts& f = uiFonts();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  fillRR(c, l, t, r, b, sc(8), th.colPanel2, th.colPanel2);
  const int d = sc(26), x = l + sc(10), y = t + (b - t - d) / 2;
  Rgb badge = th.colDim;
  const char* label = "";
  switch (w.state) {
    case 1: badge = colGood; label = "OK"; break;
    case 2: badge = th.colAccent; label = "..."; break;
    case 3: badge = colWarn; label = "!"; break;
    case 4: badge = th.colDim; label = "Done"; break;
    default: break;
  }
  c.fillRoundRect(x, y, d, d, d / 2.0, badge);
  text(c, label, x, y, x + d, y + d, f.fontSmall, th.colBg, dt::SingleLine | dt::VCenter | dt::Center);
  if (w.on) {
    text(c, w.text, l + sc(46), t + sc(6), r - sc(8), t + sc(44), f.fontBold, th.colText, dt::WordBreak);
    text(c, w.sub, l + sc(46), t + sc(46), r - sc(8), b - sc(44), f.fontSmall, th.colDim, dt::WordBreak);
  } else {
    text(c, w.text, l + sc(46), t + sc(6), r - sc(110), t + sc(28), f.fontBold, th.colText,
         dt::SingleLine | dt::VCenter | dt::EndEllipsis);
    text(c, w.sub, l + sc(46), t + sc(26), r - sc(108), b - sc(2), f.fontSmall, th.colDim,
         dt::WordBreak | dt::EndEllipsis);
  }
}

void paintProgress(Canvas& c, const widget& w) {
  const Theme& th = theme();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  fillRR(c, l, t, r, b, (b - t) / 2, th.colPanel2, th.colPanel2);
  if (w.frac > 0) {
    const double fw = (r - l) * std::min(w.frac, 1.0);  // a fraction above 1 never draws past the track
    const int f = static_cast<int>(fw);
    if (f > b - t) fillRR(c, l, t, l + f, b, (b - t) / 2, th.colAccent, th.colAccent);
  }
}

void paintImage(Canvas& c, const widget& w, bool hot) {
  const Theme& th = theme();
  const UiFonts& f = uiFonts();
  const int l = I(w.l), t = I(w.t), r = I(w.r), b = I(w.b);
  const Rgb border = w.on ? th.colAccent : hot ? th.colAccentHi : th.colBorder;
  fillRR(c, l, t, r, b, sc(8), th.colPanel2, border);
  if (const Frame* img = w.img.get();
      img && img->W > 0 && img->H > 0 && img->Pix.size() >= static_cast<std::size_t>(img->W * img->H * 4)) {
    const RectI64 fit = fitRectXY(l + sc(4), t + sc(4), r - sc(4), b - sc(28), img->W, img->H);
    if (fit.w > 0 && fit.h > 0)
      c.drawImage(BgraView{img->Pix.data(), img->Pix.size(), static_cast<int>(img->W), static_cast<int>(img->H)},
                  static_cast<double>(fit.x), static_cast<double>(fit.y), static_cast<double>(fit.w),
                  static_cast<double>(fit.h));
  }
  text(c, w.text, l + sc(8), b - sc(24), r - sc(30), b - sc(2), f.fontSmall, th.colText,
       dt::SingleLine | dt::VCenter | dt::EndEllipsis);
  if (w.state == 1)
    text(c, "*", r - sc(26), b - sc(26), r - sc(6), b - sc(2), f.fontBold, colWarn,
         dt::SingleLine | dt::VCenter | dt::Center);
}
}  // namespace

std::vector<int> buttonRowFonts(Canvas& c, const std::vector<widget>& widgets) {
  const std::vector<UiFont> list = standardFonts();
  const int last = static_cast<int>(list.size()) - 1;
  std::vector<int> idx(widgets.size(), 0);
  std::map<std::pair<std::int64_t, std::int64_t>, int> rows;
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const widget& w = widgets[i];
    if (w.kind != kindButton) continue;
    const int room = I(w.r - w.l) - sc(16);
    int k = last;
    for (int j = 0; j <= last; ++j) {
      if (textW(c, w.text, list[static_cast<std::size_t>(j)]) <= room) {
        k = j;
        break;
      }
    }
    idx[i] = k;
    int& row = rows[{w.t, w.b}];
    row = std::max(row, k);
  }
  for (std::size_t i = 0; i < widgets.size(); ++i)
    if (widgets[i].kind == kindButton) idx[i] = rows[{widgets[i].t, widgets[i].b}];
  return idx;
}

void paint(uiState& s, std::uint8_t* pixels, int W, int H) {
  if (!pixels || W <= 0 || H <= 0) return;
  Canvas c(pixels, W, H);
  paint(s, c, W, H);
}

void paint(uiState& s, Canvas& c, int W, int H) {
  const Theme& th = theme();
  c.clear(th.colBg);
  std::vector<widget> ws;
  int hover, pressed, scrollFirst, scrollEnd, scrollMax, scroll, dragFrom, dragOver;
  std::int64_t dropOpen;
  RectLTRB clip;
  {
    std::lock_guard g(s.mu);
    ws = s.widgets;
    hover = s.hover;
    pressed = s.pressed;
    dropOpen = s.dropOpen;
    scrollFirst = s.scrollFirst;
    scrollEnd = s.scrollEnd;
    clip = s.scrollClip;
    scrollMax = s.scrollMax;
    scroll = s.scroll;
    dragFrom = s.listDragFrom;
    dragOver = s.listDragOver;
  }
  const std::vector<int> fontIdx = buttonRowFonts(c, ws);
  const bool body = scrollFirst < scrollEnd;
  bool clipped = false;
  const widget* open = nullptr;
  for (std::size_t ui = 0; ui < ws.size(); ++ui) {
    const int i = static_cast<int>(ui);
    if (body && i == scrollFirst) {
      c.pushClip(clip.l, clip.t, clip.r - clip.l, clip.b - clip.t);
      clipped = true;
    }
    if (body && i == scrollEnd && clipped) {
      c.popClip();
      clipped = false;
    }
    const widget& w = ws[ui];
    const bool hot = i == hover;
    const bool down = i == pressed && i == hover;
    switch (w.kind) {
      case kindButton: paintButton(c, w, hot, down, fontIdx[ui]); break;
      case kindToggle: paintToggle(c, w); break;
      case kindLabel: paintLabel(c, w); break;
      case kindList: paintList(c, s, w, dragFrom, dragOver); break;
      case kindDrop:
        paintDrop(c, w, hot);
        if (dropOpen != 0 && w.id == dropOpen) open = &w;
        break;
      case kindLog: drawLogPane(c, s, I(w.l), I(w.t), I(w.r), I(w.b)); break;
      case kindNav: paintNav(c, w, hot); break;
      case kindPanel: paintPanel(c, w); break;
      case kindStep: paintStep(c, w); break;
      case kindProgress: paintProgress(c, w); break;
      case kindImage: paintImage(c, w, hot); break;
      default: break;
    }
  }
  s.scrollBar.x1 = 0;
  if (body) {
    if (clipped) c.popClip();
    if (scrollMax > 0) {
      const int view = clip.b - clip.t;
      const long long v = view;
      const int thumbH = std::max<long long>(sc(30), v * v / (v + scrollMax));
      const int thumbY = clip.t + static_cast<int>(static_cast<long long>(scroll) * (view - thumbH) / scrollMax);
      fillRR(c, clip.r - sc(6), thumbY, clip.r - sc(2), thumbY + thumbH, sc(2), th.colDim, th.colDim);
      s.scrollBar = ScrollBarGeom{clip.r - sc(6), clip.r - sc(2), clip.t, clip.b, thumbY, thumbH};
    }
  }
  if (open) drawDropList(c, s, *open, W, H);
  c.flush();
}

}  // namespace lw
