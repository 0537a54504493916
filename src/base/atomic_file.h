// Crash-safe small-file writes (temporary file, sync, .bak copy, retried rename) and the matching
// readers that fall back to the .bak copy; SHA-256 digests of files and streams.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lw {

Status writeFileAtomic(const std::filesystem::path& path, std::string_view data);
void writeBakBestEffort(const std::filesystem::path& bakPath, std::string_view data);
Status renameRetry(const std::filesystem::path& from, const std::filesystem::path& to);
// Reads path, or its .bak copy when the main file is missing, empty or unreadable. A leading UTF-8
// byte-order mark is dropped. After a successful read, every temporary file an interrupted save of this
// file (or of its .bak copy) left behind is removed; the temporary file of a save still running is kept.
Result<std::string> readFileAtomic(const std::filesystem::path& path);

// Reads path (falling back silently to .bak when the main file is missing, empty or unreadable) and
// hands the bytes to decode. When decode fails on the main file's bytes, reset() returns the destination
// to its zero value and the .bak copy is decoded instead; the result is then true ("backup used").
Result<bool> readJSONAtomic(const std::filesystem::path& path,
                            const std::function<Status(std::string_view bytes)>& decode,
                            const std::function<void()>& reset);

// As writeFileAtomic, but the file (and its .bak copy) is readable and writable by the owner only
// (0600) from the moment it is created. For keys, tokens and settings.
Status writeFileAtomicPrivate(const std::filesystem::path& path, std::string_view data);

// Reads the whole file; a missing file gives an error that errorIs errNotExist.
Result<std::string> readFileBytes(const std::filesystem::path& path);

// Tests only: replaces the wait between rename attempts (nullptr restores the real sleep).
void setRenameRetrySleepForTest(std::function<void(std::chrono::milliseconds)> sleep);

Result<std::string> sha256File(const std::filesystem::path& path);
Result<std::string> buildFileSHA256(const std::filesystem::path& path);
Result<std::string> buildStreamSHA256(std::istream& in);

}  // namespace lw
