#include "calibration/vc/vc_records_json.h"

#include "base/format.h"

namespace lw {

json::Value jsonEncode(const vcGrade& g) { return json::Value::string(std::string(vcGradeString(g))); }

Status jsonDecode(const json::Value& v, vcGrade& g) {
  if (v.isNull()) return {};
  if (!v.isString()) return fail("vc: a grade must be one of its text forms");
  const auto parsed = vcGradeFromString(v.asString());
  if (!parsed) return fail(format("vc: unknown grade %q", v.asString()));
  g = *parsed;
  return {};
}

}  // namespace lw
