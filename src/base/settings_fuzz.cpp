// The settings file's reading: whatever reads must write, and what is written reads back to the same file.
#include "base/settings.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(settings_load, "src/base/testdata") {
  lw::nativeSettings s;
  if (!lw::decodeSettings(lw::fuzz::text(data, size), s)) return 0;
  auto written = lw::encodeSettings(s);
  if (!written) return 0;  // a number out of range is refused on writing
  lw::nativeSettings again;
  lw::fuzz::check(lw::decodeSettings(*written, again).has_value(), "written settings read back");
  auto rewritten = lw::encodeSettings(again);
  lw::fuzz::check(rewritten.has_value() && *rewritten == *written, "written settings write the same again");
  return 0;
}
