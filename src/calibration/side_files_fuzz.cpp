// The calibration side files' readers, as a project open or a revert meets them on disk: whatever reads
// must write, and what is written reads back to the same bytes.
#include "calibration/calib_file.h"
#include "calibration/calib_restore.h"
#include "calibration/last_good_state.h"
#include "calibration/side_files.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(calib_file_read, "../shared/testdata/jsontestsuite", "src/calibration/testdata/side-files") {
  auto r = lw::readCalibFile(lw::fuzz::text(data, size));
  if (!r) return 0;
  lw::fuzz::check(r->blank || r->pairs.size() >= 4, "a read calibration is blank or has at least 4 pairs");
  if (!r->record) return 0;
  auto written = lw::encodeCalibFile(*r->record);
  if (!written) return 0;  // a number out of range is refused on writing
  auto again = lw::readCalibFile(*written);
  lw::fuzz::check(again.has_value() && again->record.has_value(), "a written calibration reads back");
  lw::fuzz::check(*lw::encodeCalibFile(*again->record) == *written, "a written calibration writes the same again");
  return 0;
}

LW_FUZZ_TARGET(surfcal_read, "../shared/testdata/jsontestsuite", "src/calibration/testdata/side-files") {
  auto r = lw::parseSurfCal(lw::fuzz::text(data, size));
  if (!r || !r->record) return 0;
  auto written = lw::encodeSurfCal(*r->record);
  if (!written) return 0;
  auto again = lw::parseSurfCal(*written);
  lw::fuzz::check(again.has_value() && again->record.has_value(), "a written surface file reads back");
  lw::fuzz::check(*lw::encodeSurfCal(*again->record) == *written, "a written surface file writes the same again");
  return 0;
}

LW_FUZZ_TARGET(corners_read, "../shared/testdata/jsontestsuite", "src/calibration/testdata/side-files") {
  const auto c = lw::loadCornersFile(lw::fuzz::text(data, size));
  if (!c) return 0;
  bool any = false;
  for (const lw::Point& p : c->c) any = any || p[0] != 0 || p[1] != 0;
  lw::fuzz::check(any, "accepted corners are not all zero");
  return 0;
}

LW_FUZZ_TARGET(last_good_state_read, "../shared/testdata/jsontestsuite", "src/calibration/testdata/side-files") {
  auto s = lw::decodeLastGoodState(lw::fuzz::text(data, size));
  if (!s) return 0;
  auto written = lw::encodeLastGoodState(*s);
  if (!written) return 0;
  auto again = lw::decodeLastGoodState(*written);
  lw::fuzz::check(again.has_value(), "a written snapshot reads back");
  lw::fuzz::check(*lw::encodeLastGoodState(*again) == *written, "a written snapshot writes the same again");
  return 0;
}
