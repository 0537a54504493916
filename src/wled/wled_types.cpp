#include "wled/wled_types.h"

#include <map>

#include "base/json_record.h"

namespace lw {
namespace {

// The LED output types the controllers know, by type id.
const std::map<int, WLEDLedType>& ledTypes() {
  static const auto* table = new std::map<int, WLEDLedType>{
      {18, {"WS2812 1ch white", 1, true, true}},
      {19, {"WS2812 1ch x3 white", 1, true, true}},
      {21, {"WS2812 WWA", 3, true, true}},
      {22, {"WS281x RGB (WS2812/WS2811 class)", 3, true, true}},
      {23, {"GS8608", 3, true, true}},
      {24, {"WS2811 400kHz", 3, true, true}},
      {25, {"TM1829", 3, true, true}},
      {26, {"UCS8903", 3, true, true}},
      {27, {"APA106", 3, true, true}},
      {28, {"FW1906 RGBCW (6 physical channels)", 6, true, true}},
      {29, {"UCS8904 RGBW", 4, true, true}},
      {30, {"SK6812 RGBW", 4, true, true}},
      {31, {"TM1814 RGBW", 4, true, true}},
      {32, {"WS2805 RGBCW", 5, true, true}},
      {33, {"TM1914 RGB", 3, true, true}},
      {34, {"SM16825 RGBCW", 5, true, true}},
      {40, {"On/off relay", 0, false, false}},
      {41, {"PWM 1ch", 1, false, false}},
      {42, {"PWM 2ch WW+CW", 2, false, false}},
      {43, {"PWM RGB", 3, false, false}},
      {44, {"PWM RGBW", 4, false, false}},
      {45, {"PWM RGB+WW+CW", 5, false, false}},
      {46, {"PWM 6ch RGB+A+WW+CW", 6, false, false}},
      {50, {"WS2801", 3, true, true}},
      {51, {"APA102/SK9822", 3, true, true}},
      {52, {"LPD8806", 3, true, true}},
      {53, {"P9813", 3, true, true}},
      {54, {"LPD6803", 3, true, true}},
      {80, {"Network DDP RGB", 3, false, false}},
      {88, {"Network DDP RGBW", 4, false, false}},
  };
  return *table;
}

struct CfgLed {
  int total = 0, maxpwr = 0, fps = 0;
  std::vector<WLEDBus> ins;
};
template <class IO>
void jsonFields(IO& io, CfgLed& l) {
  io("total", l.total);
  io("maxpwr", l.maxpwr);
  io("fps", l.fps);
  io("ins", l.ins);
}
struct CfgHw {
  CfgLed led;
};
template <class IO>
void jsonFields(IO& io, CfgHw& h) {
  io("led", h.led);
}
struct CfgTop {
  CfgHw hw;
};
template <class IO>
void jsonFields(IO& io, CfgTop& t) {
  io("hw", t.hw);
}

// The second reading of an info answer: the members of "leds" as raw texts.
struct LedsRaw {
  std::map<std::string, json::RawJSON> leds;
};
template <class IO>
void jsonFields(IO& io, LedsRaw& r) {
  io("leds", r.leds);
}

}  // namespace

WLEDTypeInfoResult WLEDTypeInfo(int typeId) {
  const auto& t = ledTypes();
  if (auto it = t.find(typeId); it != t.end()) {
    return {it->second.Name, it->second.Channels, it->second.Digital, it->second.Pixels, true};
  }
  if (typeId >= 65 && typeId <= 71) return {"HUB75 matrix", 3, true, true, true};
  return {"unknown type", 3, false, false, false};
}

std::string wledOrderName(int order) {
  static const char* names[] = {"GRB", "RGB", "BRG", "RBG", "BGR", "GBR"};
  const int code = order & 15;
  return code < 6 ? names[code] : "?";
}

std::string wledTrim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

bool wledEqualFold(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string wledNorm(std::string_view s) {
  std::string out = wledTrim(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Status wledReadInfo(std::string_view bytes, WLEDInfo& out) {
  WLEDInfo info;
  if (auto st = json::unmarshal(bytes, info); !st) return st;
  LedsRaw raw;
  if (auto st = json::unmarshal(bytes, raw); !st) return st;
  // Members are matched by exact name first, then without regard to case, as the record reader does.
  const json::RawJSON* lc = nullptr;
  if (auto it = raw.leds.find("lc"); it != raw.leds.end()) {
    lc = &it->second;
  } else {
    for (const auto& [k, v] : raw.leds) {
      if (k.size() == 2 && (k[0] | 0x20) == 'l' && (k[1] | 0x20) == 'c') lc = &v;
    }
  }
  info.Leds.LCPresent = lc != nullptr && !lc->text.empty() && lc->text != "null";
  out = std::move(info);
  return {};
}

Status wledJSON(std::string_view bytes, WLEDState& out) { return json::unmarshal(bytes, out); }

Status wledJSON(std::string_view bytes, WLEDCfg& out) {
  CfgTop top;
  Status st = json::unmarshal(bytes, top);
  out.Total = top.hw.led.total;
  out.MaxPwr = top.hw.led.maxpwr;
  out.FPS = top.hw.led.fps;
  out.Ins = std::move(top.hw.led.ins);
  return st;
}

Status wledJSON(std::string_view bytes, std::vector<std::string>& out) { return json::unmarshal(bytes, out); }

Status wledJSON(std::string_view bytes, std::map<std::string, json::RawJSON>& out) {
  return json::unmarshal(bytes, out);
}

std::string wledJoin(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace lw
