// The built-in catalogue rows: the modern per-pixel effects, then the first-generation effects. The word
// "new" in the tags marks the rows that the browser's "new" tag and the NEW badges list.
#include <array>

#include "effects/core/fx_catalog.h"

namespace lw {
namespace {

const std::array<fxInfo, 82>& rows() {
  static const std::array<fxInfo, 82> r = {{
      {"m-frame", "Picture frame", "frame picture ornate border gold object aware new"},
      {"m-mirrorframe", "Mirror border", "mirror border chrome outline object aware new"},
      {"m-windowsash", "Window sash", "window sash frame muntin glass night object aware new"},
      {"m-doortrim", "Door trim", "door trim casing panel wood object aware new"},
      {"m-tvbezel", "TV bezel", "tv television bezel screen dark object aware new"},
      {"m-edgerun", "Edge runner", "outline trace neon snake perimeter"},
      {"m-scanintro", "Scan entrance (12 s intro)", "outline trace grid scan intro reveal"},
      {"m-fire", "Fire", "fire warm spooky nature"},
      {"m-fog", "Fog", "fog mist spooky calm"},
      {"m-embers", "Embers", "fire warm sparks"},
      {"m-lightning", "Lightning", "storm weather spooky"},
      {"m-ghosts", "Ghosts", "spooky halloween"},
      {"m-bats", "Bats", "spooky halloween"},
      {"m-eyes", "Glowing eyes", "spooky halloween"},
      {"m-web", "Spider web", "spooky halloween"},
      {"m-blood", "Blood drip", "spooky halloween gore"},
      {"m-portal", "Portal", "magic spooky abstract"},
      {"m-witch", "Witch brew", "spooky halloween magic"},
      {"m-spectral", "Spectral lights", "aurora magic calm"},
      {"m-moonlight", "Moonlight", "night calm spooky space"},
      {"m-caustics", "Pool light", "water calm nature new"},
      {"m-starfield", "Star flight", "space abstract new"},
      {"m-rain", "Rain", "weather water calm new"},
      {"m-matrix", "Code rain", "retro tech abstract new"},
      {"m-neongrid", "Neon grid", "retro tech abstract new"},
      {"m-ripples", "Water ripples", "water calm weather new"},
      {"m-lava", "Lava lamp", "abstract warm retro new"},
      {"m-kaleido", "Kaleidoscope", "abstract colourful new"},
      {"m-stained", "Stained glass", "halloween windows colourful spooky magic new"},
      {"m-pumpkins", "Glowing pumpkins", "halloween spooky autumn new"},
      {"m-spiders", "Dangling spiders", "halloween spooky new"},
      {"m-leaves", "Falling leaves", "autumn calm nature halloween new"},
      {"m-candles", "Candles", "halloween spooky warm calm new"},
      {"m-bubbles", "Cauldron bubbles", "halloween magic witch new"},
      {"m-ghostpop", "Ghost pop", "halloween spooky ghosts surprise new"},
      {"m-wisps", "Ghost wisps", "halloween spooky ghosts calm magic new"},
      {"m-skulls", "Floating skulls", "halloween spooky skeleton new"},
      {"m-crows", "Crows at night", "halloween spooky night new"},
      {"m-moonbats", "Moon and bats", "halloween night calm moon new"},
      {"m-lanterns", "Paper lanterns", "warm calm halloween evergreen new"},
      {"m-fireflies", "Fireflies", "calm nature magic evergreen new"},
      {"m-tombstones", "Graveyard", "halloween spooky night new"},
      {"m-depth", "Textured depth", "depth stone relief carved magic calm new"},
      {"m-ink", "Magic ink", "ink drawing reveal magic spooky new"},
      {"m-heartbeat", "Heartbeat", "halloween spooky gore calm new"},
      {"m-fireworks", "Fireworks", "colourful celebration evergreen new"},
      {"m-snowflakes", "Snowflakes", "winter calm weather evergreen new"},
      {"m-eyeblink", "Blinking eyes", "halloween spooky surprise new"},
      {"m-meteor", "Meteor shower", "space night calm new"},
      {"m-frost", "Frost crystals", "winter cold calm christmas new"},
      {"m-blizzard", "Blizzard", "winter weather snow christmas new"},
      {"m-garland", "Garland lights", "christmas warm lights evergreen new"},
      {"m-ornaments", "Falling ornaments", "christmas calm new"},
      {"m-fireplace", "Fireplace", "christmas warm calm fire evergreen new"},
      {"m-confetti", "Confetti", "celebration colourful evergreen new"},
      {"m-spotlight", "Spotlight sweep", "show beams abstract new"},
      {"m-equalizer", "Equalizer bars", "music audio beat retro new"},
      {"m-vu", "VU meter", "music audio beat retro new"},
      {"m-tunnel", "Spiral tunnel", "abstract space new"},
      {"m-wormhole", "Wormhole", "abstract space magic new"},
      {"m-glitch", "Glitch", "retro tech abstract new"},
      {"m-vhs", "VHS tracking", "retro tech new"},
      {"m-grain", "Film grain", "retro film calm new"},
      {"m-oldfilm", "Old projector", "retro film calm new"},
      {"m-radar", "Radar sweep", "tech abstract new"},
      {"m-sonar", "Sonar rings", "tech water abstract calm new"},
      {"m-circuit", "Circuit board", "tech abstract new"},
      {"m-honeycomb", "Honeycomb wave", "abstract nature new"},
      {"m-droplets", "Rain on glass", "weather water calm new"},
      {"m-inkdrop", "Ink blooms", "ink water calm magic new"},
      {"m-smoke", "Smoke curls", "smoke calm spooky new"},
      {"m-sparkler", "Sparkler", "celebration fire warm new"},
      {"m-lasergrid", "Laser grid", "tech abstract new"},
      {"m-clock", "Analog clock", "tech new"},
      {"jack", "Jack-o-lantern face", "spooky halloween"},
      {"haunted", "Haunted window", "spooky halloween"},
      {"snow", "Snow", "weather calm winter"},
      {"twinkle", "Twinkle", "lights calm"},
      {"pulse", "Pulse", "abstract simple"},
      {"candy", "Candy stripes", "abstract colourful"},
      {"plasma", "Plasma", "abstract colourful retro"},
      {"solid", "Solid colour", "simple"},
  }};
  return r;
}

}  // namespace

std::vector<fxInfo> fxBuiltinRows() { return {rows().begin(), rows().end()}; }

}  // namespace lw
