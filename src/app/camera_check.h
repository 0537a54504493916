// The user's camera check and the camera selection the control window applies: which listed camera is
// in use and at which capture width, and the test that opens it, measures frame rate and brightness for
// four seconds and saves a snapshot.
#pragma once

#include <string>

#include "base/settings.h"

namespace lw {

class App;

// The confirmed profile of the camera in use (found only for the remembered, unrejected identity).
struct ConfirmedProfile {
  camProfile profile;
  bool found = false;
};
ConfirmedProfile camConfirmedProfile(const App& a);
// The stable identity of the camera in use, from the control window's camera list.
std::string camActiveID();
// Sets the camera index and preferred width from the control window's selected camera row.
void applyCameraSel(const App& a);

// Makes the listed camera at index the chosen one (an index outside the list chooses none), remembers a
// listed one in the settings, applies the choice, stops the running session and, with cameras listed,
// queues a camera test that reconnects with the new choice. GUI thread or the camera test's task.
void setCamera(App& a, int index);

// Start-up: lists the cameras into the control window and works out which one is the remembered camera,
// asking when it seems to have moved to another USB port; then applies the selection.
void cameraStartupRecall(App& a);

// Runs in a background task; reports through the log and the control window's camera flags.
void cameraTest(App& a);

}  // namespace lw
