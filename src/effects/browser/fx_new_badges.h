// NEW labels of the effect lists: which ids can carry one, and the ran-set ("fx_ran" in the settings) that
// clears them for good once an effect has been painted, previewed or added as a scene.
// All calls run on the GUI thread; the projector paint hands its ids over through the UI queue.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/startup_shared.h"

namespace lw {

class SettingsStore;

using fxIdSet = std::unordered_set<std::string>;
using fxRanMap = std::map<std::string, bool>;

// A registry beyond the effect catalogue whose ids can carry the label; it appends its ids to out.
// Families register theirs during start-up, before any page is laid out.
using fxNewIdSource = void (*)(std::vector<std::string>& out);
void fxRegisterNewIdSource(fxNewIdSource src);

// Every id of the catalogue and of the registered registries.
fxIdSet fxNewIDs();
fxIdSet fxNewIDSet();

// Whether id shows the label: it is in newIds or begins with "video:", and it is not in ran (null counts
// as empty).
bool fxShowNew(std::string_view id, const fxIdSet& newIds, const fxRanMap* ran);

// Adds id to the ran-set and saves the settings, logging once; an empty or already-marked id does nothing.
void fxMarkRan(SettingsStore& store, std::string_view id);
void fxMarkRanList(SettingsStore& store, std::span<const std::string> ids);

// The projector paint's hand-over: the ids drawn in a frame that are not yet marked go to the GUI thread
// through queue, with at most one hand-over pending; a full queue drops it and a later paint tries again.
// Returns whether a hand-over was queued.
bool fxHandOverPainted(SettingsStore& store, std::span<const std::string> drawn,
                       BoundedQueue<std::function<void()>>& queue);

// A card title for a name that may carry the " · new" suffix: "NEW · name" when it does, else the name.
std::string fxNewCardTitle(std::string_view name);

}  // namespace lw
