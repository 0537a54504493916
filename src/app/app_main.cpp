#include "app/app_main.h"

#include "base/log.h"

namespace lw {

int appMain(int argc, char** argv) {
  (void)argc;
  (void)argv;
  logf("Lumaweave: the window shell is not built yet.");
  return 0;
}

}  // namespace lw
