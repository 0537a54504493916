// The beat-loop pack manifest reader: the input is a manifest body as the content host sends it.
#include "audio/beatloop_pack.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(beatloop_manifest, "../shared/testdata/jsontestsuite", "src/audio/testdata/manifests") {
  (void)lw::decodeBeatLoopManifest(lw::fuzz::text(data, size));
  return 0;
}
