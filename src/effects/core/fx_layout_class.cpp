#include "effects/core/fx_layout_class.h"

#include <array>
#include <cctype>
#include <utility>

namespace lw {

std::string modernLayoutClass(std::string_view label) {
  while (!label.empty() && std::isspace(static_cast<unsigned char>(label.front()))) label.remove_prefix(1);
  while (!label.empty() && std::isspace(static_cast<unsigned char>(label.back()))) label.remove_suffix(1);
  std::string l(label);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 33> kTable = {{
      {"tv", "screen"},        {"television", "screen"}, {"monitor", "screen"},   {"screen", "screen"},
      {"cup", "vessel"},       {"jar", "vessel"},        {"mug", "vessel"},       {"bowl", "vessel"},
      {"vase", "vessel"},      {"bottle", "vessel"},     {"vessel", "vessel"},    {"bench", "seat"},
      {"chair", "seat"},       {"couch", "seat"},        {"seat", "seat"},        {"sofa", "seat"},
      {"stool", "seat"},       {"armchair", "seat"},     {"lamp", "lamp"},        {"light", "lamp"},
      {"candle", "lamp"},      {"lantern", "lamp"},      {"shelf", "storage"},    {"cabinet", "storage"},
      {"dresser", "storage"},  {"storage", "storage"},   {"cupboard", "storage"}, {"bookshelf", "storage"},
      {"sideboard", "storage"}, {"door", "door"},        {"window", "window"},    {"picture", "picture"},
      {"object", "object"},
  }};
  for (const auto& [from, to] : kTable) {
    if (l == from) return std::string(to);
  }
  return "object";
}

std::vector<fxOutline> modernLayoutFor(std::span<const fxLayoutCandidate> others) {
  std::vector<fxOutline> out;
  for (const fxLayoutCandidate& c : others) {
    if (!c.rect) continue;
    fxOutline o = *c.rect;
    o.Contour.clear();
    o.Kind = modernLayoutClass(c.surfaceClass);
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace lw
