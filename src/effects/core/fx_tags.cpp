#include "effects/core/fx_tags.h"

#include <mutex>

#include <utf8proc.h>

namespace lw {
namespace {

struct TagRegistry {
  std::mutex mu;
  fxTagLookup lookup;
  std::mutex pinMu;
  bool pinned = false;
  fxTagLookup pinnedLookup;
};

TagRegistry& registry() {
  static TagRegistry r;
  return r;
}

// Compares two UTF-8 texts code point by code point after simple case folding; invalid bytes compare as
// themselves.
bool foldEqual(std::string_view a, std::string_view b) {
  auto next = [](std::string_view& s, utf8proc_int32_t& cp) {
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                          static_cast<utf8proc_ssize_t>(s.size()), &cp);
    if (n <= 0) {
      cp = -1 - static_cast<unsigned char>(s[0]);
      n = 1;
    } else {
      // Simple folding: lower case of the upper case catches the title and special forms that
      // fold to one code point.
      cp = utf8proc_tolower(utf8proc_toupper(cp));
    }
    s.remove_prefix(static_cast<std::size_t>(n));
  };
  while (!a.empty() && !b.empty()) {
    utf8proc_int32_t ca = 0, cb = 0;
    next(a, ca);
    next(b, cb);
    if (ca != cb) return false;
  }
  return a.empty() && b.empty();
}

std::string_view baseName(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

void fxRegisterTagLookup(fxTagLookup lookup) {
  TagRegistry& r = registry();
  std::lock_guard g(r.mu);
  r.lookup = std::move(lookup);
}

void fxPinTagsForExport() {
  TagRegistry& r = registry();
  fxTagLookup now;
  {
    std::lock_guard g(r.mu);
    now = r.lookup;
  }
  std::lock_guard g(r.pinMu);
  r.pinned = true;
  r.pinnedLookup = std::move(now);
}

void fxUnpinTags() {
  TagRegistry& r = registry();
  std::lock_guard g(r.pinMu);
  r.pinned = false;
  r.pinnedLookup = nullptr;
}

fxTags fxTagsForMedia(std::string_view path) {
  if (path.empty()) return {};
  TagRegistry& r = registry();
  fxTagLookup use;
  bool pinned = false;
  {
    std::lock_guard g(r.pinMu);
    pinned = r.pinned;
    if (pinned) use = r.pinnedLookup;
  }
  if (!pinned) {
    std::lock_guard g(r.mu);
    use = r.lookup;
  }
  if (!use) return {};
  return use(baseName(path));
}

bool fxHas(std::span<const std::string> list, std::string_view word) {
  for (const std::string& e : list) {
    if (foldEqual(e, word)) return true;
  }
  return false;
}

bool fxTags::HasSubject(std::string_view word) const { return fxHas(Subjects, word); }
bool fxTags::HasTheme(std::string_view word) const { return fxHas(Themes, word); }
bool fxTags::HasRole(std::string_view word) const { return fxHas(Roles, word); }
bool fxTags::HasSubjectOrTheme(std::string_view word) const { return HasSubject(word) || HasTheme(word); }

}  // namespace lw
