#include "audio/showaudio/show_audio_select.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace lw {

Status showAudioPCM::validate() const {
  const bool ok = !ID.empty() && ID.find_first_of("/\\") == std::string::npos && Rate == 44100 && Channels == 2 &&
                  Samples.size() % 2 == 0 && LoopStart >= 0 &&
                  static_cast<std::size_t>(LoopEnd) <= Samples.size() / 2 && LoopStart < LoopEnd;
  if (!ok) return fail("invalid reviewed audio PCM/loop");
  return {};
}

std::pair<double, double> showAudioPCM::sample(double t, long long offset) const {
  if (!validate() || !std::isfinite(t) || t < 0) return {0.0, 0.0};
  const long long len = LoopEnd - LoopStart;
  const auto p = static_cast<long long>(std::fmod(static_cast<double>(Rate) * t, static_cast<double>(len)));
  long long k = (p + offset % len) % len;
  if (k < 0) k += len;
  const auto frame = static_cast<std::size_t>(LoopStart + k);
  return {Samples[2 * frame] / 32768.0, Samples[2 * frame + 1] / 32768.0};
}

namespace {

const std::unordered_map<std::string_view, std::string_view>& familyTable() {
  static const auto* table = [] {
    auto* m = new std::unordered_map<std::string_view, std::string_view>;
    auto add = [&](std::string_view fam, std::initializer_list<std::string_view> ids) {
      for (auto id : ids) m->emplace(id, fam);
    };
    add("ghost", {"m-fog", "m-wisps", "m-ghosts", "m-mansion-eyes", "m-mansion-bride", "m-mansion-change",
                  "m-mansion-hatbox", "m-mansion-mirror", "m-mansion-hallway", "m-mansion-stretch",
                  "m-mansion-ballroom", "m-mansion-farewell"});
    add("playful", {"m-web", "m-bats", "m-crows", "m-skulls", "m-spiders", "m-ghostpop", "m-moonbats", "m-pumpkins",
                    "m-mansion-busts", "m-mansion-jamboree"});
    add("magic", {"m-witch", "m-bubbles", "m-stained", "m-mansion-seance"});
    add("gentle", {"m-leaves", "m-candles", "m-lanterns", "m-fireflies", "m-mansion-table", "m-mansion-lantern"});
    add("mansion", {"m-mansion-clock", "m-mansion-doors", "m-mansion-opera", "m-mansion-organ", "m-mansion-world",
                    "m-mansion-coffin", "m-mansion-stairs"});
    add("bugsim", {"phys:bugsim"});
    return m;
  }();
  return *table;
}

// In byte order, so the first of equal counts wins by scanning in this order.
constexpr std::array<std::string_view, 7> kFamilies = {"bugsim", "gentle", "ghost", "magic",
                                                       "mansion", "playful", "showcase"};

}  // namespace

std::string_view showAudioFamilyOf(std::string_view id) {
  if (id.starts_with("demo-showcase-room-")) return "showcase";
  const auto& t = familyTable();
  auto it = t.find(id);
  return it == t.end() ? std::string_view{} : it->second;
}

std::string showAudioFamily(const std::vector<std::string>& ids) {
  std::array<int, kFamilies.size()> count{};
  for (const auto& id : ids) {
    auto fam = showAudioFamilyOf(id);
    if (fam.empty()) continue;
    for (std::size_t i = 0; i < kFamilies.size(); ++i) {
      if (kFamilies[i] == fam) ++count[i];
    }
  }
  std::size_t best = kFamilies.size();
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    if (count[i] > 0 && (best == kFamilies.size() || count[i] > count[best])) best = i;
  }
  return best == kFamilies.size() ? std::string{} : std::string(kFamilies[best]);
}

showAudioSelection showAudioSelect(const showAudioSettings& s, ShowAudioTime now, const showAudioReceipt& r) {
  auto off = [](std::string reason) {
    showAudioSelection o;
    o.Off = true;
    o.Reason = std::move(reason);
    return o;
  };
  if (s.Muted || (!s.Enabled && !s.DemoEnabled)) return off("sound disabled");
  if (r.Epoch.empty() || r.Sequence == 0 || r.PaintedAt == ShowAudioTime{} || now < r.PaintedAt ||
      now - r.PaintedAt > std::chrono::milliseconds(static_cast<int>(kShowAudioFreshMs))) {
    return off("fresh projector paint unavailable");
  }
  if (r.Paused || r.Blackout || r.Calibration || r.Export || r.Focus || r.SafetyDark) {
    return off("show paused or output unavailable");
  }
  if (!std::isfinite(r.SceneSeconds) || r.SceneSeconds < 0) return off("invalid show clock");
  const std::string family = showAudioFamily(r.FX);
  double volume = s.Volume;
  if (family == "showcase") {
    if (!s.DemoEnabled || !r.Demo || !r.Demo->ready) return off("showcase audio not admitted");
    volume = s.DemoVolume;
  } else if (!s.Enabled) {
    return off("sound disabled");
  }
  if (family.empty()) return off("no reviewed audio match");
  if (!std::isfinite(volume)) return off("invalid volume");
  showAudioSelection sel;
  sel.Epoch = r.Epoch;
  sel.Family = family;
  sel.Demo = r.Demo;
  sel.SceneSeconds = r.SceneSeconds;
  sel.PaintedAt = r.PaintedAt;
  sel.Gain = std::clamp(volume, 0.0, 1.0) * kShowAudioGainCeiling;
  if (r.VoiceActive) sel.Gain *= kShowAudioVoiceDuck;
  return sel;
}

std::int16_t showAudioLimit(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<std::int16_t>(std::round(std::clamp(x, -0.65, 0.65) * 32767.0));
}

}  // namespace lw
