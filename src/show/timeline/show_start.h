// Starting the automatic show, the question whether it runs, and the run-once end step of the control
// window's 400 ms timer. GUI thread; the player's fields are changed under its mutex.
#pragma once

#include <cstdint>

#include "render/player.h"

namespace lw {

// Starts the automatic show at scene i when it exists and is not skipped, else at the first enabled scene
// (scene 1 when all are skipped): lifts blackout, pin, pause and the run-once end, turns automatic play
// on, selects the scene and logs where it started.
void startShowAt(Player& pl, std::int64_t i);
inline void startShow(Player& pl) { startShowAt(pl, -1); }

// A project is loaded, automatic play is on and the player is not paused (blackout does not count).
bool showRunning(Player* pl);

// The show preview: every included scene for 5 seconds, once; the player is handed back holding scene 1.
struct ShowPreview {
  bool on = false;  // GUI thread only
};
// Starts the preview; false (with the note) when there are no scenes.
bool startPreview(Player& pl, ShowPreview& pv);
// Ends a running preview; nothing without one.
void previewEnd(Player& pl, ShowPreview& pv);

// Timer step: takes the player's run-once end; ends a running preview quietly, else tells the user.
void onceTick(Player& pl, ShowPreview& pv);

}  // namespace lw
