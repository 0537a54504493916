// The camera self-test that start-up runs under its test hook, on a separate, empty application object.
#pragma once

namespace lw {

class App;

// Stand-in until the camera pipeline exists: returns without touching a camera.
void cameraTest(App& scratch);

}  // namespace lw
