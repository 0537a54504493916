#include "app/outline_wiring.h"

#include <thread>

#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/window_system.h"
#include "scan/sk_host.h"
#include "ui/control_window.h"
#include "ui/theme.h"

namespace lw {

void registerOutlineEditor(App& a) {
  skHostEnv& env = skEd().env;
  const std::thread::id gui = std::this_thread::get_id();
  env.player = [&a] { return a.pl.load(); };
  env.projectPath = [&a] { return a.current().Path; };
  env.lastPhoto = [&a] { return a.lastPhoto; };
  env.dataDir = [&a] { return a.dataDir; };
  env.sc = [](int n) { return sc(n); };
  env.captureMouse = [](bool on) { windowSystem().captureMouse(controlWindow(), on); };
  env.releaseCapture = [] { windowSystem().captureMouse(controlWindow(), false); };
  env.repaint = [] { windowSystem().invalidate(controlWindow()); };
  env.shiftDown = [] { return windowSystem().keyDown(key::Shift); };
  env.ctrlDown = [] { return windowSystem().keyDown(key::Control); };
  env.onGuiThread = [gui] { return std::this_thread::get_id() == gui; };
  env.runOnGuiAndWait = [](const std::function<void()>& fn) { uiWait(fn, std::chrono::hours(1)); };
  env.yesNo = [](const std::string& title, const std::string& text) { return yesNo(title, text); };
  env.yesNoDestructive = [](const std::string& title, const std::string& text) {
    return yesNoDestructive(title, text);
  };
}

void outlineEditorProjectChanged() {
  auto reset = [] {
    skEd().sess = newSkSession();
    skEd().drawCancel();
  };
  if (skEd().env.onGuiThread()) {
    reset();
  } else {
    ui(reset);
  }
}

}  // namespace lw
