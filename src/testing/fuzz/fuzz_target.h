// Fuzz entry points. A *_fuzz.cpp file beside a parser defines one or more targets, each written as
//
//   LW_FUZZ_TARGET(name, "seed folder", ...) {
//     ... feed data[0..size) to the parser ...
//     return 0;
//   }
//
// with everything up to the brace on one line: the build reads the target's name and its seed folders
// (relative to the source root) from that line. Besides its seeds, a target replays every file in
// testdata/fuzz/<name>/ beside its source: inputs that once failed, kept small so they stay fixed.
// `make fuzz` builds each target as its own libFuzzer program (clang); `make test` replays the seeds and
// the kept inputs of every target in the sanitizer build (lw_fuzz_replay).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#define LW_FUZZ_TARGET(name, ...) extern "C" int lwFuzz_##name(const std::uint8_t* data, std::size_t size)

namespace lw::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Ends the run with a message when a property the target checks does not hold (libFuzzer keeps the input).
void check(bool ok, const char* what);

// A private folder for the targets that must go through a file, made at first use and removed when the
// process ends.
const std::filesystem::path& tempDir();

// Writes bytes to a file in tempDir(), replacing what was there, and gives its path.
std::filesystem::path writeTemp(std::string_view name, std::string_view bytes);

}  // namespace lw::fuzz
