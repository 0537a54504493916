#include "effects/families/play/play_kinds.h"

namespace lw {

std::vector<physKind> playKinds(const physRegistry& reg) {
  struct Row {
    const char *id, *name, *tags;
    bool boxes;
    const char *type, *variant;
  };
  static constexpr Row rows[] = {
      {"phys:rb-pumpkins", "Bouncing pumpkins", "physics rigid pumpkin bounce halloween spooky fall", false,
       "playRigidFx", "pumpkins"},
      {"phys:rb-candy", "Candy rain", "physics rigid candy rain sweets fill bowl pile halloween party", true,
       "playRigidFx", "candy"},
      {"phys:rb-balls", "Bouncy balls", "physics rigid balls bounce colourful kids party", false, "playRigidFx",
       "balls"},
      {"phys:rb-dominoes", "Domino run", "physics rigid domino topple shelf mantle chain", false, "playRigidFx",
       "dominoes"},
      {"phys:rb-shadowball", "Shadow ball", "physics rigid ball shadow people interactive bounce glow", false,
       "playRigidFx", "shadow"},
      {"phys:rb-leaves", "Tumbling leaves", "physics rigid leaves autumn fall wind pile nature", false,
       "playRigidFx", "leaves"},
      {"phys:rb-pad", "Touchpad playground",
       "physics rigid phone touchpad draw ramps throw balls interactive kids", false, "playRigidFx", "pad"},
      {"phys:ghost", "Ghost wanderer", "physics ghost wander friendly people interactive halloween spooky", false,
       "physGhosts", ""},
      {"phys:game-catch", "Game: catch the candy", "physics game play candy catch kids interactive score", false,
       "playGame", "catch"},
      {"phys:game-whack", "Game: whack-a-ghost",
       "physics game play ghost whack kids interactive score halloween", false, "playGame", "whack"},
      {"phys:game-bubbles", "Game: pop the bubbles", "physics game play bubbles pop kids interactive score calm",
       false, "playGame", "bubbles"},
  };
  std::vector<physKind> out;
  for (const Row& r : rows) out.push_back({r.id, r.name, r.tags, 0, r.boxes, physMakerOf(reg, r.type, r.variant)});
  return out;
}

}  // namespace lw
