// The show playback's place in the running program: the player's title, brightness-automation and
// beat-drop services, the show output's resume, last-scene and picture steps, and the steps of the
// control window's 400 ms tick (the typed start, the nightly run, the run-once end).
#pragma once

#include "show/automation/nightly_run.h"
#include "show/timeline/scene_deletion.h"
#include "show/timeline/show_schedule.h"
#include "show/timeline/show_start.h"
#include "show/timeline/timelapse.h"

namespace lw {

struct App;

// The playback state of the process (GUI thread, except the pictures' render-task step).
struct PlaybackState {
  ScheduledStart sched;
  NightRun night;
  ShowPreview preview;
  ScenesDelArm scenesDel;
  std::unique_ptr<ShowPictures> pictures;
};
PlaybackState& playbackState();

// Fills the player's services and the show output's hooks (start-up, before the first frame).
void registerPlaybackHooks(App& a);
// The tick's steps, in order: the typed start, the nightly run, the run-once end.
void playbackTick(App& a);

// The "Restart show from the top" command: logs the advisory notes (none of them stops the start), then
// starts the show from its first enabled scene.
void startShowGuarded(App& a);
// Starts the show on the scene the show window last closed on, or the first enabled one; false when
// nothing can be resumed.
bool resumeShowAtStart(App& a);
// Remembers the current scene for the open project and saves the settings when it changed.
void recordLastScene(App& a);

}  // namespace lw
