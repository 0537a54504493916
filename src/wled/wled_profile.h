// What the program knows about one selected controller, read once when it is selected: identity, LED
// outputs, colour channels in common, limits, and its effect and palette lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/task.h"
#include "wled/wled_client.h"
#include "wled/wled_types.h"

namespace lw {

struct WLEDBusDesc {
  int Type = 0, Len = 0, Start = 0, Skip = 0;
  std::string TypeName;
  std::string Order;
  bool Rev = false;
  bool Known = false;
};

struct WLEDProfile {
  std::string Host, Name, Version, Arch, MAC;
  std::int64_t Vid = 0;
  std::string CapSummary;
  int Count = 0;
  std::vector<WLEDBusDesc> Buses;
  bool HasRGB = false, HasWhite = false, WhiteOnly = false, HasCCT = false;
  int AvailableCaps = 0;
  bool AllPixels = false;
  bool Matrix = false;
  int ABLmA = 0, DrawnmA = 0, DeviceFPS = 0, UDPPort = 0, RealtimeFPS = 0;
  std::string LenClass;
  std::vector<std::string> Effects, Palettes, FxData;
  std::vector<WLEDSeg> Segs;
  WLEDState State;
  std::vector<std::string> Warnings;
  std::vector<std::string> Unknown;

  // The highest brightness the program sets: 255 with the current limiter on, else 90.
  int BrightnessCap() const { return ABLmA > 0 ? 255 : 90; }
  struct EffectMatch {
    int id = 0;
    std::string name;
    bool found = false;
  };
  EffectMatch EffectID(const std::vector<std::string>& wanted) const;
  struct PaletteMatch {
    int id = 0;
    bool found = false;
  };
  PaletteMatch PaletteID(const std::vector<std::string>& wanted) const;
  std::string FxMeta(int id) const;
  bool FxIs2DOnly(int id) const;
};

// Reads the controller into a profile. Only a failing Info is an error; other failures are noted in
// Unknown. A controller reporting more LEDs than the program drives is refused.
Result<WLEDProfile> WLEDBuildProfile(const CancelToken& ctx, WLEDClient& client);

struct WLEDCaps {
  int common = 0, available = 0;
  bool known = false;
};
WLEDCaps wledProfileCaps(const WLEDInfo& info, const std::vector<WLEDBusDesc>& buses);
// The capability bits of an LED output type (1 colour, 2 white, 4 white temperature) and whether known.
WLEDCaps wledBusCaps(int typeId);
int wledCommonProfileCaps(const WLEDProfile& p);
std::string wledCapSummary(const WLEDProfile& p, const WLEDInfo& info);
int wledRealtimeFPS(const WLEDProfile& p);

}  // namespace lw
