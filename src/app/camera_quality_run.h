// The camera quality test run: every listed camera is opened in turn while the projector shows full
// white, measured on the same scene, logged one line each, and the best one named with its reason; and
// the switch to the winner. The Camera test page reaches both through its service slots.
#pragma once

namespace lw {

class App;

// The whole test (a camera command's body); reports through the log and the camera test state.
void runCamTest(App& a);
// Switches the control window's camera to the winner (GUI thread).
void useCamTestWinner(App& a);
// Queues the test as a camera command unless one runs (the page's start button).
void startCamTest(App& a);

}  // namespace lw
