// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks) through OpenSSL's block coder.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace lw {

std::string base64Encode(std::string_view bytes);

// Strict: the length is a multiple of four, only the alphabet appears, and '=' only as the last one or two
// characters. Anything else is the error "illegal base64 data".
Result<std::string> base64Decode(std::string_view text);

}  // namespace lw
