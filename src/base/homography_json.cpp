#include "base/homography_json.h"

#include "base/json.h"
#include "base/json_record.h"

namespace lw {

json::Value jsonEncode(const Homography& h) { return json::toValue(h.m); }

Status jsonDecode(const json::Value& v, Homography& h) { return json::fromValue(v, h.m); }

}  // namespace lw
