#include "wled/wled_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testing/wled_emulator.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<WLEDProfile> profile(int count, bool limiter = true) {
  auto p = std::make_shared<WLEDProfile>();
  p->Count = count;
  p->HasRGB = true;
  p->ABLmA = limiter ? 850 : 0;
  p->RealtimeFPS = 40;
  return p;
}

// A picture of w x h pixels of one colour.
WLEDFrame flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto pix = std::make_shared<std::vector<std::uint8_t>>();
  for (int i = 0; i < w * h; ++i) pix->insert(pix->end(), {r, g, b, 255});
  return {w, h, pix};
}

std::vector<std::uint8_t> frameOf(WLEDSync& s, const WLEDFrame& f) { return s.Frame(f.W, f.H, *f.RGBA, 0, 0); }

TEST(WLEDSync, SmoothingBrightnessAndLayouts) {
  WLEDSync s;
  s.P = profile(2);
  s.Opts.Saturate = 1;        // grey-free colours keep their values
  s.Opts.Brightness = 1;      // scale 1 with the limiter on
  auto first = frameOf(s, flat(4, 4, 100, 200, 0));
  EXPECT_EQ(first, (std::vector<std::uint8_t>{100, 200, 0, 100, 200, 0}));  // the first frame is not smoothed
  auto second = frameOf(s, flat(4, 4, 200, 0, 0));
  EXPECT_EQ(second, (std::vector<std::uint8_t>{150, 150, 0, 150, 150, 0}));  // up by half, down by a quarter
  EXPECT_EQ(frameOf(s, flat(4, 4, 200, 0, 0))[0], 175);
  EXPECT_EQ(frameOf(s, flat(4, 4, 0, 0, 0))[0], 131);

  // Without a current limiter the default brightness never goes above 54.
  WLEDSync capped;
  capped.P = profile(3, false);
  for (std::uint8_t v : frameOf(capped, flat(2, 2, 255, 255, 255))) EXPECT_EQ(v, 54);

  auto rgbw = profile(2);
  rgbw->HasWhite = true;
  WLEDSync w;
  w.P = rgbw;
  w.Opts.Saturate = w.Opts.Brightness = 1;
  EXPECT_EQ(frameOf(w, flat(1, 1, 10, 20, 30)), (std::vector<std::uint8_t>{10, 20, 30, 0, 10, 20, 30, 0}));
  auto whiteOnly = profile(1);
  whiteOnly->HasRGB = false;
  WLEDSync g;
  g.P = whiteOnly;
  g.Opts.Saturate = g.Opts.Brightness = 1;
  EXPECT_EQ(frameOf(g, flat(1, 1, 100, 200, 50)), (std::vector<std::uint8_t>{153, 153, 153}));  // (3000+11800+550)/100
}

TEST(WLEDSync, PictureMapping) {
  const WLEDRGBf sat = wledSat(1.25, 200, 100, 50);
  EXPECT_DOUBLE_EQ(sat.r, 218.875);
  EXPECT_DOUBLE_EQ(sat.g, 93.875);
  EXPECT_DOUBLE_EQ(sat.b, 31.375);
  EXPECT_EQ(hostOnly("10.0.0.5:8080"), "10.0.0.5");
  EXPECT_EQ(hostOnly("host/x"), "host");

  // A 8 x 4 picture whose column x has red 10 x.
  std::vector<std::uint8_t> pix;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) pix.insert(pix.end(), {static_cast<std::uint8_t>(10 * x), 0, 0, 255});
  }
  WLEDSync s;
  s.Opts.Mode = 1;
  auto across = s.Map(8, 4, pix, 2);
  EXPECT_DOUBLE_EQ(across[0], 20);  // columns 0..4 (one shared with the next band)
  EXPECT_DOUBLE_EQ(across[3], 55);  // columns 4..7
  s.Opts.Reverse = true;
  EXPECT_DOUBLE_EQ(s.Map(8, 4, pix, 2)[0], 55);  // the first LED shows the right-hand edge
  auto many = s.Map(8, 4, pix, 20);
  EXPECT_DOUBLE_EQ(many[0], many[3]);  // more LEDs than columns share bands
  s.Opts.Reverse = false;
  s.Opts.Mode = 2;
  EXPECT_DOUBLE_EQ(s.Map(8, 4, pix, 1)[0], 5);  // the box round the top-left corner: columns 0..1
  s.Opts.Mode = 9;
  EXPECT_DOUBLE_EQ(s.Map(8, 4, pix, 1)[0], 35);  // any other mode: the whole picture
  EXPECT_DOUBLE_EQ(WLEDEnergy(8, 4, pix, 8, 4, pix), 0);
  EXPECT_DOUBLE_EQ(WLEDEnergy(8, 4, pix, 4, 8, pix), 0);
}

TEST(WLEDSync, RefusesWithoutTheManagerAndCountsFailures) {
  WLEDSync bare;
  bare.P = profile(1);
  EXPECT_EQ(bare.Run({}).error().message(),
            "standalone sync bypasses the manager's arm, preflight and write guards; run it through WLEDManager");

  // 29 failures in a row are survived; the 30th of the next run of failures ends the stream.
  WLEDSync s;
  s.P = profile(1);
  s.Sample = [] { return std::pair{flat(1, 1, 9, 9, 9), true}; };
  std::atomic<int> calls{0};
  s.Send = [&](std::span<const std::uint8_t>) -> Status {
    const int n = ++calls;
    if (n == 30) return {};
    return fail("boom");
  };
  auto st = s.Run({});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "stream failed 30 frames in a row: boom");
  EXPECT_EQ(calls.load(), 60);
  EXPECT_EQ(s.LastFrame().first, (std::vector<std::uint8_t>{5, 5, 5}));  // 9 at the default 0.6
}

TEST(WLEDSync, AutoSwitchesToUdpRealtimeWhenTheControllerReportsNoLiveData) {
  testing::WledEmuOptions o;
  o.address = "127.64.23.1";
  o.leds = 4;
  testing::WledEmulator emu(o);
  auto info = emu.info();
  emu.setFault("/json/info", testing::wledEmuAnswer(200, json::write(info).value()));  // never live
  auto p = profile(4);
  p->Host = emu.host();
  WLEDSync s;
  s.P = p;
  s.C = NewWLEDClient(emu.base());
  s.NoRestore = true;
  s.Sample = [] { return std::pair{flat(2, 2, 200, 0, 0), true}; };
  std::string local;
  s.OnLocalIP = [&](std::string_view ip) -> Status {
    local = std::string(ip);
    return {};
  };
  CancelSource stop;
  Status result = fail("not run");
  std::thread run([&] { result = s.Run(stop.token()); });
  ASSERT_TRUE(emu.waitDatagrams(13, 5000));
  const auto start = std::chrono::steady_clock::now();
  while (s.Notice() != "the controller did not report live data over DDP, switched to UDP realtime" &&
         std::chrono::steady_clock::now() - start < 5s) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(emu.waitDatagrams(16, 5000));
  stop.cancel();
  run.join();
  EXPECT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(local, "127.0.0.1");
  int ddp = 0, udp = 0;
  for (const auto& d : emu.datagrams()) (d.receiver == "ddp" ? ddp : udp)++;
  EXPECT_EQ(ddp, 12);
  EXPECT_GE(udp, 2);
  // First frame raw at 0.6 of the cap: 200 * 0.6 = 120, saturated red stays red.
  EXPECT_EQ(emu.ledBytes()[1], 0);
  EXPECT_GT(emu.ledBytes()[0], 100);
}

}  // namespace
}  // namespace lw
