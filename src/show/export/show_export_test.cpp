#include "show/export/show_export.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "render/player.h"
#include "render/renderer.h"
#include "testing/export_support.h"
#include "show/export/mp4_encoder.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kW = 160, kH = 90;
const Clock::WallTime kPin = Clock::WallTime(std::chrono::seconds(1'793'043'600));  // 2026-10-26 21:00 UTC

Scene wallScene(const std::string& id, const std::string& effect, double seconds) {
  Scene sc;
  sc.id = sc.name = id;
  sc.duration = seconds;
  Assign a;
  a.type = "fx";
  a.id = effect;
  a.scale = a.speed = a.inten = 1;
  sc.assign = std::map<std::string, Assign>{{"wall", a}};
  return sc;
}

// One wall over the whole frame and the given scenes, automatic advance on.
std::shared_ptr<Project> fixtureShow(std::vector<Scene> scenes, double crossfade = 0) {
  auto p = std::make_shared<Project>();
  const std::vector<Point> unit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  p->map.mode = "manual";
  p->map.manual = {Point{0, 0}, Point{1, 0}, Point{1, 1}, Point{0, 1}};
  p->map.projRes = {kW, kH};
  p->scene = {kW, kH};
  p->output.brightness = p->output.gamma = 1;
  p->playlist.auto_ = true;
  p->playlist.crossfade = crossfade;
  Surface s;
  s.id = s.name = s.cls = "wall";
  s.feather = 1;
  s.poly = s.quad = unit;
  p->surfaces = std::vector<Surface>{s};
  p->scenes = std::move(scenes);
  return p;
}

// Three scenes of 2 s with 0.5 s crossfades, played once.
std::shared_ptr<Project> threeScenes() {
  return fixtureShow({wallScene("a", "m-embers", 2), wallScene("b", "m-fog", 2), wallScene("c", "m-fire", 2)}, 0.5);
}

std::shared_ptr<Player> onceOf(std::shared_ptr<Project> p, Clock* clock = nullptr) {
  auto pl = newPlayer(std::move(p), fs::path(), clock);
  std::lock_guard lk(pl->mu);
  pl->Once = true;
  return pl;
}

bool anyLit(const Frame& f) {
  for (std::size_t i = 0; i < f.Pix.size(); ++i) {
    if (i % 4 != 3 && f.Pix[i] > 8) return true;
  }
  return false;
}

// The whole show through the real encoder: exact frame count at 30 fps, frames decoded back from the file
// match both the frames handed over and frames painted by a separate renderer at the same virtual times.
TEST(ShowExport, ThreeSceneShowEncodesEveryFrameFaithfully) {
  testing::TempDir dir;
  const fs::path out = dir / "show.mp4";
  auto pl = onceOf(threeScenes());
  std::unique_ptr<mp4Encoder> enc;
  std::vector<Frame> given;
  ExportOpts opts;
  opts.FPS = 30;
  opts.PinClock = kPin;
  const ExportResult r = ExportFrames(pl, opts, [&](Frame f, int j) -> Status {
    EXPECT_EQ(j, static_cast<int>(given.size()));
    if (!enc) {
      auto e = startMP4Encoder("ffmpeg", out, static_cast<int>(f.W), static_cast<int>(f.H), "", 30);
      if (!e) return std::unexpected(e.error());
      enc = std::move(*e);
    }
    given.push_back(f);
    return enc->writeFrame(f);
  });
  ASSERT_FALSE(r.err) << r.err->message();
  ASSERT_TRUE(enc->close()) << enc->errText();
  // 2 + 1.5 + 1.5 s of show: frames 0..149, then the end of the pass delivers one black frame.
  EXPECT_EQ(r.frames, 151);
  ASSERT_EQ(given.size(), 151u);
  EXPECT_FALSE(anyLit(given.back()));

  const auto probe = testing::probeVideo(out);
  EXPECT_EQ(probe.at("nb_read_frames"), "151");
  const std::vector<Frame> decoded = testing::decodeFrames(out, kW, kH);
  ASSERT_EQ(decoded.size(), 151u);
  for (std::size_t j = 0; j < decoded.size(); ++j) {
    EXPECT_GT(testing::psnr(decoded[j], given[j]), 35.0) << "frame " << j;
  }

  // Outside the crossfades each frame is one scene at a known scene time: scene a at j/30 (frames 0..45),
  // b at j/30 - 1.5 (60..90), c at j/30 - 3 (105..135).
  auto ref = newRenderer(threeScenes(), fs::path());
  const auto& scenes = *ref->P->scenes;
  struct Span {
    int from, to;
    std::size_t scene;
    double offset;
  };
  int checked = 0;
  for (const Span& s : {Span{0, 45, 0, 0}, Span{60, 90, 1, 1.5}, Span{105, 135, 2, 3}}) {
    for (int j = s.from; j <= s.to; j += 5) {
      Frame f = newFrame(kW, kH);
      ref->RenderScene(scenes[s.scene], f, kPin, j / 30.0 - s.offset, 1);
      ASSERT_TRUE(anyLit(f)) << "frame " << j;
      EXPECT_GT(testing::psnr(decoded[static_cast<std::size_t>(j)], f), 35.0) << "frame " << j;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 24);
}

// The live player comes back exactly as it was, whichever state it was in; while the export runs it shows
// its last frame, refuses steering and project switches, and a second export is refused.
TEST(ShowExport, PlayerStateIsRestoredAndGuardedMeanwhile) {
  struct Case {
    const char* name;
    std::function<void(Player&, FakeClock&)> setup;
    PlayerState want;
    double elapsed;
  };
  const Case cases[] = {
      {"playing scene 2", [](Player& p, FakeClock& c) {
         p.Select(1);
         c.advance(700ms);
       },
       {1, false, false, false}, 0.7},
      {"paused, blacked out and pinned on scene 3",
       [](Player& p, FakeClock& c) {
         p.Select(1);
         p.Next(1, true);
         c.advance(300ms);
         p.SetPaused(true);
         c.advance(5s);
         p.SetBlackout(true);
       },
       {2, true, true, true}, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    auto pl = newPlayer(threeScenes(), fs::path(), &clock);
    c.setup(*pl, clock);
    const Frame before = pl->Render();
    auto other = threeScenes();
    int calls = 0;
    ExportOpts opts;
    opts.MaxFrames = 8;
    const ExportResult r = ExportFrames(pl, opts, [&](Frame, int j) -> Status {
      ++calls;
      EXPECT_TRUE(ExportActive());
      EXPECT_EQ(pl->Render().Pix, before.Pix);  // the live path shows the still
      const PlayerState s = pl->State();
      pl->Next(1, true);
      pl->SetBlackout(true);
      pl->SetPaused(true);
      EXPECT_EQ(pl->State().index, s.index);
      EXPECT_FALSE(pl->State().blackout);
      EXPECT_FALSE(pl->State().paused);
      EXPECT_FALSE(pl->SetProject(other, fs::path()));
      if (j == 0) {
        const ExportResult second = ExportFrames(pl, ExportOpts{}, [](Frame, int) -> Status { return {}; });
        EXPECT_EQ(second.frames, 0);
        EXPECT_EQ(second.err ? second.err->message() : "", "export: another whole-show export is already running");
      }
      return {};
    });
    EXPECT_FALSE(r.err);
    EXPECT_EQ(r.frames, 8);
    EXPECT_EQ(calls, 8);
    EXPECT_FALSE(ExportActive());
    const PlayerState s = pl->State();
    EXPECT_EQ(s.index, c.want.index);
    EXPECT_EQ(s.paused, c.want.paused);
    EXPECT_EQ(s.blackout, c.want.blackout);
    EXPECT_EQ(s.pinned, c.want.pinned);
    EXPECT_NEAR(pl->SceneTiming().elapsed, c.elapsed, 1e-6);
    std::lock_guard lk(pl->mu);
    EXPECT_FALSE(pl->exportOwned);
    EXPECT_FALSE(pl->frozen);
    EXPECT_FALSE(pl->virtual_);
    EXPECT_FALSE(pl->Fixed);
    EXPECT_EQ(pl->clock, &clock);
    EXPECT_EQ(pl->P.get(), pl->R->P.get());
  }
}

// A failing callback, a simulated-effect error and a cancel end the export with the frames delivered so
// far, and the player is given back.
TEST(ShowExport, FailuresEndTheExportAndGiveThePlayerBack) {
  {
    auto pl = onceOf(threeScenes());
    const ExportResult r = ExportFrames(pl, ExportOpts{}, [](Frame, int j) -> Status {
      if (j == 5) return fail("disk full");
      return {};
    });
    EXPECT_EQ(r.frames, 5);
    EXPECT_EQ(r.err ? r.err->message() : "", "disk full");
    EXPECT_FALSE(pl->ExportOwned());
  }
  {
    int frames = 0;
    ExportHooks h;
    h.clearFrameError = [](Renderer&) {};
    h.frameError = [&frames](Renderer&) -> std::optional<Error> {
      if (++frames == 3) return Error("aquarium: export snapshot lost");
      return std::nullopt;
    };
    setExportHooks(h);
    auto pl = onceOf(threeScenes());
    const ExportResult r = ExportFrames(pl, ExportOpts{}, [](Frame, int) -> Status { return {}; });
    setExportHooks({});
    EXPECT_EQ(r.frames, 2);
    EXPECT_EQ(r.err ? r.err->message() : "", "aquarium: export snapshot lost");
  }
  {
    // A show without scenes never ends by itself: refused unless a frame limit is given.
    auto empty = onceOf(fixtureShow({}));
    const ExportResult r = ExportFrames(empty, ExportOpts{}, [](Frame, int) -> Status { return {}; });
    EXPECT_EQ(r.err ? r.err->message() : "", "export: the show has no scenes to export");
    ExportOpts limited;
    limited.MaxFrames = 3;
    EXPECT_EQ(ExportFrames(empty, limited, [](Frame, int) -> Status { return {}; }).frames, 3);
    EXPECT_FALSE(empty->ExportOwned());
  }
  {
    const ExportResult r = ExportFrames(onceOf(threeScenes()), ExportOpts{}, nullptr);
    EXPECT_EQ(r.err ? r.err->message() : "", "export: frame callback is nil");
    EXPECT_FALSE(ExportActive());
  }
}

// A cancel asked while frame 10 is written: the job's callback refuses the next frame, the context kills
// FFmpeg and the exit clean-up removes the partial file.
TEST(ShowExport, CancelMidwayLeavesNoFile) {
  testing::TempDir dir;
  const fs::path out = dir / "cancelled.mp4";
  std::atomic<bool> cancel{false};
  ffmpegCancellationContext ctx([&] { return cancel.load(); });
  std::unique_ptr<mp4Encoder> slot;
  auto pl = onceOf(threeScenes());
  ExportResult r;
  {
    struct Retire {
      std::unique_ptr<mp4Encoder>& slot;
      const fs::path& out;
      ~Retire() { retireMP4EncoderOnExit(slot, out); }
    } retire{slot, out};
    r = ExportFrames(pl, ExportOpts{}, [&](Frame f, int j) -> Status {
      if (cancel.load()) return fail("export cancelled");
      if (!slot) {
        auto e = startMP4EncoderContext(ctx.token(), "ffmpeg", out, static_cast<int>(f.W), static_cast<int>(f.H), 30,
                                        "");
        if (!e) return std::unexpected(e.error());
        slot = std::move(*e);
      }
      Status s = slot->writeFrame(f);
      if (j == 10) cancel = true;
      return s;
    });
    ctx.stop();
  }
  EXPECT_EQ(r.frames, 11);
  EXPECT_EQ(r.err ? r.err->message() : "", "export cancelled");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(pl->ExportOwned());
}

// The show's own rules on the virtual clock: FPS 0 is 30, skipped scenes are passed over, cue holds are
// released or kept, and a pinned clock is what the render sees and is given back afterwards.
TEST(ShowExport, VirtualClockRules) {
  {
    auto pl = onceOf(fixtureShow({wallScene("a", "m-fog", 1)}));
    const ExportResult r = ExportFrames(pl, ExportOpts{}, [&](Frame, int j) -> Status {
      std::lock_guard lk(pl->mu);
      EXPECT_EQ(pl->nowV, j / 30.0);
      return {};
    });
    EXPECT_EQ(r.frames, 31);
  }
  {
    Scene s0 = wallScene("s0", "m-fog", 1), s1 = wallScene("s1", "m-fog", 1);
    s0.skip = s1.skip = true;
    auto pl = onceOf(fixtureShow({s0, s1, wallScene("c", "m-fire", 1), wallScene("d", "m-fog", 1)}));
    ExportOpts opts;
    opts.MaxFrames = 1;
    opts.PinClock = kPin;
    ExportFrames(pl, opts, [&](Frame, int) -> Status {
      std::lock_guard lk(pl->mu);
      EXPECT_EQ(pl->idx, 2u);
      EXPECT_EQ(pl->clockAt, kPin);
      EXPECT_EQ(wallClockNow(), kPin);
      return {};
    });
    EXPECT_NE(wallClockNow(), kPin);
  }
  for (bool release : {true, false}) {
    Scene held = wallScene("held", "m-fog", 1);
    held.hold = true;
    auto pl = onceOf(fixtureShow({held, wallScene("next", "m-fire", 1)}));
    ExportOpts opts;
    opts.FPS = 10;
    opts.ReleaseCueHolds = release;
    opts.MaxFrames = 40;
    const ExportResult r = ExportFrames(pl, opts, [](Frame, int) -> Status { return {}; });
    EXPECT_EQ(r.frames, release ? 21 : 40) << release;
  }
}

// The live side keeps rendering and steering from another thread while an export runs: the export still
// delivers every frame it owes and the player is left consistent.
TEST(ShowExportConcurrency, LiveRenderAndCommandsDuringAnExport) {
  auto pl = onceOf(threeScenes());
  std::atomic<bool> stop{false};
  std::atomic<int> liveFrames{0};
  std::thread live([&] {
    while (!stop.load()) {
      const Frame f = pl->Render();
      if (!f.Pix.empty()) ++liveFrames;
      pl->Next(1, true);
      pl->SetPaused(true);
      pl->SetPaused(false);
      (void)ExportActive();
    }
  });
  ExportOpts opts;
  opts.MaxFrames = 30;
  const ExportResult r = ExportFrames(pl, opts, [](Frame f, int) -> Status {
    return f.W == kW && f.H == kH ? Status{} : fail("wrong size");
  });
  stop = true;
  live.join();
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.frames, 30);
  EXPECT_GT(liveFrames.load(), 0);
  EXPECT_FALSE(pl->ExportOwned());
}

TEST(ShowExport, FitFrameScalesWithBarsOrCrops) {
  // Exact bilinear values: a 2 x 1 ramp into 4 x 2.
  Frame ramp = newFrame(2, 1);
  ramp.Pix = {0, 0, 0, 0, 255, 255, 255, 255};
  const Frame r = fitFrame(ramp, 4, 2, false);
  const std::uint8_t row[] = {0, 64, 191, 255};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(r.Pix[static_cast<std::size_t>((y * 4 + x) * 4)], row[x]) << x << "," << y;
  }

  Frame grey = newFrame(1280, 800);
  std::fill(grey.Pix.begin(), grey.Pix.end(), std::uint8_t{200});
  auto at = [](const Frame& f, int x, int y) { return f.Pix[static_cast<std::size_t>((y * f.W + x) * 4)]; };
  const Frame fit = fitFrame(grey, 1920, 1080, false);  // scale 1.35: 1728 wide, 96-pixel bars
  ASSERT_EQ(fit.W, 1920);
  ASSERT_EQ(fit.H, 1080);
  EXPECT_EQ(at(fit, 95, 540), 0);
  EXPECT_EQ(at(fit, 96, 540), 200);
  EXPECT_EQ(at(fit, 1823, 0), 200);
  EXPECT_EQ(at(fit, 1824, 1079), 0);
  const Frame crop = fitFrame(grey, 1920, 1080, true);  // scale 1.5: no bars
  EXPECT_EQ(at(crop, 0, 0), 200);
  EXPECT_EQ(at(crop, 1919, 1079), 200);

  Frame same = newFrame(1920, 1080);
  const std::uint8_t* data = same.Pix.data();
  const Frame back = fitFrame(std::move(same), 1920, 1080, true);
  EXPECT_EQ(back.Pix.data(), data);  // no work, no copy
}

TEST(ShowExport, RemoveIfExists) {
  testing::TempDir dir;
  testing::writeFile(dir / "f.mp4", "x");
  EXPECT_TRUE(removeIfExists(dir / "f.mp4"));
  EXPECT_FALSE(fs::exists(dir / "f.mp4"));
  EXPECT_TRUE(removeIfExists(dir / "f.mp4"));
}

}  // namespace
}  // namespace lw
