// The control window's cost per frame: the layout pass plus the paint of each registered page at
// 1920 x 1080 on a show of 20 surfaces and 30 scenes with 500 log lines, and the preview's own repaint
// (the show frame scaled into the preview rectangle), which never runs the layout pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/window_system.h"
#include "ui/layout.h"
#include "ui/page_registry.h"
#include "ui/painter.h"
#include "ui/theme.h"
#include "ui/ui_services.h"

namespace lw {
namespace {

constexpr int kW = 1920, kH = 1080;

void fixture() {
  static bool done = false;
  if (done) return;
  done = true;
  uiServices().show.snapshot = [] {
    ShowSnapshot s;
    s.hasProject = true;
    for (int i = 0; i < 30; ++i) {
      s.sceneLines.push_back("Scene number " + std::to_string(i + 1));
      s.durations.push_back(30 + i);
      s.skip.push_back(false);
    }
    s.surfaces = 20;
    s.mapMode = "camera";
    return s;
  };
  uiState& st = uiSt();
  for (int i = 0; i < 500; ++i) {
    st.logLines.push_back("12:00:" + std::to_string(i % 60) + " Scene " + std::to_string(i % 30) +
                          ": a log line of ordinary length telling what the show did");
  }
  st.logDirty = true;
}

void BM_RelayoutAndPaintPage(benchmark::State& state) {
  fixture();
  uiState& s = uiSt();
  s.page = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kW) * kH * 4);
  for (auto _ : state) {
    auto ws = layoutUI(s, kW, kH);
    {
      std::lock_guard g(s.mu);
      s.widgets = std::move(ws);
    }
    paint(s, px.data(), kW, kH);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetLabel(pageName(s.page));
}
BENCHMARK(BM_RelayoutAndPaintPage)->DenseRange(0, kBuiltinPages - 1)->Unit(benchmark::kMillisecond);

void BM_PreviewRepaint(benchmark::State& state) {
  fixture();
  uiState& s = uiSt();
  s.page = 1;
  (void)layoutUI(s, kW, kH);
  const RectXYWH r = s.previewRect;
  std::vector<std::uint8_t> show(static_cast<std::size_t>(kW) * kH * 4, 90);
  std::vector<std::uint8_t> view(static_cast<std::size_t>(r.w) * r.h * 4);
  for (auto _ : state) {
    stretchBgra(BgraView{show.data(), show.size(), kW, kH}, view.data(), r.w, r.h);
    benchmark::DoNotOptimize(view.data());
  }
}
BENCHMARK(BM_PreviewRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lw
