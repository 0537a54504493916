#include "components/update_check.h"

namespace lw {

void autoUpdateCheck() {}

void componentUpdateLoop(Signal& quit) { quit.wait(); }

}  // namespace lw
