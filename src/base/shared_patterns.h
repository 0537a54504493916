// The regular expressions the program uses outside its libraries, compiled once before any task starts
// and shared read-only by every thread. The redaction patterns live with redact() (base/redact.h).
#pragma once

#include <string_view>

namespace re2 {
class RE2;
}

namespace lw {

struct SharedPatterns {
  const re2::RE2& aoFrameProgress;    // "frame N of M" of the automatic-outline process
  const re2::RE2& camVidPid;          // USB vendor and product ids in a camera device path
  const re2::RE2& comfyFileName;      // a plain file name with an extension
  const re2::RE2& comfySubfolder;     // a fetched file's sub-folder (empty allowed; ".." refused apart)
  const re2::RE2& componentName;      // 1..80 characters, a letter or digit first
  const re2::RE2& ffmpegReleaseTag;   // "9.0.<build>", build of 1..6 digits
  const re2::RE2& nonAlnumRuns;       // runs of characters other than a-z 0-9 (in lowered text)
  const re2::RE2& missingPyModule;    // "No module named '<name>'"
  const re2::RE2& ansiEscape;         // a terminal colour or cursor sequence
  const re2::RE2& lengthFeetInches;   // 5 ft 3 in, 5'3", 5.5 feet
  const re2::RE2& lengthWithUnit;     // 2.5 m, 30cm, 12"
  const re2::RE2& boxTypedSize;       // 30 x 20 x 10 (x, × or *)
  const re2::RE2& modelAssetID;       // 3D model service asset id, 1..191 characters
  const re2::RE2& openRouterModel;    // vendor/model once ":free" is removed
  const re2::RE2& packID;             // content-pack id, 1..64 characters
  const re2::RE2& packDisplayName;    // 1..60 characters
  const re2::RE2& sideBySideExe;      // LumaweaveNative-v1.2.3.exe; group 1 is the version
  const re2::RE2& wledSecretKey;      // a WLED configuration key that holds a secret
};

const SharedPatterns& sharedPatterns();

// Whole-text match of one of the shared patterns.
bool fullMatch(const re2::RE2& re, std::string_view text);

}  // namespace lw
