// Effect ids withheld from every list a user picks an effect from. Registries keep them, and saved
// scenes that use them still play; only the pick lists skip them.
#pragma once

#include <span>
#include <string_view>

namespace lw {

// True for the anti library's legacy-engine effects, three built-in procedural effects and every
// walking-avatar id ("phys:vx-human-" + anything). Exact, case-sensitive byte comparison.
bool releaseHiddenPhysID(std::string_view id);

// The anti effect library's legacy-engine ids. Stand-in for that library's own table until the library
// is built; the gate consults whatever this returns.
std::span<const std::string_view> antiLegacyEngineIds();

}  // namespace lw
