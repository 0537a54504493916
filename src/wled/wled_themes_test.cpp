#include "wled/wled_themes.h"

#include <gtest/gtest.h>

#include "testing/wled_emulator.h"

namespace lw {
namespace {

using json::Value;

std::string text(const Value& v) { return json::write(v).value_or("<unwritable>"); }

// A strip with a limiter, one segment of 100 LEDs and the effects the themes look for (some missing).
WLEDProfile strip() {
  WLEDProfile p;
  p.Count = 100;
  p.HasRGB = true;
  p.ABLmA = 850;
  p.LenClass = "medium";
  p.Effects = {"Solid", " chase 2 ", "Breathe", "Running", "Sparkle", "Twinkle", "RSVD", "Fire Flicker", "Chase",
               "Lightning", "Black Hole"};
  p.FxData = {"", "", "", "", "", "", "", "", "", "", "!,!;;;2"};
  p.Palettes = {"Default", "* Colors Only"};
  WLEDSeg s;
  s.Stop = 100;
  p.Segs = {s};
  return p;
}

const Value& seg0(const WLEDPlan& p, int id) { return p.Presets.at(id).findExact("seg")->items().at(0); }

TEST(WLEDThemes, SeasonalWindows) {
  struct Case {
    int month, day;
    const char* id;  // nullptr: no theme
    const char* reason;
  } cases[] = {{12, 25, "christmas", "December"}, {12, 26, "christmas", "December"},
               {12, 27, "newyear", "New Year's week"}, {1, 2, "newyear", "New Year's week"},
               {1, 3, "winter", "winter"},       {3, 9, "winter", "winter"},
               {2, 14, "valentines", "Valentine's Day week"}, {3, 18, "easter", "spring"},
               {5, 31, "easter", "spring"},      {6, 20, "july4", "Fourth of July"},
               {7, 5, "july4", "Fourth of July"}, {6, 1, nullptr, ""}, {6, 19, nullptr, ""},
               {7, 6, nullptr, ""},              {9, 30, nullptr, ""}};
  for (const Case& c : cases) {
    auto s = WLEDSeasonalTheme(c.month, c.day);
    if (!c.id) {
      ASSERT_FALSE(s.has_value()) << c.month << "-" << c.day;
      EXPECT_EQ(s.error().message(), "no seasonal theme applies to this date, pick one");
      continue;
    }
    ASSERT_TRUE(s.has_value()) << c.month << "-" << c.day;
    EXPECT_EQ(s->id, c.id) << c.month << "-" << c.day;
    EXPECT_EQ(s->reason, c.reason);
  }
}

TEST(WLEDThemes, TableAndLookupById) {
  const auto themes = WLEDThemes();
  ASSERT_EQ(themes.size(), 10u);
  EXPECT_EQ(themes.front().ID, "christmas");
  EXPECT_EQ(themes.back().ID, "winter");
  for (const WLEDTheme& t : themes) EXPECT_EQ(t.Colors.size(), 4u) << t.ID;
  EXPECT_EQ(WLEDThemeByID("  Christmas ").theme.Name, "Christmas");
  EXPECT_FALSE(WLEDThemeByID("diwali").found);
  EXPECT_TRUE(WLEDThemeByID("diwali").theme.ID.empty());
}

TEST(WLEDThemes, PlanFallsBackSkipsAndNumbers) {
  WLEDProfile p = strip();
  auto xmas = WLEDBuildPlan(p, 0, 0, 0, WLEDThemeByID("christmas").theme);
  ASSERT_TRUE(xmas.has_value()) << xmas.error().message();
  EXPECT_EQ(xmas->Order, (std::vector<int>{150, 151, 152, 153, 154}));
  EXPECT_EQ(xmas->Dur, (std::vector<int>{250, 250, 200, 200, 150}));
  EXPECT_EQ(xmas->Notes.front(), R"(preset 150: Candy chase uses effect " chase 2 " (id 1))");
  EXPECT_EQ(text(seg0(*xmas, 151)), R"({"id":0,"start":0,"stop":100,"fx":5,"sx":80,"ix":160,"pal":1,)"
                                    R"("col":[[255,0,0],[0,180,20],[255,147,41]],"on":true,"bri":255,"frz":false})");
  EXPECT_EQ(text(xmas->Playlist), R"({"ps":[150,151,152,153,154],"dur":[250,250,200,200,150],"transition":20,)"
                                  R"("repeat":0})");

  // Halloween: no "Halloween Eyes" on this firmware; the next usable look takes the next id.
  auto hw = WLEDBuildPlan(p, 20, 0, 0, WLEDThemeByID("halloween").theme);
  ASSERT_TRUE(hw.has_value());
  EXPECT_EQ(hw->Order, (std::vector<int>{20, 21, 22, 23}));
  EXPECT_EQ(hw->Skipped, (std::vector<std::string>{"Eyes in the dark (no matching effect on this firmware: Halloween Eyes)"}));

  // A 2D-only effect matched by name is skipped on a strip and used on a matrix.
  WLEDTheme t;
  t.ID = "t";
  t.Colors = {{1, 2, 3}};
  t.Looks = {{"hole", {"Black Hole"}, {0}, 10, 10, {}, 1}, {"calm", {"Solid"}, {0}, 10, 10, {}, 1}};
  auto flat = WLEDBuildPlan(p, 0, 0, 0, t);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->Order, (std::vector<int>{150}));
  EXPECT_EQ(flat->Skipped.size(), 1u);
  p.Matrix = true;
  EXPECT_EQ(WLEDBuildPlan(p, 0, 0, 0, t)->Order.size(), 2u);

  p.Effects = {"Solid"};
  auto none = WLEDBuildPlan(p, 0, 0, 0, WLEDThemeByID("halloween").theme);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(), R"(no effect of theme "halloween" exists on this controller)");
  p.Effects.clear();
  EXPECT_EQ(WLEDBuildPlan(p, 0, 0, 0, t).error().message(), "the controller did not report its effect list");
}

TEST(WLEDThemes, BrightnessColoursSegmentsAndSpeeds) {
  const WLEDTheme xmas = WLEDThemeByID("christmas").theme;
  struct Bri {
    int asked, limiter, want;
    bool note;
  } bris[] = {{0, 850, 160, false}, {0, 0, 90, true}, {50, 0, 50, true}, {300, 850, 255, false}};
  for (const Bri& b : bris) {
    WLEDProfile p = strip();
    p.ABLmA = b.limiter;
    auto plan = WLEDBuildPlan(p, 0, b.asked, 0, xmas);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(text(*plan->Presets.at(150).findExact("bri")), std::to_string(b.want)) << b.asked;
    const std::string note = "brightness capped at " + std::to_string(b.want) + " because the current limiter is off";
    EXPECT_EQ(plan->Notes.back() == note, b.note) << b.asked;
  }

  WLEDProfile rgbw = strip();
  rgbw.HasWhite = true;
  auto w = WLEDBuildPlan(rgbw, 0, 0, 0, xmas);
  // "Warm glow" uses colours 2, 3, 2: warm white with its white share, white on the white channel alone.
  EXPECT_EQ(text(*seg0(*w, 153).findExact("col")), "[[255,147,41,160],[0,0,0,255],[255,147,41,160]]");
  EXPECT_EQ(text(wledColorArr({255, 147, 41}, true, false)), "[255,147,41,0]");
  EXPECT_EQ(text(wledColorArr({255, 255, 255}, true, false)), "[0,0,0,255]");
  EXPECT_EQ(text(wledColorArr({1, 2, 3}, false, true)), "[1,2,3]");

  WLEDProfile whiteOnly = strip();
  whiteOnly.HasRGB = false;
  whiteOnly.HasWhite = true;
  EXPECT_EQ(text(*seg0(*WLEDBuildPlan(whiteOnly, 0, 0, 0, xmas), 150).findExact("col")), "[[255],[0],[255]]");

  WLEDProfile segs = strip();
  segs.Segs.clear();
  auto one = WLEDBuildPlan(segs, 0, 0, 0, xmas);
  EXPECT_EQ(text(*one->Presets.at(150).findExact("seg")).substr(0, 30), R"([{"id":0,"start":0,"stop":100,)");
  WLEDSeg empty;
  empty.ID = 1;
  empty.Start = empty.Stop = 40;
  segs.Segs = {empty};
  EXPECT_EQ(text(*WLEDBuildPlan(segs, 0, 0, 0, xmas)->Presets.at(150).findExact("seg")), "[]");

  struct Tune {
    const char* cls;
    int sx, ix, wantSx, wantIx;
  } tunes[] = {{"huge", 140, 180, 182, 162}, {"huge", 200, 10, 255, 9}, {"long", 100, 50, 115, 50},
               {"short", 90, 50, 76, 50},   {"medium", 90, 50, 90, 50}};
  for (const Tune& t : tunes) {
    const auto r = wledLengthTune(t.cls, t.sx, t.ix);
    EXPECT_EQ(r.sx, t.wantSx) << t.cls << " " << t.sx;
    EXPECT_EQ(r.ix, t.wantIx) << t.cls << " " << t.ix;
  }
}

TEST(WLEDThemes, PreviewStateAndLocalRun) {
  auto plan = WLEDBuildPlan(strip(), 0, 0, 0, WLEDThemeByID("christmas").theme);
  ASSERT_TRUE(plan.has_value());
  auto st = plan->PreviewState(0);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(text(*st), R"({"on":true,"bri":160,"seg":[{"id":0,"start":0,"stop":100,"fx":1,"sx":90,"ix":120,)"
                       R"("pal":0,"col":[[255,0,0],[255,255,255],[0,180,20]],"on":true,"bri":255}]})");
  for (int k : {-1, 5}) EXPECT_EQ(plan->PreviewState(k).error().message(), "look " + std::to_string(k) + " out of range");

  // The run posts each look, then waits its dwell; a cancel during a wait ends it without another post.
  testing::WledEmulator emu(testing::wledEmuAt("127.64.20.1"));
  auto c = NewWLEDClient(emu.base());
  CancelSource src;
  std::vector<std::chrono::milliseconds> waits;
  int checks = 0, posted = 0;
  Status r = plan->RunLocalHook(
      src.token(), *c,
      [&](const CancelToken&, Clock::Duration d) {
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(d));
        if (waits.size() == 6) src.cancel();
      },
      [&] {
        ++checks;
        return Status{};
      },
      [&](const Value&) { ++posted; });
  EXPECT_TRUE(r.has_value());
  EXPECT_EQ(checks, 6);
  EXPECT_EQ(posted, 6);
  EXPECT_EQ(waits.front(), std::chrono::milliseconds(25000));
  EXPECT_EQ(waits.back(), std::chrono::milliseconds(25000));  // the sixth look is look 0 again

  // A failing check ends the run with its error before any post.
  emu.clearRequests();
  r = plan->RunLocalHook({}, *c, nullptr, [] { return Status(fail("moved")); }, nullptr);
  EXPECT_EQ(r.error().message(), "moved");
  EXPECT_TRUE(emu.requests().empty());
}

}  // namespace
}  // namespace lw
