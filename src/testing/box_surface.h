// A rectangular surface for tests: id and name id, the class, and a Poly from (x0, y0) to (x1, y1) in
// normalised projector coordinates.
#pragma once

#include <string>
#include <vector>

#include "project/project.h"

namespace lw::testing {

inline Surface boxSurface(const std::string& id, const std::string& cls, double x0, double y0, double x1, double y1) {
  Surface s;
  s.id = s.name = id;
  s.cls = cls;
  s.poly = std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return s;
}

}  // namespace lw::testing
