#include "base/protected_keys.h"

#include <unistd.h>

#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "base/format.h"
#include "base/log.h"
#include "base/secret_store.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

// Length of the white-space character starting at s[i] (ASCII and the Unicode spaces a paste may
// carry), or 0.
std::size_t spaceAt(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  unsigned c = b(0);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c == 0xE2 && b(1) == 0x80) {
    unsigned d = b(2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// Length of the white-space character ending at s[end-1], or 0.
std::size_t spaceBefore(std::string_view s, std::size_t end) {
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    if (spaceAt(s, end - len) == len) return len;
  }
  return 0;
}

std::string_view trimSpace(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t n = spaceAt(s, start);
    if (n == 0) break;
    start += n;
  }
  std::size_t end = s.size();
  while (end > start) {
    std::size_t n = spaceBefore(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(start, end - start);
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) { return fs::path(p.native() + std::string(suffix)); }

Result<std::string> dpapiCall(std::string_view input, bool protect) {
  if (input.empty()) return fail("empty input");
  auto store = secretStore();
  auto r = protect ? store->seal(input) : store->open(input);
  if (!r) return fail(errorf("DPAPI failed: %w", r.error()));
  return r;
}

}  // namespace

Result<std::string> dpapiProtect(std::string_view plain) { return dpapiCall(plain, true); }

Result<std::string> dpapiUnprotect(std::string_view blob) { return dpapiCall(blob, false); }

fs::path keyPath(std::string_view name) { return dataDir() / (std::string(name) + "-key.bin"); }

Status dpapiSaveKey(std::string_view name, std::string_view key) {
  std::string_view text = trimSpace(key);
  fs::path path = keyPath(name);
  if (text.empty()) {
    for (const char* suffix : {"", ".bak", ".tmp"}) ::unlink(withSuffix(path, suffix).c_str());
    return {};
  }
  auto blob = dpapiProtect(text);
  if (!blob) return fail(blob.error());
  if (auto w = writeFileAtomicPrivate(path, *blob); !w) return w;
  // The write kept the previous blob as .bak; no earlier key may stay on disk.
  ::unlink(withSuffix(path, ".bak").c_str());
  return {};
}

std::string dpapiLoadKey(std::string_view name) {
  fs::path path = keyPath(name);
  auto bytes = readFileBytes(path);
  if (!bytes || bytes->empty()) return {};
  auto plain = dpapiUnprotect(*bytes);
  if (plain) return std::move(*plain);
  if (errorIs(plain.error(), errSecretForeign) || errorIs(plain.error(), errSecretCorrupt)) {
    logf("%s: the saved key could not be unlocked on this account - it has been cleared; set it again.", name);
    ::unlink(path.c_str());
  } else {
    // Possibly passing (the master key could not be read): keep the key for the next try.
    logf("%s: the saved key could not be read just now: %v", name, plain.error());
  }
  return {};
}

std::string orCleanKey(std::string_view key) {
  std::string_view k = trimSpace(key);
  if (k.starts_with("Bearer ")) k = trimSpace(k.substr(7));
  std::string out;
  out.reserve(k.size());
  for (char ch : k) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 33 && c <= 126 && c != '"' && c != '\'') out.push_back(ch);
  }
  return out;
}

std::string orLoadKey() { return orCleanKey(dpapiLoadKey("openrouter")); }

}  // namespace lw
