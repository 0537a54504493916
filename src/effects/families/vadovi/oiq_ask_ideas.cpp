#include "effects/families/vadovi/oiq_ask_ideas.h"

#include <algorithm>

namespace lw {

oiqAskIdea oiqAskMatIdea(std::string label, std::vector<std::string> mats, std::vector<std::string> words) {
  oiqAskIdea idea;
  idea.words = std::move(words);
  idea.label = std::move(label);
  idea.test = [mats = std::move(mats)](const oiqAskObj& o) {
    return std::find(mats.begin(), mats.end(), o.Mat) != mats.end();
  };
  return idea;
}

namespace {

oiqAskIdea own(std::string label, std::vector<std::string> words) {
  oiqAskIdea idea;
  idea.words = std::move(words);
  idea.label = std::move(label);
  return idea;
}

std::vector<oiqAskIdea> buildIdeas() {
  return {
      oiqAskMatIdea("WOOD", {"wood"}, {"wood", "wooden", "timber", "oak", "pine"}),
      oiqAskMatIdea("METAL", {"metal"},
                    {"metal", "metallic", "steel", "iron", "brass", "chrome", "aluminium", "aluminum"}),
      oiqAskMatIdea("GLASS", {"glass"}, {"glass", "glassy", "transparent", "see-through"}),
      oiqAskMatIdea("FABRIC", {"fabric"}, {"fabric", "cloth", "textile", "cotton", "wool"}),
      oiqAskMatIdea("STONE", {"stone"}, {"stone", "marble", "brick", "rock", "granite"}),
      oiqAskMatIdea("PLASTIC", {"plastic"}, {"plastic"}),
      oiqAskMatIdea("PAPER", {"paper"}, {"paper", "cardboard"}),
      oiqAskMatIdea("CERAMIC", {"ceramic"}, {"ceramic", "porcelain", "pottery", "china", "clay"}),
      oiqAskMatIdea("ALIVE", {"plant"}, {"plant", "plants", "alive", "living", "grow", "grows", "green"}),
      own("SIT HERE", {"sit", "seat", "sitting", "chair", "rest", "relax"}),
      own("OPENS", {"open", "opens", "inside", "store", "storage", "hide", "keep", "drawer", "drawers", "door",
                    "doors"}),
      own("GIVES LIGHT", {"light", "lights", "lamp", "glow", "glows", "bright", "switch", "illuminate", "see"}),
      own("WATCH", {"watch", "screen", "tv", "television", "show", "movie", "film", "cartoons"}),
      own("PUT THINGS ON TOP", {"top", "put", "place", "set", "shelf", "surface", "keys", "cup", "mug", "leave"}),
      own("ON THE WALL", {"hang", "hangs", "hanging", "wall", "walls"}),
      own("SHINY", {"shiny", "shine", "reflect", "reflects", "reflection", "reflective", "sparkle", "mirror"}),
      own("WARM", {"warm", "hot", "heat", "heats", "fire", "cosy", "cozy"}),
      own("COLD", {"cold", "cool", "chilly"}),
      own("SOFT", {"soft", "cuddly", "comfy", "fluffy"}),
      own("ROUND", {"round", "circle", "circular", "ball", "sphere"}),
      own("TALL", {"tall", "high", "taller", "tallest"}),
      own("WIDE", {"wide", "long", "flat"}),
      own("TELLS TIME", {"time", "clock", "late", "hour"}),
      own("READ", {"read", "book", "books", "story"}),
      own("", {"everything", "all", "objects", "things", "stuff"}),
      own("BIGGEST", {"biggest", "largest", "big", "large", "huge"}),
      own("SMALLEST", {"smallest", "small", "tiny", "little"}),
  };
}

}  // namespace

std::vector<oiqAskIdea>& oiqAskIdeasForStartup() {
  static auto* ideas = new std::vector<oiqAskIdea>(buildIdeas());
  return *ideas;
}
const std::vector<oiqAskIdea>& oiqAskIdeas() { return oiqAskIdeasForStartup(); }

}  // namespace lw
