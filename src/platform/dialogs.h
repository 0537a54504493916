// The program's three standard dialogs, brought to the front and kept on top. They block the calling
// thread (any thread) until answered.
#pragma once

#include <atomic>
#include <string>

namespace lw {

// While set, yesNo answers Yes without a box (the guided setup run sets it for its length).
extern std::atomic<bool> autoYes;
// While set, inform writes to the log instead of showing a box (a local AI install run sets it).
extern std::atomic<bool> quietInform;

void inform(const std::string& title, const std::string& text);
bool yesNo(const std::string& title, const std::string& text);
// Never answered automatically.
bool yesNoDestructive(const std::string& title, const std::string& text);
// The box's raw answer: 6 Yes, 7 No, 0 when no box could be shown.
int yesNoDestructiveRaw(const std::string& title, const std::string& text);

}  // namespace lw
