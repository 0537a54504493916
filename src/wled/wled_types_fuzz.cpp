// Every reader of a controller's answers: whatever a controller (or something posing as one) sends must
// be read or refused without a fault, and a state that was read must give a signature, a preflight and a
// guard verdict.
#include <string>

#include "base/json.h"
#include "testing/fuzz/fuzz_target.h"
#include "wled/wled_discover.h"
#include "wled/wled_policy.h"
#include "wled/wled_types.h"

LW_FUZZ_TARGET(wled_answers, "../shared/testdata/jsontestsuite", "src/wled/testdata/json") {
  const std::string_view text = lw::fuzz::text(data, size);
  lw::WLEDInfo info;
  (void)lw::wledReadInfo(text, info);
  lw::WLEDState state;
  (void)lw::wledJSON(text, state);
  lw::WLEDCfg cfg;
  (void)lw::wledJSON(text, cfg);
  std::vector<std::string> list;
  (void)lw::wledJSON(text, list);
  std::map<std::string, lw::json::RawJSON> presets;
  (void)lw::wledJSON(text, presets);
  (void)lw::wledReadNodes(text);
  if (auto v = lw::json::parse(text); v && v->isObject()) {
    (void)lw::WLEDPreflight(*v, &info);
    const auto sig = lw::WLEDSig(*v);
    (void)lw::wledSigDiff(sig, sig);
    lw::WLEDRestorePoint rp;
    (void)lw::WLEDGuard(rp)(*v);
  }
  return 0;
}

LW_FUZZ_TARGET(wled_restore_point, "../shared/testdata/jsontestsuite", "src/wled/testdata/json") {
  auto rp = lw::wledDecodeRestorePoint(lw::fuzz::text(data, size));
  if (!rp) return 0;
  auto text = lw::wledEncodeRestorePoint(*rp);
  lw::fuzz::check(text.has_value(), "a restore point that was read can be written");
  auto again = lw::wledDecodeRestorePoint(*text);
  lw::fuzz::check(again.has_value(), "a written restore point reads back");
  lw::fuzz::check(lw::wledSigDiff(again->Orig, rp->Orig).empty(), "the captured signature survives a round trip");
  lw::fuzz::check(again->Taken == rp->Taken && again->Applied == rp->Applied, "times survive a round trip");
  return 0;
}
