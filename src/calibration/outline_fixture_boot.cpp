#include "calibration/outline_fixture_boot.h"

namespace lw {

void zeziOutlineCheckFixtureBoot(App&) {}

}  // namespace lw
