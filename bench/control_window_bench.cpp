// The control window's cost per frame: the layout pass plus the paint of each registered page at
// 1920 x 1080 on a show of 20 surfaces and 30 scenes with 500 log lines, and the preview's own repaint
// (the show frame scaled into the preview view, with and without the frame profiler's overlay), which never
// runs the layout pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/headless_window_system.h"
#include "project/project.h"
#include "render/player.h"
#include "render/renderer.h"
#include "render/show_output.h"
#include "ui/control_window.h"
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

// The preview view's repaint as the render task asks for it: the presentation frame stretched into the
// view, with the frame profiler's overlay when the argument is 1.
void BM_PreviewRepaint(benchmark::State& state) {
  fixture();
  static HeadlessWindowSystem* hs = [] {
    auto h = std::make_unique<HeadlessWindowSystem>();
    HeadlessWindowSystem* raw = h.get();
    setWindowSystem(std::move(h));
    ControlWindowOptions opt;
    opt.title = "bench";
    opt.windowed = true;
    const WindowId ctl = *buildControl(opt);
    raw->setClientSize(ctl, kW, kH);
    uiSt().page = 1;
    raw->post([raw] { raw->quit(0); });
    raw->runLoop();
    return raw;
  }();
  ShowOutput& out = showOutput();
  {
    std::lock_guard g(out.presMu);
    out.pres = newFrame(kW, kH);
    std::fill(out.pres->Pix.begin(), out.pres->Pix.end(), std::uint8_t{90});
  }
  std::shared_ptr<Player> pl = newPlayer(std::make_shared<Project>(), "");
  {
    std::lock_guard g(pl->mu);
    pl->R->frameProfile.set(state.range(0) == 1);
  }
  out.hooks.player = [pl] { return pl; };
  const WindowId prev = out.prev.load();
  for (auto _ : state) {
    hs->invalidate(prev);
    hs->post([] { hs->quit(0); });
    hs->runLoop();
  }
  out.hooks.player = nullptr;
  int w = 0, h = 0;
  state.SetLabel(std::to_string(hs->frame(prev, w, h).size() / 4) + " preview pixels" +
                 (state.range(0) == 1 ? ", profiler overlay" : ""));
}
BENCHMARK(BM_PreviewRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lw
