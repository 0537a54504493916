// The colour cube on the finished output frame: the project's .cube file, loaded and checked at most once a
// second, and its application to every pixel of a frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "render/radiometric_lut.h"

namespace lw {

struct Frame;

inline constexpr std::uintmax_t kCubeFileCap = 8'388'608;

// The file's bytes, reading at most one byte beyond the cap; "file exceeds %d bytes" for a larger file.
Result<std::vector<std::uint8_t>> readCubeFileCapped(const std::filesystem::path& path, std::uintmax_t cap = kCubeFileCap);

// Looks every pixel up in one snapshot of the cube (nothing without a table); the fourth byte is untouched.
// Large frames are split over the row workers.
void applyCubeLUT(Frame& f, const Radiometric3DLUT& lut);

// The renderer's cube for the project's colour-cube path: null for no path, a file that cannot be used, or
// an identity table. Every state of the file is logged once.
class OutputCube {
 public:
  explicit OutputCube(Clock& clock = realClock()) : clock_(clock) {}
  std::shared_ptr<const Radiometric3DLUT> cubeFor(const std::string& path);

 private:
  Clock& clock_;
  std::mutex mu_;
  std::string path_;
  bool checked_ = false;
  Clock::TimePoint lastCheck_{};
  std::string key_;   // the file state the cube (or its failure) belongs to
  std::string said_;  // the file state last logged
  std::shared_ptr<const Radiometric3DLUT> cube_;
};

}  // namespace lw
