// The output colour stage of a finished scene frame: the project's brightness and gamma through a byte
// table, then its colour cube (.cube file) with tetrahedral interpolation.
//
// The cube file is examined at most once a second of the clock; the examination, reading and parsing run in
// a background task and the result is swapped in whole, so a frame never waits for the disk. Every problem
// with the file leaves the frame with brightness and gamma only and is logged once per failure.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/task.h"
#include "render/radiometric_lut.h"

namespace lw {

struct Frame;
struct Output;

inline constexpr std::uintmax_t kCubeFileCap = 8'388'608;

// The file's bytes, reading at most one byte beyond the cap; "file exceeds %d bytes" for a larger file.
Result<std::vector<std::uint8_t>> readCubeFileCapped(const std::filesystem::path& path, std::uintmax_t cap = kCubeFileCap);

// Whether every grid point maps to itself within 1e-6 (float arithmetic); false below two points a side.
bool cubeLUTIsIdentity(const LutSnapshot& s);

// Looks every pixel up in one snapshot of the cube (nothing without a table); the fourth byte is untouched.
// Large frames are split over the row workers.
void applyCubeLUT(Frame& f, const Radiometric3DLUT& lut);

// Maps the first three bytes of every pixel through the table; the fourth byte is untouched. Large frames
// are split over the row workers.
void applyByteTable(Frame& f, const std::array<std::uint8_t, 256>& table);

// The brightness/gamma byte table: b·(i/255)^(1/g)·255, clamped and truncated.
std::array<std::uint8_t, 256> gammaTable(double brightness, double gamma);

class OutputStage {
 public:
  explicit OutputStage(Clock& clock = realClock());
  ~OutputStage();
  OutputStage(const OutputStage&) = delete;
  OutputStage& operator=(const OutputStage&) = delete;

  // Brightness and gamma (skipped when both are exactly 1), then the cube when the project names one.
  // Brightness or gamma that is not a finite positive number counts as 1 (logged once).
  void applyOutputAt(Frame& f, const Output& out);

  // The active cube for the project's path, or null; starts an examination when one is due. The render
  // thread calls it; the result never blocks on the file.
  std::shared_ptr<const Radiometric3DLUT> outputCubeLUT(const std::string& path);

  // Advances whenever the cube in force changes (loaded, replaced, dropped), so cached frames can tell.
  std::uint64_t cubeGeneration() const;

  // The output page's status text for the project's cube path.
  std::string cubeLUTStatus(const std::string& colorCube) const;

  // Set by the output page's pick and clear commands: saving the project after the change failed.
  void setCubeUnsaved(bool on);

  // Test support: waits until no examination is running.
  void waitIdleForTesting();

 private:
  struct State;
  static void examineIn(State& s, std::uint64_t pathGen, const std::string& path);

  Clock& clock_;
  std::shared_ptr<State> st_;
  std::array<std::uint8_t, 256> gammaLUT_{};
  std::array<double, 2> lutKey_{0, 0};
};

}  // namespace lw
