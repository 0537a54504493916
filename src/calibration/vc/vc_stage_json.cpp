#include "calibration/vc/vc_stage_json.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/format.h"

namespace lw {

json::Value jsonEncode(const vcF64Null& v) {
  if (!std::isfinite(v.v)) return json::Value::null();
  return json::Value::number(v.v);
}

Status jsonDecode(const json::Value& v, vcF64Null& out) {
  if (v.isNull()) {
    out.v = std::numeric_limits<double>::quiet_NaN();
    return {};
  }
  auto d = v.toDouble();
  if (!d) return fail(d.error());
  out.v = *d;
  return {};
}

Result<vcRestoreBlock> vcDecodeRestoreBlock(std::string_view text) {
  vcRestoreBlock b;
  if (auto st = json::unmarshal(text, b, {.strict = true, .maxBytes = 1 << 20}); !st) {
    return fail(errorf("vc: camera recovery record is corrupt: %w", st.error()));
  }
  for (int i = 0; i < vcCtlCount; ++i) {
    vcCtlInfo& c = b.Ctl[static_cast<std::size_t>(i)];
    if (!c.Offered) continue;
    if (c.Min > c.Max) {
      return fail(format("vc: camera recovery record is corrupt: %s range %d..%d",
                         vcCtlString(static_cast<vcCtl>(i)), c.Min, c.Max));
    }
    c.Value = std::clamp(c.Value, c.Min, c.Max);
    c.Default = std::clamp(c.Default, c.Min, c.Max);
  }
  for (int i = 0; b.Raw && i < vcCtlCount; ++i) {
    const vcRawCtl& r = (*b.Raw)[static_cast<std::size_t>(i)];
    if (r.Offered && r.Flags != 1 && r.Flags != 2) {
      return fail(format("vc: camera recovery record is corrupt: %s raw flags %d",
                         vcCtlString(static_cast<vcCtl>(i)), r.Flags));
    }
  }
  return b;
}

}  // namespace lw
