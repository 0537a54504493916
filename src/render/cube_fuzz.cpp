// Reading .cube colour tables: a table that reads is looked up at its corners and inside, and what it
// writes reads again.
#include "render/radiometric_lut.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(cube) {
  lw::Radiometric3DLUT lut;
  if (!lut.ImportCubeLUT(lw::fuzz::text(data, size))) return 0;
  for (float v : {0.0f, 0.37f, 1.0f, -2.0f, 5.0f}) (void)lut.LookupTetrahedral(v, 1.0f - v, v * 0.5f);
  lw::Radiometric3DLUT again;
  lw::fuzz::check(again.ImportCubeLUT(lut.ExportCubeLUT()).has_value(), "a written table reads again");
  return 0;
}
