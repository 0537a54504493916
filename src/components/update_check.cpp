#include "components/update_check.h"

namespace lw {

const Error errRuntimeNoRange = Error::sentinel("godot download: server does not support Range requests");

void autoUpdateCheck() {}

void componentUpdateLoop(Signal& quit) { quit.wait(); }

}  // namespace lw
