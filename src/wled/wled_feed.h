// The show frame feed: the hand-over point between the show renderer and the LED sync. It lets at most one
// frame through every 25 ms, shrinks it to at most 64 columns and keeps only the latest one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"

namespace lw {

// The picture handed to the sync: W x H pixels of R, G, B, A.
struct WLEDFrame {
  int W = 0, H = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> RGBA;
};

struct WLEDShowSample {
  int W = 0, H = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> Pix;  // never written again once stored
  Clock::Duration Delta{};
  bool Running = false;
  std::string SceneID;
  Clock::TimePoint at{};
};

class WLEDFeed {
 public:
  explicit WLEDFeed(Clock& clock = realClock()) : clock_(clock) {}

  // Zero selects the default (25 ms, 64 columns, 1 s). Set before the first offer.
  Clock::Duration MinGap{};
  int MaxW = 0;
  Clock::Duration MaxAge{};

  // Pixels of 4 bytes each, B, G, R and an ignored byte (OfferBGRA) or R, G, B, A (Offer), rows top-down.
  bool OfferBGRA(std::span<const std::uint8_t> pix, int w, int h, Clock::Duration interval, bool running,
                 std::string_view sceneID);
  bool Offer(std::span<const std::uint8_t> pix, int w, int h, Clock::Duration interval, bool running,
             std::string_view sceneID);
  std::pair<WLEDFrame, bool> Sample() const;
  bool Running() const;
  std::pair<std::string, Clock::TimePoint> Scene() const;
  int Dropped() const;

 private:
  bool offer(std::span<const std::uint8_t> pix, int w, int h, Clock::Duration interval, bool running,
             std::string_view sceneID, int redByte);
  Clock& clock_;
  mutable std::mutex mu_;
  // The following fields are protected by mu_.
  WLEDShowSample cur_;
  bool has_ = false;
  std::optional<Clock::TimePoint> last_;
  std::string scene_;
  Clock::TimePoint sceneAt_{};
  int dropped_ = 0;
};

}  // namespace lw
