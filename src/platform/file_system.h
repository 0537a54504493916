// File facts, small whole-file writes with exact permission bits, and the system's random bytes: the few
// file-system and kernel calls that areas above the platform layer need.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lw {

struct FileFacts {
  bool regular = false;      // a regular file (links followed)
  std::int64_t size = 0;     // bytes
  std::int64_t mtimeNs = 0;  // last modification, Unix nanoseconds
};

// The facts of a path; the error reads "stat <path>: <reason>".
Result<FileFacts> fileFacts(const std::string& path);
// The facts of an open file; path only names it in the error, which reads as fileFacts' does.
Result<FileFacts> fileFacts(std::FILE* f, const std::string& path);

// Writes text whole to path (created or truncated) and sets its permission bits to mode; false on any
// failure.
bool writeFileWithMode(const std::filesystem::path& path, std::string_view text, unsigned mode);

// Fills out with random bytes from the kernel; false when it has none to give.
bool systemRandomBytes(std::span<std::uint8_t> out);

}  // namespace lw
