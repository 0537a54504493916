#include "base/paste_text.h"

namespace lw {

std::string sanitizePaste(std::string_view text, std::size_t maxBytes) {
  // Every byte of a multi-byte UTF-8 sequence, and every invalid byte, is at or above 0x80, so walking byte
  // by byte sees the same separators as walking decoded characters.
  std::string out;
  bool pendingSpace = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 32 || c > 126) {
      pendingSpace = true;
      continue;
    }
    const bool space = pendingSpace && !out.empty();
    if (out.size() + (space ? 1 : 0) + 1 > maxBytes) break;
    if (space) out.push_back(' ');
    out.push_back(static_cast<char>(c));
    pendingSpace = false;
  }
  return out;
}

}  // namespace lw
