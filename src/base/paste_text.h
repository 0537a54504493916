// Cleaning text pasted into one-line fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lw {

// One line of printable ASCII from clipboard text: every character at or below space, DEL and every
// non-ASCII character (an invalid UTF-8 byte counting as one) separates words; runs of separators become
// one space, with none at either end. The result is at most maxBytes long, cut before the first character
// that does not fit.
std::string sanitizePaste(std::string_view text, std::size_t maxBytes);

}  // namespace lw
