#include "calibration/calib_file.h"

#include <cmath>

#include "base/base64.h"
#include "base/format.h"
#include "base/homography.h"
#include "base/json_record.h"
#include "project/project_fields.h"

namespace lw {

json::Value jsonEncode(const Base64Bytes& b) { return json::Value::string(base64Encode(b.bytes)); }

Status jsonDecode(const json::Value& v, Base64Bytes& b) {
  if (v.isNull()) {
    b.bytes.clear();
    return {};
  }
  if (!v.isString()) return fail(Error("json: cannot unmarshal " + json::detail::kindOf(v) + " into bytes"));
  auto d = base64Decode(v.asString());
  if (!d) return fail(d.error());
  b.bytes = std::move(*d);
  return {};
}

template <class V>
void jsonFields(V& v, calibFileV2& r) {
  constexpr unsigned O = json::omitEmpty;
  v("analytic", r.Analytic, O);
  v("version", r.Version);
  v("kind", r.Kind);
  v("pairs", r.Pairs, O);
  v("projres", r.ProjRes);
  v("app", r.App);
  v("at", r.At);
  v("rms", r.RMS, O);
  v("holdrms", r.HoldRMS, O);
  v("holdn", r.HoldN, O);
  v("k1", r.K1, O);
  v("k2", r.K2, O);
  v("kAspect", r.KAspect, O);
  v("cam", r.Cam, O);
  v("camres", r.CamRes);
  v("camid", r.CamID, O);
  v("pose", r.Pose, O);
  v("local", r.Local, O);
  v("warp", r.Warp, O);
  v("warpSigma", r.WarpSigma, O);
  v("warpLam", r.WarpLam, O);
  v("sigma", r.Sigma, O);
  v("missed", r.Missed, O);
}

Result<CalibRead> readCalibFile(std::string_view bytes) {
  auto tooFew = [](std::size_t n) { return fail(format("calibration file has %d dots, needs at least 4", n)); };
  calibFileV2 rec;
  if (json::unmarshal(bytes, rec) && rec.Version != 0) {
    if (rec.Version > 2 && !(rec.Version == kCalibFormatNewest && rec.Analytic)) {
      return fail(format("saved by a newer version of the app (calibration format %d > %d) - update the app "
                         "instead of reusing this file",
                         rec.Version, kCalibFormatNewest));
    }
    if (rec.Analytic && rec.Version < 3) return fail("analytic calibration requires format3");
    if (rec.Kind == "blank") return CalibRead{{}, true, std::move(rec)};
    if (rec.Pairs.size() > 3) {
      CalibRead out;
      out.pairs = rec.Pairs;
      out.record = std::move(rec);
      return out;
    }
    return tooFew(rec.Pairs.size());
  }
  std::vector<Pair> pairs;
  if (Status st = json::unmarshal(bytes, pairs); !st) {
    return fail(format("calibration file is not readable: %v", st.error()));
  }
  if (pairs.empty()) return CalibRead{{}, true, std::nullopt};
  if (pairs.size() > 3) return CalibRead{std::move(pairs), false, std::nullopt};
  return tooFew(pairs.size());
}

Result<std::string> encodeCalibFile(const calibFileV2& f) {
  if (f.K1 == 0 && f.K2 == 0 && f.KAspect != 0) {
    calibFileV2 c = f;
    c.KAspect = 0;
    return json::marshal(c);
  }
  return json::marshal(f);
}

calibFileV2 newCalibRecord(const std::string& appVersion, std::int64_t at) {
  calibFileV2 f;
  f.Version = kCalibFormat;
  f.Kind = "pairs";
  f.App = appVersion;
  f.At = at;
  return f;
}

const std::string* poseForCheck(const calibFileV2& f) {
  return f.Pose && f.Pose->bytes.size() == 256 ? &f.Pose->bytes : nullptr;
}

bool usableCalibrationPairs(const List<Pair>& pairs) {
  if (!pairs || pairs->size() < 6) return false;
  std::vector<Pt> cam, proj;
  for (const Pair& p : *pairs) {
    for (double v : {p.c[0], p.c[1], p.p[0], p.p[1]}) {
      if (!std::isfinite(v)) return false;
    }
    cam.push_back({p.c[0], p.c[1]});
    proj.push_back({p.p[0], p.p[1]});
  }
  return fitH(cam, proj).ok;
}

}  // namespace lw
