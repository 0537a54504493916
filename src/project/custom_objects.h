// A saved set of outlines: the project's scene size and its surfaces without calibration, depth and mask
// data. Made from a project by snapshotCustomObjects; stored, for example, as an outline history version.
// The least form the project layer needs; detection builds on it.
#pragma once

#include <string>

#include "base/error.h"
#include "project/project.h"

namespace lw {

struct customObjectSet {
  std::int64_t Version = 0;
  Size2 Scene{};          // [w, h]
  List<Surface> Objects;  // the project file's surface form
};

// Version 1, the project's scene size and a deep copy of its surfaces with cal, depth, mask and rings
// cleared. Reads the project without taking any lock.
Result<customObjectSet> snapshotCustomObjects(const Project& p);

// JSON with the keys "Version", "Scene", "Objects" in that order; indent as in json::WriteOptions.
// Fails on a non-finite number.
Result<std::string> encodeCustomObjectSet(const customObjectSet& s, int indent = -1);
Result<customObjectSet> decodeCustomObjectSet(std::string_view bytes);

}  // namespace lw
