// What the player and the scene pass ask of the show area: the playlist loop counter, the shuffle order, the
// safe-mode filter, the transition mixer and a scene's fade envelope. The renderer owns the slot; the show
// area fills it from the start-up list with a table that lives as long as the process. While it is empty the
// player never ends a playlist by count, plays in stored order, leaves scenes unfiltered, cuts instead of
// mixing, and scenes paint without fades.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lw {

struct Scene;

// The playlist loop counter the player keeps: completed passes, the index last seen and, for a shuffled
// order, which scenes have played since the last pass.
struct loopState {
  std::int64_t Loops = 0;
  std::int64_t last = 0;
  std::vector<bool> played;
};

struct ShowSlot {
  // Counts a pass when idx is below the index last seen; true once the passes reach limit.
  bool (*loopTick)(loopState& s, std::int64_t idx, std::int64_t n, std::int64_t limit) = nullptr;
  // The same for a shuffled order: a pass once every enabled scene has played.
  bool (*loopTickShuffled)(loopState& s, const std::vector<Scene>& scenes, std::int64_t idx,
                           std::int64_t limit) = nullptr;
  // A permutation of 0..n-1 for a seed.
  std::vector<std::int64_t> (*shuffleOrder)(std::int64_t n, std::int64_t seed) = nullptr;
  // Tames a scene's assignments in place.
  void (*safeModeScene)(Scene& sc) = nullptr;
  // Mixes the incoming picture into out (4·w·h bytes each) at progress k.
  void (*compositeTrans)(std::uint8_t* out, const std::uint8_t* in, std::int64_t w, std::int64_t h, double k,
                         std::string_view kind) = nullptr;
  // A scene's opacity at time t.
  double (*envelope)(std::string_view ease, double t, double duration, double fadeIn, double fadeOut) = nullptr;
};

// Installs the show area's table (static lifetime); nullptr empties the slot.
void setShowSlot(const ShowSlot* slot);
// The installed table, or an empty one.
const ShowSlot& showSlot();

}  // namespace lw
