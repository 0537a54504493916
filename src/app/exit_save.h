// The exit save: while the control window is being destroyed, the shown project is saved to its file.
#pragma once

namespace lw {

class App;

// Saves the player's project to the current project path when both exist; logs "Project saved on exit."
// or the error. Never throws: a failure inside is logged as "ERROR internal in exit save: %v".
void exitSave(App& a);

}  // namespace lw
