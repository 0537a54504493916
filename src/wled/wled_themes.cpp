#include "wled/wled_themes.h"

#include <algorithm>

#include "base/format.h"
#include "wled/wled_types.h"

namespace lw {

using json::Value;

namespace {

using Strs = std::vector<std::string>;

const Strs kTwinkles = {"Twinklefox", "Twinkle", "Colortwinkles", "Sparkle"};
const Strs kChases = {"Chase", "Chase 2", "Running"};

WLEDLook look(std::string label, Strs fx, std::vector<int> cols, int sx, int ix, int dwell, Strs pal = {}) {
  return WLEDLook{std::move(label), std::move(fx), std::move(cols), sx, ix, std::move(pal), dwell};
}

struct Window {
  const char* id;
  int from, to;  // month * 100 + day, both inclusive
  const char* reason;
};

// In the order they are looked at; none wraps the year end, so New Year's week has two rows.
constexpr Window wledSeasonWindows[] = {
    {"newyear", 1227, 1231, "New Year's week"}, {"christmas", 1201, 1226, "December"},
    {"newyear", 101, 102, "New Year's week"},   {"winter", 103, 207, "winter"},
    {"valentines", 208, 214, "Valentine's Day week"}, {"winter", 215, 309, "winter"},
    {"stpatricks", 310, 317, "St. Patrick's Day week"}, {"easter", 318, 531, "spring"},
    {"july4", 620, 705, "Fourth of July"},      {"halloween", 1001, 1031, "October"},
    {"thanksgiving", 1101, 1130, "November"},
};

Value intArray(const std::vector<int>& v) {
  Value a = Value::array();
  for (int x : v) a.push(Value::integer(x));
  return a;
}

}  // namespace

std::vector<WLEDTheme> WLEDThemes() {
  const WLEDColor red{255, 0, 0}, white{255, 255, 255}, warm{255, 147, 41};
  return {
      {"christmas", "Christmas", {red, {0, 180, 20}, warm, white},
       {look("Candy chase", {"Theater", "Chase 2"}, {0, 3, 1}, 90, 120, 25),
        look("Tree twinkle", kTwinkles, {0, 1, 2}, 80, 160, 25, {"* Colors Only"}),
        look("Red green running", {"Running"}, {0, 1, 3}, 90, 140, 20),
        look("Warm glow", {"Breathe", "Fade"}, {2, 3, 2}, 40, 128, 20),
        look("Sparkle snow", {"Sparkle", "Glitter"}, {3, 1, 3}, 110, 128, 15)},
       {"candycane", "snowfall", "twinkletree"}, true},
      {"halloween", "Halloween", {{255, 90, 0}, {140, 0, 255}, {90, 255, 0}, white},
       {look("Pumpkin fire", {"Fire Flicker", "Candle", "Fire 2012"}, {0, 1, 0}, 120, 180, 30),
        look("Haunt chase", kChases, {1, 0, 2}, 100, 128, 25),
        look("Eyes in the dark", {"Halloween Eyes"}, {0, 1, 2}, 100, 160, 25),
        look("Purple breathe", {"Breathe"}, {1, 2, 1}, 50, 128, 20),
        look("Storm flash", {"Lightning", "Chase Flash", "Strobe"}, {3, 1, 3}, 110, 80, 15)},
       {"witchbrew", "lightning", "embers"}, false},
      {"thanksgiving", "Thanksgiving / Autumn", {{255, 90, 0}, {255, 170, 0}, {150, 40, 0}, warm},
       {look("Harvest glow", {"Fade", "Breathe"}, {0, 1, 2}, 40, 128, 30),
        look("Falling leaves", {"Sparkle", "Twinkle"}, {0, 1, 2}, 70, 150, 25),
        look("Hearth", {"Candle", "Fire Flicker"}, {0, 2, 1}, 80, 170, 30)},
       {"embers", "aurora"}, true},
      {"valentines", "Valentine's Day", {{255, 20, 120}, red, white, {255, 60, 160}},
       {look("Heartbeat", {"Breathe"}, {0, 1, 3}, 70, 128, 25),
        look("Pink twinkle", kTwinkles, {0, 2, 3}, 70, 150, 25),
        look("Rose chase", kChases, {0, 1, 2}, 80, 128, 20)},
       {"heartbeat", "aurora"}, false},
      {"july4", "Fourth of July", {red, white, {0, 70, 255}, {255, 200, 120}},
       {look("Stripes", {"Theater", "Chase 2"}, {0, 1, 2}, 100, 120, 25),
        look("Fireworks", {"Fireworks", "Fireworks 1D", "Sparkle"}, {0, 1, 2}, 128, 160, 30),
        look("Patriot twinkle", kTwinkles, {0, 1, 2}, 90, 150, 20)},
       {"fireworks", "candycane"}, false},
      {"stpatricks", "St. Patrick's Day", {{0, 180, 20}, {90, 255, 0}, {255, 170, 0}, white},
       {look("Clover chase", kChases, {0, 1, 3}, 90, 130, 25),
        look("Gold glitter", {"Sparkle", "Glitter"}, {0, 2, 1}, 110, 128, 20),
        look("Green wave", {"Breathe", "Fade"}, {0, 1, 0}, 50, 128, 25)},
       {"aurora", "twinkletree"}, false},
      {"easter", "Easter / Spring", {{255, 120, 200}, {120, 255, 160}, {255, 240, 90}, {150, 170, 255}},
       {look("Pastel fade", {"Fade", "Breathe"}, {0, 1, 2}, 50, 128, 25),
        look("Pastel twinkle", kTwinkles, {0, 1, 3}, 70, 150, 25),
        look("Pastel chase", kChases, {0, 2, 3}, 80, 128, 20)},
       {"aurora", "twinkletree"}, false},
      {"newyear", "New Year's Eve", {{255, 170, 0}, white, {190, 190, 255}, {140, 0, 255}},
       {look("Champagne sparkle", {"Sparkle", "Glitter"}, {0, 1, 2}, 120, 150, 20),
        look("Countdown fireworks", {"Fireworks", "Fireworks 1D"}, {0, 1, 3}, 140, 180, 30),
        look("Gold chase", kChases, {0, 1, 2}, 120, 128, 20)},
       {"fireworks", "twinkletree"}, false},
      {"hanukkah", "Hanukkah", {{0, 70, 255}, white, {120, 200, 255}, {255, 170, 0}},
       {look("Blue and white chase", kChases, {0, 1, 2}, 80, 128, 25),
        look("Menorah glow", {"Candle", "Breathe"}, {3, 0, 1}, 70, 150, 30),
        look("Ice twinkle", kTwinkles, {0, 1, 2}, 70, 150, 25)},
       {"twinkletree", "snowfall"}, false},
      {"winter", "Winter White", {{120, 200, 255}, white, {0, 70, 255}, warm},
       {look("Snowfall", {"Sparkle", "Glitter", "Twinkle"}, {1, 0, 2}, 80, 140, 25),
        look("Ice breathe", {"Breathe", "Fade"}, {0, 1, 2}, 40, 128, 25),
        look("Frost chase", kChases, {0, 1, 2}, 70, 128, 20)},
       {"snowfall", "aurora"}, true},
  };
}

WLEDThemeFound WLEDThemeByID(std::string_view id) {
  const std::string want = wledNorm(id);
  for (WLEDTheme& t : WLEDThemes()) {
    if (t.ID == want) return {std::move(t), true};
  }
  return {};
}

Result<WLEDSeason> WLEDSeasonalTheme(int month, int day) {
  const int key = month * 100 + day;
  for (const Window& w : wledSeasonWindows) {
    if (w.from <= key && key <= w.to) return WLEDSeason{w.id, w.reason};
  }
  return fail("no seasonal theme applies to this date, pick one");
}

int clampI(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

WLEDSpeedIntensity wledLengthTune(std::string_view lenClass, int sx, int ix) {
  if (lenClass == "huge") {
    sx = sx * 130 / 100;
    ix = ix * 90 / 100;
  } else if (lenClass == "long") {
    sx = sx * 115 / 100;
  } else if (lenClass == "short") {
    sx = sx * 85 / 100;
  }
  return {clampI(sx, 0, 255), clampI(ix, 0, 255)};
}

Value wledColorArr(WLEDColor c, bool hasWhite, bool warmWhiteTheme) {
  std::vector<int> v = {c.R, c.G, c.B};
  if (hasWhite) {
    if (c.R == 255 && c.G == 255 && c.B == 255) {
      v = {0, 0, 0, 255};
    } else if (warmWhiteTheme && c.R == 255 && c.G == 147 && c.B == 41) {
      v.push_back(160);
    } else {
      v.push_back(0);
    }
  }
  return intArray(v);
}

namespace {

Value lookColours(const WLEDProfile& p, const WLEDTheme& theme, const WLEDLook& l) {
  Value cols = Value::array();
  if (!p.HasRGB) {
    for (int x : {255, 0, 255}) cols.push(intArray({x}));
    return cols;
  }
  const bool white = p.HasWhite && p.HasRGB;
  const int n = static_cast<int>(theme.Colors.size());
  for (int idx : l.Cols) {
    if (n == 0) break;
    cols.push(wledColorArr(theme.Colors[static_cast<std::size_t>(((idx % n) + n) % n)], white, theme.WarmWhite));
  }
  return cols;
}

Value segmentObject(const WLEDSeg& s, int fx, WLEDSpeedIntensity t, int pal, const Value& cols) {
  Value o = Value::object();
  o.add("id", Value::integer(s.ID));
  o.add("start", Value::integer(s.Start));
  o.add("stop", Value::integer(s.Stop));
  o.add("fx", Value::integer(fx));
  o.add("sx", Value::integer(t.sx));
  o.add("ix", Value::integer(t.ix));
  o.add("pal", Value::integer(pal));
  o.add("col", cols);
  o.add("on", Value::boolean(true));
  o.add("bri", Value::integer(255));
  o.add("frz", Value::boolean(false));
  return o;
}

}  // namespace

Result<WLEDPlan> WLEDBuildPlan(const WLEDProfile& p, int presetBase, int brightness, int transition,
                               const WLEDTheme& theme) {
  if (p.Effects.empty()) return fail("the controller did not report its effect list");
  if (presetBase == 0) presetBase = 150;
  if (transition == 0) transition = 20;
  if (brightness == 0) brightness = 160;
  brightness = clampI(brightness, 1, p.BrightnessCap());

  WLEDPlan plan;
  plan.Theme = theme.ID;
  std::vector<WLEDSeg> segs = p.Segs;
  if (segs.empty()) {
    WLEDSeg s;
    s.Stop = p.Count;
    segs.push_back(s);
  }
  int id = presetBase;
  for (const WLEDLook& l : theme.Looks) {
    const WLEDProfile::EffectMatch fx = p.EffectID(l.Effects);
    if (!fx.found || (p.FxIs2DOnly(fx.id) && !p.Matrix)) {
      plan.Skipped.push_back(format("%s (no matching effect on this firmware: %s)", l.Label, wledJoin(l.Effects, "/")));
      continue;
    }
    const WLEDSpeedIntensity tuned = wledLengthTune(p.LenClass, l.Sx, l.Ix);
    int pal = 0;
    if (!l.Pal.empty()) {
      const WLEDProfile::PaletteMatch pm = p.PaletteID(l.Pal);
      if (pm.found) pal = pm.id;
    }
    const Value cols = lookColours(p, theme, l);
    Value segList = Value::array();
    for (const WLEDSeg& s : segs) {
      if (s.Start < s.Stop) segList.push(segmentObject(s, fx.id, tuned, pal, cols));
    }
    Value preset = Value::object();
    preset.add("on", Value::boolean(true));
    preset.add("bri", Value::integer(brightness));
    preset.add("transition", Value::integer(transition));
    preset.add("n", Value::string(theme.Name + " - " + l.Label));
    preset.add("seg", std::move(segList));
    plan.Presets[id] = std::move(preset);
    plan.Order.push_back(id);
    plan.Dur.push_back(l.DwellS * 10);
    plan.Notes.push_back(format("preset %d: %s uses effect %q (id %d)", id, l.Label, fx.name, fx.id));
    ++id;
  }
  if (plan.Order.empty()) return fail(format("no effect of theme %q exists on this controller", theme.ID));
  plan.Playlist = Value::object();
  plan.Playlist.add("ps", intArray(plan.Order));
  plan.Playlist.add("dur", intArray(plan.Dur));
  plan.Playlist.add("transition", Value::integer(transition));
  plan.Playlist.add("repeat", Value::integer(0));
  if (p.ABLmA == 0) plan.Notes.push_back(format("brightness capped at %d because the current limiter is off", brightness));
  return plan;
}

Result<Value> WLEDPlan::PreviewState(int k) const {
  if (k < 0 || k >= static_cast<int>(Order.size())) return fail(format("look %d out of range", k));
  auto it = Presets.find(Order[static_cast<std::size_t>(k)]);
  if (it == Presets.end()) return fail(format("look %d out of range", k));
  const Value& preset = it->second;
  Value st = Value::object();
  st.add("on", Value::boolean(true));
  const Value* bri = preset.findExact("bri");
  st.add("bri", bri ? *bri : Value::integer(0));
  Value segs = Value::array();
  if (const Value* ps = preset.findExact("seg"); ps && ps->isArray()) {
    for (const Value& s : ps->items()) {
      Value o = Value::object();
      for (const json::Member& m : s.members()) {
        if (m.first != "frz") o.add(m.first, m.second);
      }
      segs.push(std::move(o));
    }
  }
  st.add("seg", std::move(segs));
  return st;
}

Status WLEDPlan::RunLocalHook(const CancelToken& ctx, WLEDClient& c, const WaitFn& wait,
                              const std::function<Status()>& beforeLook,
                              const std::function<void(const Value&)>& afterLook) const {
  if (ctx.canceled()) return {};
  for (;;) {
    for (std::size_t k = 0; k < Order.size(); ++k) {
      if (beforeLook) {
        if (auto st = beforeLook(); !st) return st;
      }
      auto state = PreviewState(static_cast<int>(k));
      if (!state) return fail(state.error());
      if (auto st = c.Post(ctx, *state); !st) {
        if (!ctx.canceled()) return st;
      } else if (afterLook) {
        afterLook(*state);
      }
      const auto d = std::chrono::milliseconds(static_cast<std::int64_t>(Dur[k]) * 100);
      if (wait) {
        wait(ctx, d);
      } else {
        ctx.sleepFor(d);
      }
      if (ctx.canceled()) return {};
    }
  }
}

}  // namespace lw
