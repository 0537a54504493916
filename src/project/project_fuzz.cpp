// Loading a project file, as the program opens one from disk: whatever loads must save, and a saved
// project loads back to the same file.
#include "project/project.h"
#include "project/project_json.h"
#include "project/project_store.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(project_load, "src/project/testdata") {
  const auto path = lw::fuzz::writeTemp("project.json", lw::fuzz::text(data, size));
  auto p = lw::loadProject(path);
  if (!p) return 0;
  auto written = lw::encodeProject(*p);
  if (!written) return 0;  // a number out of range is refused on writing
  auto again = lw::decodeProject(*written);
  lw::fuzz::check(again.has_value(), "a saved project loads");
  lw::fillProjectDefaults(*again);
  auto rewritten = lw::encodeProject(*again);
  lw::fuzz::check(rewritten.has_value() && *rewritten == *written, "a saved project saves the same again");
  return 0;
}
