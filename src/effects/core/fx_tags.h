// Tags of media pictures for the effects: one process-wide lookup from a picture's file name to its tags,
// which an export can pin for its whole run so that a project load meanwhile does not change its frames.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "effects/core/fx_ctx.h"

namespace lw {

// Maps a file name (no folders) to its tags; must be safe to call from any thread.
using fxTagLookup = std::function<fxTags(std::string_view name)>;

// Replaces the registered lookup; an empty function unregisters it.
void fxRegisterTagLookup(fxTagLookup lookup);
// Pins the lookup registered now (possibly none) until fxUnpinTags; a second pin replaces the first.
void fxPinTagsForExport();
void fxUnpinTags();

// The tags of a media file: empty for an empty path or without a lookup.
fxTags fxTagsForMedia(std::string_view path);

// Whether any entry equals word under simple Unicode case folding.
bool fxHas(std::span<const std::string> list, std::string_view word);

}  // namespace lw
