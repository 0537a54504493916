// What a WLED controller reports about itself, read from its JSON HTTP API, the LED output type table and
// the small helpers every WLED file shares.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/json_fields.h"

namespace lw {

struct WLEDMatrix {
  int W = 0, H = 0;
};

struct WLEDLeds {
  int Count = 0;
  int FPS = 0;
  bool RGBW = false;
  int Pwr = 0;
  int MaxPwr = 0;
  int MaxSeg = 0;
  int LC = 0;
  bool LCPresent = false;  // not read from JSON: "lc" was present and not null
  std::vector<int> SegLC;
  std::optional<WLEDMatrix> Matrix;
};

// The answer of "/json/info".
struct WLEDInfo {
  std::string Ver;
  std::int64_t VID = 0;
  std::string Name, Brand, Prod, MAC, IP, Arch;
  bool Live = false;
  std::string LM, LIP;
  int Port = 0;
  int FxCnt = 0, PalCt = 0;
  WLEDLeds Leds;
  std::int64_t FreeHeap = 0;
};

struct WLEDSeg {
  int ID = 0, Start = 0, Stop = 0, Len = 0;
  std::vector<std::vector<int>> Col;
  int Fx = 0, Sx = 0, Ix = 0, Pal = 0;
  bool On = false;
  int Bri = 0;
  bool Rev = false, Mi = false, Sel = false;
  std::string Name;
};

// The typed answer of "/json/state".
struct WLEDState {
  bool On = false;
  int Bri = 0;
  int Tr = 0;
  int Ps = 0, Pl = 0;
  bool Live = false;
  std::vector<WLEDSeg> Seg;
};

// One LED output of "/json/cfg" "hw" "led" "ins".
struct WLEDBus {
  int Start = 0, Len = 0;
  std::vector<int> Pin;
  int Order = 0;
  bool Rev = false;
  int Skip = 0;
  int Type = 0;
  int MaLed = 0;
};

// The part of "/json/cfg" that is read.
struct WLEDCfg {
  int Total = 0, MaxPwr = 0, FPS = 0;
  std::vector<WLEDBus> Ins;
};

struct WLEDLedType {
  std::string Name;
  int Channels = 3;
  bool Digital = false;
  bool Pixels = false;
};

struct WLEDTypeInfoResult {
  std::string name;
  int channels = 3;
  bool digital = false, perPixel = false, known = false;
};

// The row of an LED output type id (65-71 are HUB75 matrices without a row; other ids are unknown).
WLEDTypeInfoResult WLEDTypeInfo(int typeId);
// The colour order name of an order code (low four bits; "?" for 6-15).
std::string wledOrderName(int order);
// The text without surrounding white space.
std::string wledTrim(std::string_view s);
// Whether two texts are equal without regard to ASCII case.
bool wledEqualFold(std::string_view a, std::string_view b);
// The parts with sep between them.
std::string wledJoin(const std::vector<std::string>& parts, std::string_view sep);
// The form in which effect, palette and theme names are compared: trimmed and lower-cased.
std::string wledNorm(std::string_view s);

// Reading the controller's answers. A WLEDInfo is read twice (the record, then "leds" as raw members to
// tell "lc": null from "lc": 0); on any error the target is left as it was.
Status wledReadInfo(std::string_view bytes, WLEDInfo& out);
// The others read as much as they can and return the first error beside it.
Status wledJSON(std::string_view bytes, WLEDState& out);
Status wledJSON(std::string_view bytes, WLEDCfg& out);
Status wledJSON(std::string_view bytes, std::vector<std::string>& out);
// The presets file: preset id text to the preset as raw JSON.
Status wledJSON(std::string_view bytes, std::map<std::string, json::RawJSON>& out);

// The most LEDs this program drives on one controller; a controller reporting more is refused.
inline constexpr int kWLEDMaxLEDs = 16384;

template <class IO>
void jsonFields(IO& io, WLEDMatrix& m) {
  io("w", m.W);
  io("h", m.H);
}
template <class IO>
void jsonFields(IO& io, WLEDLeds& l) {
  io("count", l.Count);
  io("fps", l.FPS);
  io("rgbw", l.RGBW);
  io("pwr", l.Pwr);
  io("maxpwr", l.MaxPwr);
  io("maxseg", l.MaxSeg);
  io("lc", l.LC);
  io("seglc", l.SegLC);
  io("matrix", l.Matrix, json::omitEmpty);
}
template <class IO>
void jsonFields(IO& io, WLEDInfo& i) {
  io("ver", i.Ver);
  io("vid", i.VID);
  io("name", i.Name);
  io("brand", i.Brand);
  io("product", i.Prod);
  io("mac", i.MAC);
  io("ip", i.IP);
  io("arch", i.Arch);
  io("live", i.Live);
  io("lm", i.LM);
  io("lip", i.LIP);
  io("udpport", i.Port);
  io("fxcount", i.FxCnt);
  io("palcount", i.PalCt);
  io("leds", i.Leds);
  io("freeheap", i.FreeHeap);
}
template <class IO>
void jsonFields(IO& io, WLEDSeg& s) {
  io("id", s.ID);
  io("start", s.Start);
  io("stop", s.Stop);
  io("len", s.Len);
  io("col", s.Col, json::omitEmpty);
  io("fx", s.Fx);
  io("sx", s.Sx);
  io("ix", s.Ix);
  io("pal", s.Pal);
  io("on", s.On);
  io("bri", s.Bri);
  io("rev", s.Rev);
  io("mi", s.Mi);
  io("sel", s.Sel);
  io("n", s.Name, json::omitEmpty);
}
template <class IO>
void jsonFields(IO& io, WLEDState& s) {
  io("on", s.On);
  io("bri", s.Bri);
  io("transition", s.Tr);
  io("ps", s.Ps);
  io("pl", s.Pl);
  io("live", s.Live);
  io("seg", s.Seg);
}
template <class IO>
void jsonFields(IO& io, WLEDBus& b) {
  io("start", b.Start);
  io("len", b.Len);
  io("pin", b.Pin);
  io("order", b.Order);
  io("rev", b.Rev);
  io("skip", b.Skip);
  io("type", b.Type);
  io("ledma", b.MaLed);
}

}  // namespace lw
