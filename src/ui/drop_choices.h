// What a choice in a drop-down list means, by the drop-down's id: settings written and saved with their
// log lines, choices kept for the pages, and the features other subsystems carry out. Also the click
// actions of a few switches and buttons that belong with these choices. GUI thread, never under
// uiState::mu.
#pragma once

#include <string>

namespace lw {

// Choices the pages read back (GUI thread).
struct DropChoiceState {
  int showPreset = -1, showTheme = -1, readyShow = -1;  // indices into the full lists, -1 none
  int setupSnapshot = 0;                                // the named setup "Load this setup" loads
  int browserCategory = 0, browserPage = 0;             // the effect browser's category and grid page
  int localPictureStyle = 0;
};
DropChoiceState& dropChoices();

// Applies item of drop-down id.
void pickDrop(long long id, int item);

// The click actions of switches 635, 796, 907 and buttons 798, 799, 803, 806, 865, as commands.
void registerDropClickCommands();

void resetDropChoicesForTesting();

}  // namespace lw
