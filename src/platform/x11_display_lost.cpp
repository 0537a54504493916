// Kept apart from the rest: Xlib's macros (Status, Bool, None...) collide with ordinary names.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace lw {

void runDisplayLostHook();

namespace {
// Xlib ends the process from inside whatever call noticed the lost connection; exiting there would run
// static destructors under the feet of the other threads. The hook runs, then the process ends at once.
int onDisplayLost(Display*) {
  runDisplayLostHook();
  std::fflush(stderr);
  _exit(1);
}
}  // namespace

void installX11DisplayLostHandler() { XSetIOErrorHandler(onDisplayLost); }

}  // namespace lw
