#include "platform/dialogs.h"

#include "base/log.h"
#include "platform/window_system.h"

namespace lw {

std::atomic<bool> autoYes{false};
std::atomic<bool> quietInform{false};

void inform(const std::string& title, const std::string& text) {
  if (quietInform.load()) {
    std::string one;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        one += ' ';
        ++i;
      } else if (text[i] == '\n' || text[i] == '\r') {
        one += ' ';
      } else {
        one += text[i];
      }
    }
    logf("%s: %s", title, one);
    return;
  }
  windowSystem().messageBox(title, text, MessageBoxKind::Info);
}

int yesNoDestructiveRaw(const std::string& title, const std::string& text) {
  return windowSystem().messageBox(title, text, MessageBoxKind::YesNo);
}

bool yesNoDestructive(const std::string& title, const std::string& text) {
  return yesNoDestructiveRaw(title, text) == kBoxYes;
}

bool yesNo(const std::string& title, const std::string& text) {
  if (autoYes.load()) {
    logf("Auto setup: answered Yes to %q automatically (guided setup auto-Yes; destructive prompts still ask).", title);
    return true;
  }
  return yesNoDestructive(title, text);
}

}  // namespace lw
