// Reading the journal of locked camera settings, as the next start does after a run that died holding a
// scan lock.
#include "camera/exposure_lock.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(camera_control_journal, "../shared/testdata/jsontestsuite") {
  (void)lw::checkCameraControlJournal(lw::fuzz::text(data, size));
  return 0;
}
