// One paint of a busy control window page: navigation, panels, rows of buttons, a scene list, cards and a
// full log pane, at UI scale 1 and 1.5.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/painter.h"
#include "ui/theme.h"
#include "ui/ui_state.h"

namespace {

using namespace lw;

widget at(uiKind kind, int l, int t, int r, int b, std::string text) {
  widget w = kind == kindButton ? buttonTemplate() : widget{};
  w.kind = kind;
  w.id = 1;
  w.l = sc(l), w.t = sc(t), w.r = sc(r), w.b = sc(b);
  w.text = std::move(text);
  return w;
}

void loadPage() {
  std::vector<widget> ws;
  for (int i = 0; i < 20; ++i) ws.push_back(at(kindNav, 10, 20 + i * 40, 200, 56 + i * 40, "Page " + std::to_string(i)));
  for (int p = 0; p < 4; ++p) {
    const int top = 20 + p * 200;
    widget panel = at(kindPanel, 220, top, 1300, top + 190, "Panel " + std::to_string(p));
    ws.push_back(panel);
    for (int i = 0; i < 6; ++i)
      ws.push_back(at(kindButton, 240 + i * 170, top + 44, 400 + i * 170, top + 78, "Button caption " + std::to_string(i)));
    widget label = labelTemplate(true);
    label.l = sc(240), label.t = sc(top + 90), label.r = sc(1280), label.b = sc(top + 180);
    label.text = "A longer note that wraps over a few lines and explains what the buttons above do, in plain words.";
    ws.push_back(label);
  }
  widget list = at(kindList, 1320, 20, 1900, 600, "");
  list.id = kSceneListID;
  for (int i = 0; i < 40; ++i) list.items.push_back("Scene " + std::to_string(i));
  ws.push_back(list);
  ws.push_back(at(kindLog, 220, 830, 1900, 1070, ""));
  uiState& s = uiSt();
  std::lock_guard g(s.mu);
  s.widgets = std::move(ws);
  for (int i = 0; i < 400; ++i)
    s.logLines = s.logRepeat.append(std::move(s.logLines), "12:00:00.000 line " + std::to_string(i) + " with some words WARN and more words");
  s.logDirty = true;
}

void BM_PaintPage(benchmark::State& state) {
  resetUiStateForTesting();
  resetThemeForTesting();
  setUiScale(state.range(0) / 100.0);
  uiFontBoost(1.0);
  loadPage();
  const int W = 1920, H = 1080;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(W) * H * 4);
  for (auto _ : state) {
    paint(uiSt(), px.data(), W, H);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_PaintPage)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace
