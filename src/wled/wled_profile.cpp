#include "wled/wled_profile.h"

#include <algorithm>

#include "base/format.h"

namespace lw {
namespace {

std::string lenClass(int count) {
  if (count < 60) return "short";
  if (count < 200) return "medium";
  if (count < 500) return "long";
  return "huge";
}

void readLists(const CancelToken& ctx, WLEDClient& c, WLEDProfile& p) {
  struct List {
    Result<std::vector<std::string>> (WLEDClient::*read)(const CancelToken&, std::vector<std::string>*);
    std::vector<std::string> WLEDProfile::*into;
    const char* what;
  };
  static const List lists[] = {{&WLEDClient::Effects, &WLEDProfile::Effects, "effects list: "},
                               {&WLEDClient::Palettes, &WLEDProfile::Palettes, "palettes list: "},
                               {&WLEDClient::FxData, &WLEDProfile::FxData, "effect metadata: "}};
  for (const List& l : lists) {
    auto r = (c.*l.read)(ctx, &(p.*l.into));
    if (!r) p.Unknown.push_back(l.what + r.error().message());
  }
}

// Segment bounds beyond the LED count (or negative) are pulled inside it.
void clampSegments(std::vector<WLEDSeg>& segs, int count) {
  for (WLEDSeg& s : segs) {
    s.Start = std::clamp(s.Start, 0, count);
    s.Stop = std::clamp(s.Stop, s.Start, count);
    s.Len = s.Stop - s.Start;
  }
}

}  // namespace

WLEDCaps wledBusCaps(int t) {
  auto k = [](int bits) { return WLEDCaps{bits, bits, true}; };
  if (t == 18 || t == 19) return k(2);
  if (t == 21) return k(6);
  if (t >= 22 && t <= 27) return k(1);
  if (t == 28 || t == 32 || t == 34) return k(7);
  if (t >= 29 && t <= 31) return k(3);
  if (t == 33) return k(1);
  if (t == 40) return k(0);
  if (t == 41) return k(2);
  if (t == 42) return k(6);
  if (t == 43) return k(1);
  if (t == 44) return k(3);
  if (t == 45) return k(7);
  if (t >= 50 && t <= 54) return k(1);
  if (t >= 65 && t <= 71) return k(1);
  if (t == 80) return k(1);
  if (t == 88) return k(3);
  return {};
}

WLEDCaps wledProfileCaps(const WLEDInfo& info, const std::vector<WLEDBusDesc>& buses) {
  WLEDCaps r;
  for (int v : info.Leds.SegLC) r.available |= v & 7;
  if (info.Leds.LCPresent || info.Leds.LC != 0) {
    r.common = info.Leds.LC & 7;
    r.available |= r.common;
    r.known = true;
    return r;
  }
  if (!info.Leds.SegLC.empty()) {
    r.common = 7;
    for (int v : info.Leds.SegLC) r.common &= v & 7;
    r.known = true;
    return r;
  }
  int common = 7, counted = 0;
  for (const WLEDBusDesc& b : buses) {
    if (b.Len <= 0) continue;
    const WLEDCaps bc = wledBusCaps(b.Type);
    if (!bc.known) return {0, r.available, false};
    common &= bc.common;
    r.available |= bc.common;
    ++counted;
  }
  if (counted == 0) return {0, 0, false};
  r.common = common;
  r.known = true;
  return r;
}

int wledCommonProfileCaps(const WLEDProfile& p) {
  return (p.HasRGB ? 1 : 0) | (p.HasWhite ? 2 : 0) | (p.HasCCT ? 4 : 0);
}

std::string wledCapSummary(const WLEDProfile& p, const WLEDInfo&) {
  std::vector<std::string> parts;
  if (p.HasRGB && p.HasWhite) {
    parts.push_back("RGB + separate white channel");
  } else if (p.HasRGB) {
    parts.push_back("RGB color");
  } else if (p.HasWhite) {
    parts.push_back("white-only");
  } else if (p.AvailableCaps != 0) {
    parts.push_back("no color channels common to all segments");
  } else {
    parts.push_back("no color capability reported");
  }
  if (p.HasCCT) parts.push_back("adjustable white temperature (CCT)");
  if (p.AvailableCaps != 0 && p.AvailableCaps != wledCommonProfileCaps(p)) {
    parts.push_back("mixed segments; shared looks use common channels");
  }
  if (p.Buses.size() == 1) {
    parts.push_back("1 configured output");
  } else if (p.Buses.size() > 1) {
    parts.push_back(format("%d configured outputs", p.Buses.size()));
  }
  if (p.Matrix) parts.push_back("2D matrix");
  std::string out;
  for (const auto& s : parts) out += (out.empty() ? "" : ", ") + s;
  return out;
}

int wledRealtimeFPS(const WLEDProfile& p) {
  int count = p.Count;
  if (!p.Buses.empty()) {
    count = 0;
    for (const auto& b : p.Buses) count = std::max(count, b.Len);
  }
  count = std::clamp(count, 1, kWLEDMaxLEDs);
  int rate = std::min(40, 1000000 / (30 * count + 300));
  if (p.DeviceFPS > 0 && p.DeviceFPS < rate && p.DeviceFPS >= 10) rate = p.DeviceFPS;
  return std::max(rate, 5);
}

Result<WLEDProfile> WLEDBuildProfile(const CancelToken& ctx, WLEDClient& client) {
  auto info = client.Info(ctx);
  if (!info) return fail(info.error());
  if (info->Leds.Count > kWLEDMaxLEDs || info->Leds.Count < 0) {
    return fail(format("controller reports %d LEDs, outside the 0 to %d this program drives; nothing selected",
                       info->Leds.Count, kWLEDMaxLEDs));
  }
  WLEDProfile p;
  p.Host = wledStripScheme(client.Base);  // any scheme, so "https://x" gives the host "x"
  p.Name = info->Name;
  p.Version = info->Ver;
  p.Arch = info->Arch;
  p.MAC = info->MAC;
  p.Vid = info->VID;
  p.Count = info->Leds.Count;
  p.ABLmA = info->Leds.MaxPwr;
  p.DrawnmA = info->Leds.Pwr;
  p.DeviceFPS = info->Leds.FPS;
  p.UDPPort = info->Port;
  p.Matrix = info->Leds.Matrix && info->Leds.Matrix->W > 0 && info->Leds.Matrix->H > 0;

  if (auto st = client.State(ctx, &p.State); st) {
    clampSegments(p.State.Seg, p.Count);
    p.Segs = p.State.Seg;
  } else {
    p.State = {};
    p.Unknown.push_back("state: " + st.error().message());
  }
  readLists(ctx, client, p);
  p.AllPixels = true;
  if (auto cfg = client.Cfg(ctx); !cfg) {
    p.Unknown.push_back("LED outputs (/json/cfg): " + cfg.error().message());
  } else {
    for (const WLEDBus& b : cfg->Ins) {
      if (b.Len > kWLEDMaxLEDs || b.Len < 0) {
        return fail(format("controller reports an LED output of %d LEDs, outside the 0 to %d this program "
                           "drives; nothing selected",
                           b.Len, kWLEDMaxLEDs));
      }
      const WLEDTypeInfoResult t = WLEDTypeInfo(b.Type);
      p.Buses.push_back({b.Type, b.Len, b.Start, b.Skip, t.name, wledOrderName(b.Order), b.Rev, t.known});
      if (!t.perPixel || !t.known) p.AllPixels = false;
      if (!t.known) p.Unknown.push_back(format("bus type code %d not in this core's table", b.Type));
    }
  }
  const WLEDCaps caps = wledProfileCaps(*info, p.Buses);
  if (caps.known) {
    p.HasRGB = caps.common & 1;
    p.HasWhite = caps.common & 2;
    p.HasCCT = caps.common & 4;
  } else {
    p.Unknown.push_back("Color capability unavailable; no RGB or white channels assumed.");
  }
  p.AvailableCaps = caps.available;
  p.WhiteOnly = p.HasWhite && !p.HasRGB;
  p.CapSummary = wledCapSummary(p, *info);
  p.RealtimeFPS = wledRealtimeFPS(p);
  p.LenClass = lenClass(p.Count);
  if (p.ABLmA == 0) {
    p.Warnings.push_back(
        "The controller's current limiter is off. Power supply size is unknown, so brightness is capped "
        "conservatively until you set a supply size on the device.");
  }
  if (p.Matrix) {
    p.Warnings.push_back(
        "The controller reports a 2D matrix. Themes use its 1D effects expanded by WLED, not matrix-specific "
        "layouts.");
  }
  if (!p.HasRGB) p.Warnings.push_back("No RGB channels common to all segments; shared themes use brightness-only looks.");
  if (p.Buses.empty()) p.Unknown.push_back("Colour order, pin and chip type were not readable, so none is assumed.");
  return p;
}

WLEDProfile::EffectMatch WLEDProfile::EffectID(const std::vector<std::string>& wanted) const {
  for (const auto& w : wanted) {
    const std::string nw = wledNorm(w);
    for (std::size_t i = 0; i < Effects.size(); ++i) {
      const std::string n = wledNorm(Effects[i]);
      if (n == "rsvd" || n == "-" || n.empty()) continue;
      if (n == nw) return {static_cast<int>(i), Effects[i], true};
    }
  }
  return {};
}

WLEDProfile::PaletteMatch WLEDProfile::PaletteID(const std::vector<std::string>& wanted) const {
  for (const auto& w : wanted) {
    const std::string nw = wledNorm(w);
    for (std::size_t i = 0; i < Palettes.size(); ++i) {
      if (wledNorm(Palettes[i]) == nw) return {static_cast<int>(i), true};
    }
  }
  for (const auto& w : wanted) {
    const std::string nw = wledNorm(w);
    for (std::size_t i = 0; i < Palettes.size(); ++i) {
      if (wledNorm(Palettes[i]).find(nw) != std::string::npos) return {static_cast<int>(i), true};
    }
  }
  return {};
}

std::string WLEDProfile::FxMeta(int id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= FxData.size()) return "";
  return FxData[static_cast<std::size_t>(id)];
}

bool WLEDProfile::FxIs2DOnly(int id) const {
  const std::string meta = FxMeta(id);
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t semi = meta.find(';', from);
    parts.push_back(meta.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  if (parts.size() < 4) return false;
  return parts[3].find('2') != std::string::npos && parts[3].find('1') == std::string::npos;
}

}  // namespace lw

