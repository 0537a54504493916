// The timeline page's texts and the operations behind its buttons, choosers and keys: the running-order
// rows, the scene strip, the moves, skip, hold and run-once switches, the per-scene choosers and the title
// typing. Every setter works on the player's current scene under the player's mutex, logs what changed and
// stores the scenes through the given save step after releasing the mutex. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "render/player.h"
#include "show/timeline/transitions.h"

namespace lw {

// Stores the scenes (the saved scene edits file); called without the player's mutex.
using SaveScenes = std::function<Status()>;

// The running order's rows and, after the last scene, "Total show length: m:ss".
std::vector<std::string> tlRows(Player& pl);
// The strip's first and end index for n scenes around the current index c.
std::pair<std::int64_t, std::int64_t> tlStripWindow(std::int64_t n, std::int64_t c, std::int64_t size);
// "(skip) (hold) 3. Doorway".
std::string stripCaption(std::int64_t index, const std::string& name, bool skip, bool hold);

// The per-scene choosers, in the page's order.
enum class TimelineChooser { Trans, TransDur, Ease, Look, Dim, BeatLink, TitleAnim, TitlePos, TitleColor };
// The labels a chooser offers.
std::vector<std::string> tlChooserLabels(TimelineChooser c);
// The position the chooser shows for the current scene (0 when none matches or no scene is current).
std::size_t tlChooserPos(Player& pl, TimelineChooser c);
// Stores option k (modulo the list length) in the current scene, logs it and saves.
void tlChoose(Player& pl, TimelineChooser c, std::int64_t k, const SaveScenes& save);

void tlMove(Player& pl, std::int64_t step, const SaveScenes& save);
void tlSkip(Player& pl, const SaveScenes& save);
void tlHold(Player& pl, const SaveScenes& save);
void tlOnce(Player& pl);
void tlLookAll(Player& pl, const SaveScenes& save);

// Title typing.
struct TitleTyping {
  bool editing = false;  // tlTitleEditing
};
void tlTitleEditToggle(TitleTyping& ty, const SaveScenes& save);
void tlTitleKey(Player& pl, TitleTyping& ty, int c, const SaveScenes& save);
void tlTitleClear(Player& pl, TitleTyping& ty, const SaveScenes& save);

}  // namespace lw
