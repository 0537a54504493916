// The seventh group's rules that hold over a whole surface: the clock's hands, the audio meters, the
// spotlight's person, which effects skip the tone curve, and sound answers for any input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "effects/core/audio_reactive.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

const char* const kGroup7[] = {"m-vu",       "m-vhs",       "m-clock",     "m-frost",     "m-grain",     "m-radar",
                               "m-smoke",    "m-sonar",     "m-glitch",    "m-meteor",    "m-tunnel",    "m-circuit",
                               "m-garland",  "m-inkdrop",   "m-oldfilm",   "m-blizzard",  "m-confetti",  "m-droplets",
                               "m-sparkler", "m-wormhole",  "m-equalizer", "m-fireplace", "m-honeycomb", "m-lasergrid",
                               "m-ornaments", "m-spotlight"};
// The looks that return their colour without the tone curve.
const char* const kNoTone[] = {"m-clock", "m-frost", "m-smoke", "m-sonar", "m-tunnel", "m-inkdrop", "m-wormhole"};

bool noTone(std::string_view id) {
  for (const char* n : kNoTone) {
    if (id == n) return true;
  }
  return false;
}

const rgb kC1{0.9f, 0.6f, 0.3f}, kC2{0.1f, 0.2f, 0.5f};
constexpr double kAspect = 16.0 / 9;

// Runs the body with the process in the given time zone, then puts the old one back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

fxClock at(int hour, int minute = 0, int second = 0) {
  // 17 December 2026, a plain winter day.
  return fxClock(std::chrono::seconds(1'797'465'600 + hour * 3600 + minute * 60 + second));
}

rgb paint7(std::string_view id, double u, double v, double t, const fxCtx& ctx, rgb c1 = kC1, rgb c2 = kC2,
           double inten = 1, fxClock now = {}) {
  fxClaim c = fxModern7(id, u, v, t, c1, c2, 1, inten, kAspect, now, &ctx);
  EXPECT_TRUE(c.ok) << id;
  return c.c;
}

template <class F>
void eachPixel(F f) {
  for (int j = 0; j < 36; ++j) {
    for (int i = 0; i < 64; ++i) f((i + 0.5) / 64, (j + 0.5) / 36);
  }
}

// The clock hands' brightness at distance r from the centre, in the direction of the given hour (12 is up).
float handAt(fxClock now, double hour, double r) {
  const fxCtx ctx;
  double ang = hour / 12 * 2 * 3.141592653589793;
  double u = 0.5 + r * std::sin(ang) / kAspect, v = 0.5 - r * std::cos(ang);
  // Face red, hands green: the green channel is half the hands' value.
  return paint7("m-clock", u, v, 0, ctx, rgb{1, 0, 0}, rgb{0, 1, 0}, 1, now).g;
}

TEST(ModernGroup7, ClockShowsLocalTime) {
  ZoneGuard utc("UTC");
  struct Case {
    int hour;
    double hourHand;  // where the short hand points, in hours
  };
  for (Case c : {Case{0, 0}, Case{12, 0}, Case{3, 3}}) {
    fxClock now = at(c.hour);
    // The short hand reaches 0.24, the minute hand 0.36; at a full hour the minute and second hands are up.
    EXPECT_GT(handAt(now, c.hourHand, 0.15), 0.4f) << c.hour;
    EXPECT_GT(handAt(now, 0, 0.3), 0.4f) << c.hour;
    for (double off : {3.0, 6.0, 9.0}) {
      double h = std::fmod(c.hourHand + off, 12);
      if (h == 0) continue;
      EXPECT_LT(handAt(now, h, 0.15), 0.05f) << c.hour << " looking at " << h;
    }
    // Beyond the short hand's length nothing but the upright hands shows.
    EXPECT_LT(handAt(now, 3, 0.3), 0.05f) << c.hour;
  }
  // Half past: the minute hand points down, the hour hand halfway between two hours.
  EXPECT_GT(handAt(at(3, 30), 6, 0.3), 0.4f);
  EXPECT_GT(handAt(at(3, 30), 3.5, 0.15), 0.4f);
  EXPECT_LT(handAt(at(3, 30), 3, 0.3), 0.05f);
  EXPECT_LT(handAt(at(3, 30), 9, 0.3), 0.05f);
  // The second hand jumps once a second and reaches further than the minute hand.
  EXPECT_GT(handAt(at(0, 0, 15), 3, 0.37), 0.25f);
  EXPECT_LT(handAt(at(0, 0, 15), 0, 0.37), 0.05f);
  EXPECT_LT(handAt(at(0, 0, 16), 3, 0.37), 0.05f);
}

TEST(ModernGroup7, ClockFollowsTheZone) {
  float utcRight = 0, eastRight = 0;
  {
    ZoneGuard zone("UTC");
    utcRight = handAt(at(0), 3, 0.15);
  }
  {
    // Three hours east of UTC, midnight UTC is three in the morning on the wall.
    ZoneGuard zone("XYZ-3");
    eastRight = handAt(at(0), 3, 0.15);
  }
  EXPECT_LT(utcRight, 0.05f);
  EXPECT_GT(eastRight, 0.4f);
}

fxCtx withAudio(double bass, double mid, double high, double pulse) {
  fxCtx c;
  c.Audio.HasAudio = true;
  c.Audio.Bass = bass, c.Audio.Mid = mid, c.Audio.High = high, c.Audio.BeatPulse = pulse;
  return c;
}

bool dark(rgb c) { return c.r < 0.01f && c.g < 0.01f && c.b < 0.01f; }

TEST(ModernGroup7, MetersAtTheirEnds) {
  // The meter's level 0 lights its whole band; level 1 leaves only the marker on the right edge.
  const fxCtx low = withAudio(-0.16, 0, 0, 0), high = withAudio(1, 1, 1, 1);
  for (double u : {0.05, 0.5, 0.95}) EXPECT_FALSE(dark(paint7("m-vu", u, 0.25, 1, low))) << u;
  EXPECT_TRUE(dark(paint7("m-vu", 0.5, 0.25, 1, high)));
  EXPECT_FALSE(dark(paint7("m-vu", 0.999, 0.25, 1, high)));
  // On the bottom edge only the marker shows (the lower meter sits at 0.12 without levels).
  const fxCtx none = withAudio(0, 0, 0, 0);
  EXPECT_TRUE(dark(paint7("m-vu", 0.5, 1, 1, none)));
  EXPECT_FALSE(dark(paint7("m-vu", 0.12, 1, 1, none)));

  // The equalizer's level 0 lights the bars from top to bottom with the cap on the bottom edge; level 1
  // lights nothing but the cap on the top edge.
  const fxCtx eqLow = withAudio(0, 0, 0, -0.18 / 0.22);
  for (double v : {0.02, 0.5, 0.97, 1.0}) EXPECT_FALSE(dark(paint7("m-equalizer", 0.3, v, 1, eqLow))) << v;
  for (double v : {0.1, 0.5, 0.97}) EXPECT_TRUE(dark(paint7("m-equalizer", 0.3, v, 1, high))) << v;
  EXPECT_FALSE(dark(paint7("m-equalizer", 0.3, 0.001, 1, high)));

  // Without live audio and with the microphone multiplier at 1 both animate from their own clocks.
  audioReactiveMul.store(1);
  const fxCtx quiet;
  for (const char* id : {"m-vu", "m-equalizer"}) {
    int moved = 0;
    eachPixel([&](double u, double v) { moved += paint7(id, u, v, 1, quiet) == paint7(id, u, v, 2.5, quiet) ? 0 : 1; });
    EXPECT_GT(moved, 100) << id;
  }
}

TEST(ModernGroup7, SpotlightFollowsTheFirstPoint) {
  const playPoint first{0.3, 0.6, 1, "hand", false}, second{0.8, 0.2, 2, "hand", false};
  const std::vector<playPoint> both{first, second}, onlyFirst{first}, onlySecond{second};
  fxCtx a, b, c;
  a.Live.Points = both, b.Live.Points = onlyFirst, c.Live.Points = onlySecond;
  const fxCtx none;
  int differs = 0, differsNone = 0;
  eachPixel([&](double u, double v) {
    rgb pa = paint7("m-spotlight", u, v, 1, a);
    EXPECT_EQ(pa, paint7("m-spotlight", u, v, 1, b));
    differs += pa == paint7("m-spotlight", u, v, 1, c) ? 0 : 1;
    differsNone += pa == paint7("m-spotlight", u, v, 1, none) ? 0 : 1;
  });
  EXPECT_GT(differs, 100);
  EXPECT_GT(differsNone, 100);
  // The beam passes through the point itself.
  EXPECT_GT(paint7("m-spotlight", first.X, first.Y, 1, b).r, 0.3f);
}

TEST(ModernGroup7, ColoursIntensityAndTone) {
  const fxCtx ctx;
  const rgb bright{2, 2, 2}, white{1, 1, 1}, black{};
  for (const char* id : kGroup7) {
    float most = 0;
    bool sameWithOtherColours = true;
    eachPixel([&](double u, double v) {
      // No intensity is black everywhere.
      EXPECT_EQ(paint7(id, u, v, 3.3, ctx, kC1, kC2, 0), black) << id;
      rgb c = paint7(id, u, v, 3.3, ctx, bright, bright, 2);
      most = std::max({most, c.r, c.g, c.b});
      sameWithOtherColours =
          sameWithOtherColours && paint7(id, u, v, 3.3, ctx, white, black) == paint7(id, u, v, 3.3, ctx);
    });
    // Bright colours and a high intensity pass beyond 1 only where the tone curve is skipped.
    if (noTone(id)) {
      EXPECT_GT(most, 1.0f) << id;
    } else {
      EXPECT_LE(most, 1.0f) << id;
    }
    std::string_view sid = id;
    bool ignoresColours = sid == "m-confetti" || sid == "m-ornaments" || sid == "m-vu";
    EXPECT_EQ(sameWithOtherColours, ignoresColours) << id;
  }
}

TEST(ModernGroups67, ABlackColourIsUsedAsGiven) {
  // These groups have no built-in colours: a black colour is painted as black, so a barely blue one looks
  // all but the same.
  const fxCtx ctx;
  const rgb zero{}, nearZero{0, 0, 0.001f};
  std::vector<const char*> ids(std::begin(kGroup7), std::end(kGroup7));
  ids.insert(ids.end(), {"m-ink", "m-depth"});
  for (const char* id : ids) {
    for (int which = 0; which < 2; ++which) {
      float worst = 0;
      eachPixel([&](double u, double v) {
        rgb a = fxModernLive(id, {}, u, v, 3.3, which ? kC1 : zero, which ? zero : kC2, 1, 1, kAspect, ctx).c;
        rgb b = fxModernLive(id, {}, u, v, 3.3, which ? kC1 : nearZero, which ? nearZero : kC2, 1, 1, kAspect, ctx).c;
        worst = std::max({worst, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
      });
      EXPECT_LT(worst, 0.01f) << id << (which ? " second colour" : " first colour");
    }
  }
}

TEST(ModernGroups67, AnyInputGivesASoundAnswer) {
  // Every effect of both groups, fed values that are not numbers or far out of range in each argument:
  // the sanitizers watch every integer conversion, and the toned looks stay inside 0..1.
  std::vector<const char*> ids(std::begin(kGroup7), std::end(kGroup7));
  ids.insert(ids.end(), {"m-ink", "m-depth"});
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double bad[] = {nan, 1e300, -1e300, inf, -inf};
  fxCtx loud = withAudio(1, 1, 1, 1);
  const playPoint pt{nan, 1e300, 1, "hand", true};
  loud.Live.Points = std::span<const playPoint>(&pt, 1);
  audioReactiveMul.store(1);
  for (const char* id : ids) {
    for (const fxCtx* ctx : {static_cast<const fxCtx*>(&loud), static_cast<const fxCtx*>(nullptr)}) {
      for (double b : bad) {
        for (int arg = 0; arg < 7; ++arg) {
          double in[6] = {0.3, 0.6, 2.0, 1.0, 1.0, kAspect};  // u, v, t, scale, inten, aspect
          if (arg < 6) {
            in[arg] = b;
          } else {
            for (double& x : in) x = b;
          }
          fxClaim c = fxModern6(id, in[0], in[1], in[2], kC1, kC2, in[3], in[4], in[5], at(3), ctx);
          ASSERT_TRUE(c.ok) << id;
          if (!noTone(id)) {
            for (float ch : {c.c.r, c.c.g, c.c.b}) EXPECT_TRUE(ch >= 0 && ch <= 1) << id << " arg " << arg << " " << b;
          }
          // A far-off time alone changes nothing about the range (without audio lifting the untoned looks).
          if (arg == 2 && std::isfinite(b) && !ctx) {
            for (float ch : {c.c.r, c.c.g, c.c.b}) EXPECT_TRUE(ch >= 0 && ch <= 1) << id << " t " << b;
          }
        }
      }
    }
  }
}

TEST(ModernGroup7, ConfettiLaidOutPerFrameMatchesAnyOrder) {
  // The pieces are laid out once per moment and surface shape; asking in a scrambled order of times and
  // shapes must give what asking each alone gives.
  const fxCtx ctx;
  auto frame = [&](double t, double aspect) {
    std::vector<rgb> out;
    eachPixel([&](double u, double v) {
      out.push_back(fxModern7("m-confetti", u, v, t, kC1, kC2, 1, 1, aspect, {}, &ctx).c);
    });
    return out;
  };
  auto a = frame(3.3, kAspect), b = frame(3.3, 1.0), c = frame(7.1, kAspect);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  std::vector<rgb> mixed;
  eachPixel([&](double u, double v) {
    fxModern7("m-confetti", u, v, 7.1, kC1, kC2, 1, 1, kAspect, {}, &ctx);
    fxModern7("m-confetti", u, v, 3.3, kC1, kC2, 1, 1, 1.0, {}, &ctx);
    mixed.push_back(fxModern7("m-confetti", u, v, 3.3, kC1, kC2, 1, 1, kAspect, {}, &ctx).c);
  });
  EXPECT_EQ(mixed, a);
}

TEST(ModernGroups67, RoutedStraightToTheirLinkWithTheirEffect) {
  std::set<modernFx> seen;
  for (const char* id : kGroup7) {
    modernRoute r = modernRouteOf(id);
    EXPECT_EQ(r.dest, modernDest::Link7) << id;
    EXPECT_NE(r.fx, modernFx::None) << id;
    seen.insert(r.fx);
  }
  for (const char* id : {"m-ink", "m-depth"}) {
    EXPECT_EQ(modernRouteOf(id).dest, modernDest::Link6) << id;
    seen.insert(modernRouteOf(id).fx);
  }
  EXPECT_EQ(seen.size(), std::size(kGroup7) + 2);
  // Near misses are not in the table.
  for (const char* id : {"m-VU", "m-vu ", "m-clocks", "m-Ink"}) EXPECT_EQ(modernRouteOf(id).dest, modernDest::Fallback);
}

TEST(ModernGroup7, OtherIdsGoToTheLastLink) {
  const fxCtx ctx;
  for (const char* id : {"m-vux", "m-VU", "m-clocks", "m-spotlights", "m-ink", "m-fire", ""}) {
    fxClaim c = fxModern7(id, 0.3, 0.4, 1, kC1, kC2, 1, 1, 1, {}, &ctx);
    EXPECT_FALSE(c.ok) << id;
    EXPECT_EQ(c.c, rgb{}) << id;
  }
}

}  // namespace
}  // namespace lw
