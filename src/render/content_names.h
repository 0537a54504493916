// Media names of scene assignments and where their files are: percent-decoding, the safe base name, and
// the lookup in the project's content folder and then the shared content folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// Every "%" followed by two hexadecimal digits becomes that byte; anything else is copied as it is.
std::string unescape(std::string_view text);

// The file name a media name stands for: the part after the last "/", percent-decoded, then the part after
// the last "/" or "\\". None for a name that is empty, "." or ".." or holds a NUL after decoding: such names
// never reach a folder.
std::optional<std::string> contentBaseName(std::string_view media);

enum class ContentKind { File, Folder };

// The first existing entry of that base name, of the kind asked for, in contentDir and then in the shared
// content folder (when set). The entry must lie directly inside its folder once links are resolved, and a
// file must be a regular file. Empty when none qualifies.
std::filesystem::path resolveContent(const std::filesystem::path& contentDir, std::string_view media, ContentKind kind);

// True only the first time the name is given in this process run.
bool warnMissingFirst(const std::string& name);

}  // namespace lw
