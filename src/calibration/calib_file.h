// The calibration file of a project (<data>/native-maps/<base>.calib.json): which camera pixel shows which
// projector pixel, under which camera, resolutions and lens model the pairs were measured. One record, its
// only reader and its writer. Besides the object, a bare array of pairs (the oldest files) and the two
// bytes "[]" (a cleared calibration) are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "project/project.h"

namespace lw {

// Bytes written as standard Base64 text with padding.
struct Base64Bytes {
  std::string bytes;
  bool operator==(const Base64Bytes&) const = default;
};
json::Value jsonEncode(const Base64Bytes& b);
Status jsonDecode(const json::Value& v, Base64Bytes& b);

struct calibFileV2 {
  std::optional<AnalyticRef> Analytic;  // format 3 only
  std::int64_t Version = 0;
  std::string Kind;
  std::vector<Pair> Pairs;
  Size2 ProjRes{};
  std::string App;
  std::int64_t At = 0;  // Unix seconds of the measurement
  double RMS = 0, HoldRMS = 0;
  std::int64_t HoldN = 0;
  double K1 = 0, K2 = 0, KAspect = 0;
  std::string Cam;
  Size2 CamRes{};
  std::string CamID;
  std::optional<Base64Bytes> Pose;
  bool Local = false, Warp = false;
  double WarpSigma = 0, WarpLam = 0, Sigma = 0;
  std::vector<Point> Missed;
};

// The format every file holding pairs is written in; the newest one the reader knows.
inline constexpr std::int64_t kCalibFormat = 2;
inline constexpr std::int64_t kCalibFormatNewest = 3;

struct CalibRead {
  std::vector<Pair> pairs;
  bool blank = false;                  // a cleared calibration
  std::optional<calibFileV2> record;   // none for a bare array
};
// Never partly succeeds: on an error the pairs, the flag and the record are all empty.
Result<CalibRead> readCalibFile(std::string_view bytes);

// Compact JSON in the record's key order; kAspect is written only when k1 or k2 is not 0. Fails on a
// non-finite number.
Result<std::string> encodeCalibFile(const calibFileV2& f);

// A new record as every writer starts one: version 2, kind "pairs", the program's version text, the time.
calibFileV2 newCalibRecord(const std::string& appVersion, std::int64_t at);

// The pose fingerprint when it is exactly the 256 bytes the rig check uses.
const std::string* poseForCheck(const calibFileV2& f);

// At least 6 pairs, every coordinate finite, and a homography fits them.
bool usableCalibrationPairs(const List<Pair>& pairs);

}  // namespace lw
