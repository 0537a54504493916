// The project file encoding: UTF-8 JSON with one-space indentation, fields in declared order, omit rules
// per field, null for absent lists, maps and nullable records, map keys in byte order. Reading matches keys
// exactly, then without regard to letter case, ignores unknown keys, and refuses a value of the wrong type
// or a fraction where a whole number is expected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "project/project.h"

namespace lw {

// Indentation used by project files and saved scene edits.
inline constexpr int kProjectIndent = 1;

// indent: spaces per level, or -1 for compact. Fails on a non-finite number.
Result<std::string> encodeProject(const Project& p, int indent = kProjectIndent);
Result<Project> decodeProject(std::string_view bytes);

Result<std::string> encodeScenes(const List<Scene>& scenes, int indent = kProjectIndent);
Result<List<Scene>> decodeScenes(std::string_view bytes);

Result<std::string> encodeMap(const MapCfg& m, int indent = -1);
Result<MapCfg> decodeMap(std::string_view bytes);

Result<std::string> encodeSurfaces(const List<Surface>& s, int indent = -1);
Result<List<Surface>> decodeSurfaces(std::string_view bytes);

// Canonical form of an RFC 3339 time text (fraction without trailing zeros, "Z" for a zero offset).
Result<std::string> canonicalTime(std::string_view text);

}  // namespace lw
