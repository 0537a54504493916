#include "ui/layout.h"

#include <algorithm>

#include "base/format.h"
#include "ui/page_registry.h"
#include "ui/theme.h"
#include "ui/ui_services.h"

namespace lw {

namespace {

template <class F, class D>
auto slot(const F& f, D dflt) -> decltype(f()) {
  return f ? f() : dflt;
}

widget place(widget w, long long l, long long t, long long r, long long b) {
  w.l = l;
  w.t = t;
  w.r = r;
  w.b = b;
  return w;
}

widget button(long long id, std::string text, int style = 0, bool enabled = true) {
  widget w = buttonTemplate();
  w.id = id;
  w.text = std::move(text);
  w.style = style;
  w.enabled = enabled;
  return w;
}

widget label(std::string text, bool small, bool on, int style = 0) {
  widget w = labelTemplate(small, on);
  w.text = std::move(text);
  w.style = style;
  return w;
}

widget panel(std::string text, int style = 0, long long id = 0) {
  widget w = panelTemplate();
  w.text = std::move(text);
  w.style = style;
  w.id = id;
  return w;
}

std::size_t codePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// --- navigation column ---

void navColumn(uiStateData& s, std::vector<widget>& ws, int h) {
  const int N = sc(216);
  const UiServices& sv = uiServices();
  ws.push_back(place(panel("", 9), 0, 0, N, h));
  ws.push_back(place(label("Lumaweave", false, true, 1), sc(20), sc(18), N - sc(112), sc(48)));
  ws.push_back(place(button(119, "Check update"), N - sc(104), sc(16), N - sc(10), sc(42)));
  ws.push_back(place(button(528, "Send logs"), N - sc(104), sc(48), N - sc(10), sc(74)));
  ws.push_back(place(button(28220, "Update & fix", 1, !slot(sv.system.updateFixBusy, false)), sc(12), sc(80),
                     N - sc(10), sc(108)));

  const bool simple = slot(sv.system.simpleMode, false);
  std::vector<int> entries = simple ? simpleNavOrder() : navOrder();
  if (!simple) {
    if (!s.wfInit) {
      s.wfInit = true;
      s.wfOpen[static_cast<std::size_t>(workflowGroup(pageName(s.page)))] = true;
    }
    entries = workflowNav(entries, s.wfOpen);
  }
  std::vector<std::string> mon;
  std::vector<double> fr;
  if (!slot(sv.system.noMonitor, false)) {
    mon = slot(sv.system.monitorLines, std::vector<std::string>{});
    fr = slot(sv.system.monitorFracs, std::vector<double>{});
    fr.resize(mon.size(), 0.0);
  }
  const int n = static_cast<int>(entries.size()), m = static_cast<int>(mon.size());
  int rowH = sc(32), lineH = sc(36);
  auto block = [&](int L) { return m == 0 ? 0 : sc(24) + sc(14) + L * m; };
  int need = sc(120) + n * rowH;
  while (rowH > sc(26) && h < need + block(lineH)) {
    rowH -= sc(2);
    need = sc(120) + n * rowH;
  }
  while (lineH > sc(20) && h < need + block(lineH)) lineH -= sc(2);
  const bool monShown = m > 0 && h >= need + block(lineH);
  int first = s.navFirst;
  if (first < 0 || first >= n) first = 0;
  if (first > 0 && h >= need + block(lineH)) first = 0;
  s.navFirst = first;
  int y = sc(120), drawn = 0;
  for (int i = first; i < n; ++i) {
    if (!monShown && h - sc(24) < y + rowH) break;
    const int e = entries[static_cast<std::size_t>(i)];
    widget w;
    w.kind = kindNav;
    if (e <= -100) {
      const int g = -100 - e;
      w.id = e;
      w.on = true;
      w.text = format("%s%d %s", s.wfOpen[static_cast<std::size_t>(g)] ? "- " : "+ ", g + 1,
                       workflowTitles[static_cast<std::size_t>(g)]);
    } else {
      w.id = 500 + e;
      w.text = navText(e);
      w.on = e == s.page;
    }
    ws.push_back(place(w, sc(8), y, N - sc(8), y + rowH - sc(4)));
    y += rowH;
    ++drawn;
  }
  s.navShown = drawn;
  s.navTotal = n;
  if (first > 0 || first + drawn < n) {
    ws.push_back(place(label("(mouse wheel scrolls this list)", true, true), sc(14), h - sc(22), N - sc(6), h - sc(4)));
  }
  if (monShown && h - sc(14) - m * lineH - sc(24) >= y + sc(4)) {
    const int base = h - sc(14) - m * lineH;
    ws.push_back(place(label("System", true, true), sc(20), base - sc(24), N - sc(8), base - sc(6)));
    for (int i = 0; i < m; ++i) {
      const int t = base + i * lineH;
      ws.push_back(place(label(mon[static_cast<std::size_t>(i)], true, false), sc(20), t, N - sc(10), t + sc(18)));
      widget bar;
      bar.kind = kindProgress;
      bar.frac = fr[static_cast<std::size_t>(i)];
      ws.push_back(place(bar, sc(20), t + sc(19), N - sc(20), t + sc(24)));
    }
  }
}

// --- top bar and banners ---

void rotatingBanner(const uiStateData& s, std::vector<widget>& ws) {
  const UiServices::Notices& nv = uiServices().notices;
  enum Key { Update, Test, Note, Season };
  std::vector<Key> keys;
  const auto ver = slot(nv.updateVersion, std::optional<std::string>{});
  if (ver && !slot(nv.updateDismissed, false)) keys.push_back(Update);
  const auto test = slot(nv.lastTest, std::optional<std::vector<std::string>>{});
  if (test) keys.push_back(Test);
  const std::string note = slot(nv.lastGoodNote, std::string());
  if (!note.empty()) keys.push_back(Note);
  const std::string season = slot(nv.seasonNotice, std::string());
  if (!season.empty()) keys.push_back(Season);
  if (keys.empty()) return;
  const int n = static_cast<int>(keys.size()), at = s.noticeIdx % n;
  ws.push_back(panel("", 3));
  switch (keys[static_cast<std::size_t>(at)]) {
    case Note: ws.push_back(label(note, true, true)); break;
    case Season: ws.push_back(label(season, true, true)); break;
    case Update: {
      const bool onClose = slot(nv.updateOnClose, false);
      const std::string you = slot(uiServices().system.appVersion, std::string());
      ws.push_back(label(onClose ? "Update " + *ver + " will install when you close the app."
                                 : "Update " + *ver + " is available (you have " + you + ").",
                         true, true));
      ws.push_back(place(button(908, "Install " + *ver + " now", 1), 0, 0, sc(120), 0));
      ws.push_back(place(button(909, onClose ? "On close (set)" : "On close"), 0, 0, sc(100), 0));
      ws.push_back(place(button(910, "Not now"), 0, 0, sc(102) - sc(8), 0));
      break;
    }
    case Test: {
      const std::string verdict = (*test)[0];
      const int style = verdict.empty() ? 4 : verdict == "BAD" ? 2 : verdict == "GOOD" ? 5 : 4;
      ws.push_back(label("Calibration: " + (verdict.empty() ? std::string("COULD NOT TEST") : verdict), false, true,
                         style));
      ws.push_back(label((*test)[1] + " " + (*test)[2], true, true));
      ws.push_back(place(button(1023, "Details"), 0, 0, sc(86), 0));
      ws.push_back(place(button(1024, "Dismiss", 3), 0, 0, sc(92) - sc(8), 0));
      break;
    }
  }
  if (n > 1) ws.push_back(place(button(8873, format("%d/%d >", at + 1, n)), 0, 0, sc(56), 0));
}

int topBarAndBanners(const uiStateData& s, std::vector<widget>& ws, const LayoutGeom& g,
                     const ShowSnapshot& show) {
  const UiServices& sv = uiServices();
  const auto slots = unifiedTopBar319(g.mainLeft, g.mainRight, sc(6));
  auto at = [&](widget w, int i) {
    ws.push_back(place(std::move(w), slots[static_cast<std::size_t>(i)].first, sc(14),
                       slots[static_cast<std::size_t>(i)].second, sc(44)));
  };
  const bool naming = slot(sv.notices.setupNaming, false);
  const TopShowState top = slot(sv.show.topShowState, TopShowState{});
  at(button(2610, "Stop all cal", 2), 1);
  at(button(8865, naming ? "Type name..." : "Save setup"), 2);
  const bool undoCal = slot(sv.notices.clearUndoAvailable, false), undoOut = slot(sv.notices.outUndoAvailable, false);
  at(button(undoCal ? 988 : 987, undoCal ? "Undo clear cal" : "Clear cal"), 3);
  at(button(undoOut ? 2608 : 2607, undoOut ? "Undo clear outlines" : "Clear objects"), 4);
  at(button(27650, top.button, 1, top.enabled), 0);
  at(label(top.status, true, true), 7);
  const bool bad = show.hasProject && show.badCal;
  at(button(8891, bad ? "BAD calibration" : show.roughRms > 0 ? "ROUGH calibration" : "Cal status", bad ? 2 : 0), 5);
  at(button(8892, "Revert good", 0, !slot(sv.notices.setupRunning, false) && slot(sv.notices.lastGoodExists, false)), 6);
  int top0 = sc(110) - sc(58);
  if (naming) {
    ws.push_back(place(label("Setup name: " + slot(sv.notices.setupNameDraft, std::string()) +
                                 "_  (Enter saves, Esc cancels)",
                             true, true),
                       g.mainLeft, sc(46), g.mainRight, sc(72)));
    top0 += sc(28);
  }
  const std::size_t first = ws.size();
  if (show.hasProject && !show.badCal && show.mapMode == "camera" && show.pairs > 5) {
    static const char* const kMsg[6] = {
        nullptr,
        "Not re-measured against the wall since it was loaded. Re-check before the show relies on it.",
        nullptr,
        nullptr,
        "You chose to run UNVERIFIED - not a freshness pass. Re-check when the rig is open.",
        "The camera could not find the test dots this session - the map is unproven, not failed. Darken the room "
        "and Re-check, or start the show and choose to run unverified."};
    const int st = slot(sv.notices.freshState, 0);
    if (st >= 0 && st < 6 && kMsg[st]) {
      widget p = panel("", 4, 28099);
      p.sub = kMsg[st];
      ws.push_back(p);
      ws.push_back(label("MAP NOT RE-CHECKED", false, true, 1));
      ws.push_back(label(kMsg[st], false, true));
      ws.push_back(button(1029, "Re-check now"));
      ws.push_back(button(28099, "Details"));
    }
  }
  rotatingBanner(s, ws);
  return reflowTopBanners324(ws, first, g.mainLeft, g.mainRight, top0);
}

// --- preview, scenes and log column ---

void fullScreenPreview(uiStateData& s, std::vector<widget>& ws, int w, int h) {
  s.previewRect = RectXYWH{0, sc(44), w, h - sc(44)};
  ws.push_back(place(panel("", 9), 0, 0, w, sc(44)));
  ws.push_back(place(button(1006, "Exit full screen (Esc)", 1), sc(12), sc(6), sc(12) + sc(210), sc(44) - sc(6)));
}

void previewColumn(uiStateData& s, std::vector<widget>& ws, const LayoutGeom& g, const ShowSnapshot& show,
                   bool whiteScreen, bool webcam, bool delArmed) {
  const int L = g.mainLeft, W = g.columnWidth, R = L + W, T = g.pageTop;
  const int A = g.columnBottom - sc(12) - T - sc(44) - sc(8) - g.gap - sc(38) - 3 * sc(30) - sc(20);
  int P = (W - sc(16)) * 9 / 16;
  if (A < P) P = A;
  if (P < sc(240) && A >= sc(240)) P = sc(240);
  if (P < sc(120)) P = sc(120);
  const int ph = std::min(A, P), pw = std::min(ph * 16 / 9, W - sc(16));
  ws.push_back(place(panel("Live preview"), L, T, R, T + sc(44) + ph + sc(8)));
  s.previewRect = RectXYWH{L + (W - pw) / 2, T + sc(40), pw, ph};
  int bw[4] = {sc(134), sc(116), sc(140), sc(166)};
  const int total = bw[0] + bw[1] + bw[2] + bw[3] + 3 * sc(8), room = W - sc(150) - sc(10);
  if (room > 0 && room < total) {
    for (int& b : bw) b = room * b / total;
  }
  const widget pb[4] = {button(1005, "Full screen"), button(869, whiteScreen ? "White screen off" : "White screen"),
                        button(817, show.paused ? "Resume preview + show" : "Pause preview + show"),
                        button(670, webcam ? "Show the show again" : "Webcam live view")};
  int x = L + sc(150);
  for (int i = 0; i < 4; ++i) {
    ws.push_back(place(pb[i], x, T + sc(6), x + bw[i], T + sc(34)));
    x += bw[i] + sc(8);
  }
  const int S = T + sc(44) + ph + sc(8) + g.gap;
  ws.push_back(place(panel("Scenes"), L, S, R, g.columnBottom - sc(12)));
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < show.sceneLines.size(); ++i) {
    lines.push_back(format("%d. %s  (%ds)", static_cast<int>(i) + 1, show.sceneLines[i],
                            static_cast<int>(show.durations[i])));
  }
  const bool any = !lines.empty();
  const std::string del = delArmed ? "Tap again!" : "Delete all";
  int z = S + sc(36);
  const int B5 = (W - 2 * sc(8) - 4 * sc(6)) / 5;
  auto sb = [&](long long id, const std::string& t, int l, int r) {
    ws.push_back(place(button(id, t, 0, any), l, z, r, z + sc(30)));
  };
  if (B5 >= sc(96)) {
    const long long ids[4] = {8862, 8863, 8868, 8869};
    const char* texts[4] = {"Previous", "Next", "-5 s", "+5 s"};
    int bx = L + sc(8);
    for (int i = 0; i < 4; ++i, bx += B5 + sc(6)) sb(ids[i], texts[i], bx, bx + B5);
    sb(8864, del, bx, R - sc(8));
  } else {
    const int B3 = (W - 2 * sc(8) - 2 * sc(6)) / 3;
    sb(8862, "Previous", L + sc(8), L + sc(8) + B3);
    sb(8863, "Next", L + sc(14) + B3, L + sc(14) + 2 * B3);
    sb(8864, del, L + sc(20) + 2 * B3, R - sc(8));
    z += sc(36);
    const int B2 = (W - 2 * sc(8) - sc(6)) / 2;
    sb(8868, "Scene time -5 s", L + sc(8), L + sc(8) + B2);
    sb(8869, "Scene time +5 s", L + sc(14) + B2, R - sc(8));
  }
  widget list;
  list.kind = kindList;
  list.id = kSceneListID;
  list.items = std::move(lines);
  list.sel = show.current;
  ws.push_back(place(list, L + sc(8), z + sc(36), R - sc(8), g.columnBottom - sc(20)));
}

void logPane(const uiStateData& s, std::vector<widget>& ws, const LayoutGeom& g, bool open) {
  const int L = g.mainLeft, R = L + g.columnWidth, cb = g.columnBottom;
  ws.push_back(place(panel("Log"), L, cb, R, g.bottom));
  if (open) {
    widget lg;
    lg.kind = kindLog;
    lg.id = 112;
    lg.items = s.logLines;
    ws.push_back(place(lg, L + sc(8), cb + sc(36), R - sc(8), g.bottom - sc(8)));
    ws.push_back(place(button(844, "Copy log"), R - sc(118), cb + sc(5), R - sc(118) + sc(108), cb + sc(5) + sc(24)));
    ws.push_back(place(button(8874, "Hide log"), R - sc(230), cb + sc(5), R - sc(230) + sc(102), cb + sc(5) + sc(24)));
  } else {
    ws.push_back(place(button(8874, "Show log"), R - sc(118), cb + sc(5), R - sc(118) + sc(108), cb + sc(5) + sc(24)));
  }
}

// A page whose body is not in this build: its frame and one note.
void missingBody(PageLayoutKit& k, const std::string& name) {
  k.addPanel(name, sc(96));
  widget l = label(name + ": " + kNotAvailableStatus + " yet.", false, true);
  k.addWidget(place(l, k.contentLeft + sc(16), k.row + sc(44), k.contentRight() - sc(16), k.row + sc(66)));
  k.row += sc(96) + k.gap;
}

}  // namespace

LayoutGeom layoutGeom(int w, int h, bool logOpen) {
  LayoutGeom g;
  g.w = w;
  g.h = h;
  g.gap = sc(16);
  g.navW = sc(216);
  g.mainLeft = sc(216) + sc(16);
  g.mainRight = w - sc(16);
  g.bottom = h - sc(16);
  g.logH = logOpen ? sc(150) : sc(40);
  g.columnBottom = g.bottom - g.logH;
  g.columnWidth = std::min(sc(960), (w - g.mainLeft - sc(16)) * 11 / 20);
  return g;
}

bool logOpenNow(const uiStateData& s, int clientW) { return s.logOpenSet ? s.logOpen : clientW >= sc(900); }

std::array<std::pair<int, int>, 8> unifiedTopBar319(int left, int right, int gap) {
  static constexpr int kWeight[8] = {100, 132, 84, 116, 138, 112, 112, 300};
  int avail = right - left - 7 * gap;
  if (avail < 8) {
    gap = 0;
    avail = right - left;
  }
  avail = std::max(avail, 0);
  std::array<std::pair<int, int>, 8> out{};
  int x = left, used = 0;
  for (int i = 0; i < 8; ++i) {
    const int width = i < 7 ? avail * kWeight[i] / 1094 : avail - used;
    used += width;
    out[static_cast<std::size_t>(i)] = {x, x + width};
    x += width + gap;
  }
  return out;
}

int reflowTopBanners324(std::vector<widget>& ws, std::size_t first, int left, int right, int top) {
  int y = top;
  std::size_t i = first;
  while (i < ws.size() && ws[i].kind != kindPanel) ++i;
  while (i < ws.size()) {
    std::size_t end = i + 1;
    while (end < ws.size() && ws[end].kind != kindPanel) ++end;
    widget& p = ws[i];
    p.l = left;
    p.r = right;
    p.t = y;
    if (p.id == 28099) {
      const int c = std::max(left, right - sc(430));
      p.l = c;
      p.b = y + sc(34);
      for (std::size_t k = i + 1; k < end; ++k) {
        widget& m = ws[k];
        if (m.kind == kindLabel && m.text == "MAP NOT RE-CHECKED") {
          m.text = "Map not re-checked";
          m.style = 7;
          m.small = m.on = true;
          m = place(m, c + sc(9), y + sc(6), right - sc(217), y + sc(28));
        } else if (m.kind == kindLabel) {
          m.text.clear();
          m = place(m, left, y, left, y);
        } else if (m.kind == kindButton && m.id == 1029) {
          m = place(m, right - sc(208), y + sc(3), right - sc(86), y + sc(31));
        } else if (m.kind == kindButton && m.id == 28099) {
          m = place(m, right - sc(80), y + sc(3), right - sc(6), y + sc(31));
        }
      }
      y = static_cast<int>(p.b) + sc(5);
    } else {
      y += sc(8);
      for (std::size_t k = i + 1; k < end; ++k) {
        widget& m = ws[k];
        if (m.kind != kindLabel) continue;
        m.on = false;
        const UiFonts& f = uiFonts();
        UiFont font = m.small ? f.fontSmall : f.fontBody;
        if (m.style == 1) font = f.fontTitle;
        if (m.style == 2 || m.style == 4 || m.style == 5) font = f.fontBold;
        const int wl = left + sc(14), wr = right - sc(14);
        const int th = std::max(sc(22), textH(m.text, font, wr - wl) + sc(2));
        m = place(m, wl, y, wr, y + th);
        y = static_cast<int>(m.b) + sc(3);
      }
      int x = left + sc(10), d = y;
      for (std::size_t k = i + 1; k < end; ++k) {
        widget& m = ws[k];
        if (m.kind != kindButton) continue;
        int width = std::max(static_cast<int>(m.r - m.l), sc(9 * static_cast<int>(codePoints(m.text)) + 22));
        width = std::min(width, right - left - sc(20));
        if (right - sc(10) < x + width) {
          x = left + sc(10);
          y = d + sc(5);
        }
        m = place(m, x, y, x + width, y + sc(30));
        d = y + sc(30);
        x += width + sc(6);
      }
      p.b = std::max(y, d) + sc(8);
      y = static_cast<int>(p.b) + sc(6);
    }
    i = end;
  }
  return y;
}

std::vector<widget> layoutUI(uiStateData& s, int w, int h) {
  std::vector<widget> ws;
  if (previewFullScreen().load()) {
    fullScreenPreview(s, ws, w, h);
    return ws;
  }
  const ShowSnapshot show = currentShow();
  const bool logOpen = logOpenNow(s, w);
  LayoutGeom g = layoutGeom(w, h, logOpen);
  navColumn(s, ws, h);
  g.pageTop = topBarAndBanners(s, ws, g, show) + sc(4);
  const std::size_t columnStart = ws.size();
  const auto& liveOn = uiServices().show.liveViewOn;
  previewColumn(s, ws, g, show, false, liveOn && liveOn(), false);
  const bool wide = widePage(s.page);
  PageLayoutKit k;
  k.gap = g.gap;
  k.buttonHeight = sc(38);
  k.row = g.pageTop;
  if (wide) {
    ws.resize(columnStart);
    s.previewRect = RectXYWH{0, 0, 1, 1};
    k.contentLeft = g.mainLeft;
    k.contentWidth = g.mainRight - g.mainLeft;
  } else {
    k.contentLeft = g.mainLeft + g.columnWidth + g.gap;
    k.contentWidth = w - k.contentLeft - g.gap;
  }
  const std::size_t firstPage = ws.size();
  k.addWidget = [&ws](const widget& x) { ws.push_back(x); };
  if (const PageLayoutFn* body = pageLayout(s.page)) {
    (*body)(k);
  } else if (s.page >= 0 && s.page < static_cast<int>(pageNames().size())) {
    missingBody(k, pageName(s.page));
  }
  // A page that ends above the visible bottom does not scroll (not even by the margin).
  std::int64_t extent = 0;
  for (std::size_t i = firstPage; i < ws.size(); ++i) extent = std::max(extent, ws[i].b);
  s.scrollMax = static_cast<int>(std::max<std::int64_t>(0, extent + g.gap - g.bottom));
  if (s.scrollPage != s.page) {
    s.scroll = 0;
    s.scrollPage = s.page;
  }
  s.scroll = std::clamp(s.scroll, 0, s.scrollMax);
  for (std::size_t i = firstPage; i < ws.size(); ++i) {
    ws[i].t -= s.scroll;
    ws[i].b -= s.scroll;
  }
  s.scrollFirst = static_cast<int>(firstPage);
  s.scrollEnd = static_cast<int>(ws.size());
  s.scrollClip = RectLTRB{k.contentLeft - sc(4), g.pageTop, w, g.bottom};
  if (!wide) logPane(s, ws, g, logOpen);
  return ws;
}

}  // namespace lw
