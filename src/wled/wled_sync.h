// Show sync to the lights: streams LED colours to one controller in realtime over DDP (with a fallback
// to UDP realtime) or UDP realtime, from the show frame feed mapped onto the string, smoothed with
// separate attack and decay, capped in brightness and laid out as the controller needs. The manager
// arms, captures, guards and hands back around every run; a sync never does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/task.h"
#include "effects/core/fx_math.h"
#include "wled/wled_client.h"
#include "wled/wled_feed.h"
#include "wled/wled_profile.h"
#include "wled/wled_themes.h"

namespace lw {

// How the show picture maps onto the LEDs: 0 average colour, 1 picture across the string, 2 picture
// border loop, 3 accent in an animation; any other value acts as 0.
using WLEDSyncMode = int;

// A zero field takes its default when the run starts.
struct WLEDSyncOpts {
  WLEDSyncMode Mode = 0;
  std::string Anim;       // "aurora"
  double Brightness = 0;  // 0.6
  double Attack = 0;      // 0.5
  double Decay = 0;       // 0.25
  double Saturate = 0;    // 1.25
  int FPS = 0;            // the profile's realtime rate (also the ceiling)
  bool Reverse = false;
  bool Custom = false;
  std::vector<WLEDColor> Cols;
  std::string Protocol;  // "auto"
};

using WLEDSampleFn = std::function<std::pair<WLEDFrame, bool>()>;

class WLEDSync {
 public:
  std::shared_ptr<const WLEDProfile> P;
  std::shared_ptr<WLEDClient> C;
  WLEDSampleFn Sample;
  WLEDSyncOpts Opts;
  // An injected sender: no transport is opened.
  std::function<Status(std::span<const std::uint8_t>)> Send;
  std::function<Status(const CancelToken&)> BeforeSend;
  std::function<Status(std::string_view)> OnLocalIP;
  bool NoRestore = false;
  Clock* clock = &realClock();  // paces the ticks

  Status Run(const CancelToken& ctx);
  // One output frame for the profile's LED count: 3 or 4 bytes per LED.
  std::vector<std::uint8_t> Frame(int w, int h, std::span<const std::uint8_t> rgba, double t, double level);
  std::vector<double> Map(int w, int h, std::span<const std::uint8_t> rgba, int n) const;
  std::string Notice() const;
  std::pair<std::vector<std::uint8_t>, Clock::TimePoint> LastFrame() const;

 private:
  void defaults();
  void setNotice(std::string s);
  void noteFrame(std::span<const std::uint8_t> out);
  std::vector<double> prev_;  // run task only
  std::string proto_;
  mutable std::mutex nmu_;
  std::string notice_;  // under nmu_
  mutable std::mutex lmu_;
  std::vector<std::uint8_t> lastRGB_;  // under lmu_
  Clock::TimePoint lastAt_{};          // under lmu_
};

// The change between two pictures, 0 to 1.
double WLEDEnergy(int w1, int h1, std::span<const std::uint8_t> a, int w2, int h2, std::span<const std::uint8_t> b);
using WLEDRGBf = RgbD;
WLEDRGBf wledRegion(int w, int h, std::span<const std::uint8_t> rgba, int x0, int y0, int x1, int y1);
WLEDRGBf wledSat(double factor, double r, double g, double b);
// The part of an address before the first ":" or "/".
std::string hostOnly(std::string_view address);

}  // namespace lw
