// The 64-bit FNV-1a hash, fed byte by byte or with numbers as their 8 little-endian bytes. Used for cache
// keys and fingerprints that must be the same on every run and every machine.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

namespace lw {

struct Fnv1a64 {
  std::uint64_t sum = 14695981039346656037ULL;

  void byte(std::uint8_t b) {
    sum ^= b;
    sum *= 1099511628211ULL;
  }
  void bytes(std::string_view s) {
    for (char c : s) byte(static_cast<std::uint8_t>(c));
  }
  // The IEEE-754 bits of v, least significant byte first.
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

}  // namespace lw
