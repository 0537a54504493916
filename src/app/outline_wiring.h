// The outline editor's start-up wiring: the editor reaches the player, the current project, the last photo,
// the window's capture, keys and repaint, and the question boxes through the program here.
#pragma once

namespace lw {

class App;

// Called on the GUI thread, which the editor's rescue then runs on.
void registerOutlineEditor(App& a);

// A project was loaded or switched: the editor's selection (indexes into the old project's outlines)
// starts afresh, on the GUI thread.
void outlineEditorProjectChanged();

}  // namespace lw
