#include "effects/browser/fx_browser_queries.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <unordered_set>

#include <utf8proc.h>

#include "effects/builtin/modern_lightning.h"
#include "effects/catalog/release_gate.h"
#include "effects/core/fx_ctx.h"
#include "effects/core/fx_math.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/pixel_router.h"

namespace lw {
namespace {

// The lightning slot of a thumbnail: the whole part of 3.3 s x 0.625.
constexpr std::int64_t kThumbLightningSlot = 2;

bool visible(const fxInfo& f) { return !releaseHiddenPhysID(f.id); }

// Unicode lower case, code point by code point; bytes that are not UTF-8 pass through unchanged.
std::string lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {
      out.push_back(static_cast<char>(*p));
      ++p;
      --left;
      continue;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp));
    } else {
      utf8proc_uint8_t buf[4];
      utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(cp), buf);
      out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
    }
    p += n;
    left -= n;
  }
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
  // The per-picture data of the effects that need it, prepared once: the lightning strike of the slot that
  // scene time 3.3 s falls in, and the Zodiru engine's room bundle.
  const fxFamilies& fam = fxFamilyRegistry();
  const bool alias = fxModernAliasOn();
  fxCtx ctx;
  const fxResolved r = fxResolve(id, alias, fam);
  std::shared_ptr<const lightningPlan> lightning;
  std::shared_ptr<const carbonRoomBundle> bundle;
  if (r.id == "m-lightning") {
    lightning = buildLightningPlan(kThumbLightningSlot);
    ctx.Lightning = lightning.get();
  }
  if (fam.isCarbonFX && fam.carbonPackRoomBundle && fam.isCarbonFX(r.id)) {
    bundle = fam.carbonPackRoomBundle(ctx);
    ctx.CarbonBundle = bundle.get();
  }
  const fxClkPlan plan = fxPlanClk(id, fam, alias);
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
