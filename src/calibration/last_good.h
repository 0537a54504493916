// The last verified-good calibration of a project: a byte copy of the calibration file beside it
// (".lastgood"), the decisions whether a calibration earns that copy and whether project open should warn
// that the live calibration is worse than it, and the shared reading of a calibration's hold-out.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "calibration/calib_file.h"

namespace lw {

// True only for the verdict "promoted" of a map kept neither as BAD nor as ROUGH.
bool earnsLastGood(std::string_view verdict, bool keptBad, bool keptRough);

struct CalibHoldout {
  bool known = false;
  double rms = 0;  // projector pixels
};
// Known when the file exists and both its hold-out count and RMS are above 0.
CalibHoldout calibHoldout(const calibFileV2* f);

// Whether project open warns: never for a carried calibration or a copy identical to the live file;
// always for a flagged live map; else when both hold-outs are known and the live one is more than 1.05
// times the copy's.
bool decideLastGood(bool carried, bool liveFlagged, bool sameBytes, double liveHold, double lastGoodHold,
                    bool liveHoldKnown, bool lastGoodHoldKnown);

// Writes the copy atomically; a failure is logged and the older copy stays.
void writeLastGood(const std::filesystem::path& projectPath, std::string_view calibBytes);
// Deletes the state snapshot (ignoring errors) and the copy (logging any failure other than its absence).
void removeLastGood(const std::filesystem::path& projectPath);

// "Jan 2 3:04pm" of a calibration time (Unix seconds), in local time.
std::string calibDateText(std::int64_t unixSeconds);

}  // namespace lw
