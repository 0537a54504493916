// The control window's keyboard: key presses offered to the page handlers in a fixed order, and typed
// characters edited into the window's own text fields (show start times, facade words, the searches, the
// AI Studio's style words) or handed to the feature whose field is being typed. GUI thread.
#pragma once

#include <mutex>
#include <string>

#include "ui/mouse_routing.h"
#include "ui/ui_state.h"

namespace lw {

// The window's own typed texts (GUI thread only).
struct TypedFields {
  std::string showStart;   // "Start show at:" (Timeline & beat)
  std::string extraStart;  // "Extra start at:" (Automation)
  std::string facadeWords;
  std::string effectsSearch;
  bool effectsTyping = false, swallowSlash = false;
  int effectsPage = 0;
  std::string studioSearch;
  bool studioTyping = false;
  int studioPage = 0;
};
TypedFields& typedFields();

// The AI Studio's own style words, shared with its background work under mu.
struct StudioStyleWords {
  std::mutex mu;
  std::string words;
};
StudioStyleWords& studioStyleWords();

// No text is being typed, no outline gesture runs and no drop-down list is open: arrows and Space may
// step and mark.
bool effectBrowserArrowSafe(uiState& s);

// A key press (virtual key code, modifier bits, auto-repeat). True when a handler took it.
bool controlKeyDown(uiState& s, int vk, unsigned mods, bool repeat, const MouseHost& h);
// One typed character code (8 Backspace, 13 Enter, 27 Esc, 22 Ctrl+V, else the character).
void controlChar(uiState& s, int ch, const MouseHost& h);
// The character code a key press also types (Backspace, Enter, Esc, Ctrl+V), or 0.
int keyCharCode(int vk, unsigned mods);
// Each code point of a typed UTF-8 text through controlChar.
void controlText(uiState& s, const std::string& text, const MouseHost& h);

void resetTypedFieldsForTesting();

}  // namespace lw
