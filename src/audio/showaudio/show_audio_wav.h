// Built-in show-audio recordings: unpacking the gzip-packed WAV files of the embedded assets and the strict
// decoder that accepts only canonical 16-bit stereo 44.1 kHz PCM. Stateless; any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "audio/showaudio/show_audio_select.h"
#include "base/error.h"

namespace lw {

inline constexpr std::size_t kEmbeddedWAVLimit = 16u << 20;  // unpacked bytes per recording

// Reads one file of the embedded assets by its path; a missing file gives an error that errorIs errNotExist.
using EmbeddedFileReader = std::function<Result<std::string>(std::string_view path)>;

// The first gzip member of the bytes, unpacked, after the size, trailing-data and RIFF/WAVE checks.
Result<std::string> unpackEmbeddedWAV(std::string_view gz);
// Reads path + ".gz" (a read error is returned unchanged) and unpacks it.
Result<std::string> readEmbeddedWAV(const EmbeddedFileReader& fs, std::string_view path);

// The one shape of WAV show audio plays; every refusal is "invalid reviewed show audio WAV".
Result<showAudioPCM> showAudioDecodeWAV(std::string id, std::string_view wav, int loopStart, int loopEnd);

}  // namespace lw
