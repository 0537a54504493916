#include "app/app.h"

namespace lw {

App& app() {
  static App a;
  return a;
}

}  // namespace lw
