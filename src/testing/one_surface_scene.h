// Test support: a project mapped one to one onto a projector of the given size with one surface, and a
// scene that shows one assignment on it, for tests that paint frames of a single surface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/project.h"

namespace lw::testing {

struct OneSurface {
  std::string id;  // the surface's id and name
  std::vector<Point> poly;
  std::string cls;
  double feather = 0, brightness = 1, opacity = 1;
};

struct OneSurfaceScene {
  std::shared_ptr<Project> project;
  Scene scene;
};

// The scene "s" lasts 60 s and shows a on the surface.
OneSurfaceScene oneSurfaceScene(const OneSurface& s, const Assign& a, std::int64_t w, std::int64_t h);

// FNV-1a over bytes from the scene tests' own start value, and the running combination of frame hashes they
// pin.
std::uint64_t fnvHash(const std::vector<std::uint8_t>& bytes);
std::uint64_t fnvCombine(std::uint64_t h, std::uint64_t frame);
inline constexpr std::uint64_t kFnvStart = 1469598103934665603ull;

}  // namespace lw::testing
