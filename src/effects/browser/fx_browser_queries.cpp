#include "effects/browser/fx_browser_queries.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <unordered_set>

#include "effects/catalog/release_gate.h"
#include "effects/core/fx_ctx.h"
#include "effects/core/fx_math.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/pixel_router.h"

namespace lw {
namespace {

bool visible(const fxInfo& f) { return !releaseHiddenPhysID(f.id); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::vector<std::string> fxTagList(std::span<const fxInfo> catalog) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> tags;
  for (const fxInfo& f : catalog) {
    if (!visible(f)) continue;
    for (std::string& w : words(f.tags)) {
      if (seen.insert(w).second) tags.push_back(std::move(w));
    }
  }
  std::sort(tags.begin(), tags.end());
  std::vector<std::string> out{"All", "Favorites"};
  out.insert(out.end(), tags.begin(), tags.end());
  return out;
}

std::vector<std::string> fxTagList() { return fxTagList(fxCatalog()); }

int fxNameHits(std::string_view name, std::span<const std::string> ws) {
  std::string n = lower(name);
  int hits = 0;
  for (const std::string& w : ws) {
    if (n.find(w) != std::string::npos) ++hits;
  }
  return hits;
}

std::vector<fxInfo> fxFilter(std::span<const fxInfo> catalog, std::string_view query, std::string_view tag,
                             std::span<const std::string> favs) {
  std::vector<std::string> ws = words(lower(query));
  std::unordered_set<std::string_view> favSet(favs.begin(), favs.end());
  std::string chip = " " + std::string(tag) + " ";
  std::vector<fxInfo> out;
  for (const fxInfo& f : catalog) {
    if (!visible(f)) continue;
    std::string text = lower(f.name) + " " + f.tags;
    bool textOK = std::all_of(ws.begin(), ws.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; });
    if (!textOK) continue;
    bool chipOK;
    if (tag.empty() || tag == "All") {
      chipOK = true;
    } else if (tag == "Favorites") {
      chipOK = favSet.contains(f.id);
    } else {
      chipOK = (" " + f.tags + " ").find(chip) != std::string::npos;
    }
    if (chipOK) out.push_back(f);
  }
  if (!ws.empty()) {
    std::vector<std::pair<int, fxInfo>> ranked;
    ranked.reserve(out.size());
    for (fxInfo& f : out) ranked.emplace_back(fxNameHits(f.name, ws), std::move(f));
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    out.clear();
    for (auto& [h, f] : ranked) out.push_back(std::move(f));
  }
  return out;
}

std::vector<fxInfo> fxFilter(std::string_view query, std::string_view tag, std::span<const std::string> favs) {
  return fxFilter(fxCatalog(), query, tag, favs);
}

std::uint8_t to8(float x) {
  if (!(x > 0)) return 0;
  if (x >= 1) return 255;
  return static_cast<std::uint8_t>(static_cast<int>(x * 255.0f + 0.5f));
}

fxThumbImage fxThumb(std::string_view id, std::string_view hex, int width, int height) {
  fxThumbImage img;
  if (width < 1 || height < 1 || width > 1024 || height > 1024) return img;
  const fxClock now = std::chrono::system_clock::now();
  img.W = width;
  img.H = height;
  img.Pix.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  const rgb c1 = parseHex(hex, rgb{1.0f, 0.6f, 0.2f});
  const fxCtx ctx;
  const fxClkPlan plan = fxPlanClk(id, fxFamilyRegistry(), fxModernAliasOn());
  const double aspect = static_cast<double>(width) / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double u = (x + 0.5) / width, v = (y + 0.5) / height;
      rgb c = fxPixelClkCtxPlanned(plan, now, u, v, 3.3, c1, rgb{}, 1, 1, 1, aspect, ctx);
      std::uint8_t* p = &img.Pix[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = to8(c.b);
      p[1] = to8(c.g);
      p[2] = to8(c.r);
      p[3] = 255;
    }
  }
  return img;
}

}  // namespace lw
