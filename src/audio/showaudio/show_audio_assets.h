// The built-in show-audio recordings: the embedded files, the tables that pin each recording by file,
// SHA-256 of the unpacked WAV and length, the reviewed effect keys and the effect reader. All fixed at
// build time and read-only.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "audio/showaudio/show_audio_wav.h"
#include "base/error.h"

namespace lw {

struct EmbeddedAsset {
  const char* path;  // e.g. "assets/showaudio/sfx/ghost_arrive.wav.gz"
  const unsigned char* data;
  std::size_t size;
};

// Generated at build time from assets/showaudio/, in path order.
std::span<const EmbeddedAsset> showAudioEmbeddedAssets();
// Reads a file of the table above; an unknown path gives errNotExist.
Result<std::string> readShowAudioEmbedded(std::string_view path);

inline constexpr std::string_view kShowAudioMusicDir = "assets/showaudio/halloween/";
inline constexpr std::string_view kShowAudioSFXDir = "assets/showaudio/sfx/";

struct showAudioAssetSpec {
  std::string file;   // WAV name inside its folder, without ".gz"
  std::string sha;    // SHA-256 of the unpacked WAV, lowercase hex
  int frames = 0;     // the loop end the runtime decodes with
};
using showAudioSFXSpec = showAudioAssetSpec;

// Music family -> recording.
const std::map<std::string, showAudioAssetSpec>& showAudioMusicSpecs();
// "family/kind" -> recording.
const std::map<std::string, showAudioSFXSpec>& showAudioSFXSpecs();
// Effect keys whose recordings passed the listening review.
const std::set<std::string>& showAudioSFXReviewed();
// Reads kShowAudioSFXDir + file through readEmbeddedWAV.
Result<std::string> showAudioSFXRead(std::string_view file);

}  // namespace lw
