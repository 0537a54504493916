// The patterns of installable components and updates: component names, the FFmpeg release tag and the
// side-by-side installer's file name.
#pragma once

namespace re2 {
class RE2;
}

namespace lw {

struct ComponentPatterns {
  const re2::RE2& componentName;     // 1..80 characters, a letter or digit first
  const re2::RE2& ffmpegReleaseTag;  // "9.0.<build>", build of 1..6 digits
  const re2::RE2& sideBySideExe;     // LumaweaveNative-v1.2.3.exe; group 1 is the version
};

// Compiled once, at start-up.
const ComponentPatterns& componentPatterns();

}  // namespace lw
