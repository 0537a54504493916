// Automatic reviews: an effect page shows the chosen effect on the projector at once, as the renderer's
// physics preview, without saving anything. A review shows only while nothing else owns the output, and is
// installed only when nothing changed the show while the output was being opened. Each review belongs to a
// short owner key ("all-effects", "ag", "vx", "ofx", "fish-tank", "zovo-native", ...); after a page's Stop no
// review of its owner shows until the page starts reviewing again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "project/project.h"

namespace lw {

class App;
class Player;

// What reviews need of the projector output and of other features; filled at start-up. Empty slots answer
// as noted.
struct AutoReviewHooks {
  std::function<bool(App&)> projOpen;                                   // empty: no projector window
  std::function<std::string(App&)> rebindProjectorIfSelectionChanged;  // empty: nothing to change
  std::function<std::string(App&)> openProjector;                      // empty: "no projector output"
  std::function<bool()> calibrationActive;                             // empty: none running
  // Whether a hand-fit or live pumpkin show, a door projection or a running room showcase owns the
  // projector; called under the player's lock. Empty: none does.
  std::function<bool(const Player&)> showOwnsProjector;
};

class AutoReview {
 public:
  AutoReviewHooks hooks;
  // Makes sure the projector output is open (refusal text, empty when ready). Replaceable; by default it
  // re-targets an open window to the chosen display, or opens one.
  std::function<std::string(App&)> reviewEnsureOutput;

  AutoReview();

  // Whether reviews of owner may begin; stops spatial sound first and clears the owner's stop.
  bool reviewStart(App* app, const std::string& owner);
  // The user stopped owner's reviews.
  void reviewStop(App* app, const std::string& owner);
  // Whether a review of owner may show now.
  bool reviewAllowed(App* app, const std::string& owner);
  // Shows assign as the physics preview; true when it was installed.
  bool reviewPhysical(App* app, const std::string& owner, const Assign& assign);

  std::uint64_t reviewEpoch() const;

 private:
  mutable std::mutex mu_;  // guards the two fields below (workers ask reviewAllowed)
  std::uint64_t reviewEpoch_ = 0;
  std::optional<std::map<std::string, bool>> reviewStopped_;  // made on first use
};

}  // namespace lw
