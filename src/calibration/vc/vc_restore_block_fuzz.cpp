// The camera recovery record as a start-up meets it on disk: a block that reads holds only controls inside
// their ranges and raw flags 1 or 2, and what is written reads back to the same bytes.
#include "calibration/vc/vc_stage_json.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(vc_restore_block_read, "../shared/testdata/jsontestsuite", "src/calibration/vc/testdata/restore") {
  auto b = lw::vcDecodeRestoreBlock(lw::fuzz::text(data, size));
  if (!b) return 0;
  for (const lw::vcCtlInfo& c : b->Ctl) {
    lw::fuzz::check(!c.Offered || (c.Min <= c.Value && c.Value <= c.Max), "an offered control lies in its range");
  }
  if (b->Raw) {
    for (const lw::vcRawCtl& r : *b->Raw) lw::fuzz::check(!r.Offered || r.Flags == 1 || r.Flags == 2, "raw flags are 1 or 2");
  }
  auto written = lw::json::marshal(*b);
  if (!written) return 0;
  auto again = lw::vcDecodeRestoreBlock(*written);
  lw::fuzz::check(again.has_value(), "a written recovery block reads back");
  lw::fuzz::check(*lw::json::marshal(*again) == *written, "a written recovery block writes the same again");
  return 0;
}
