// The projector's last colour correction: a three-dimensional look-up table from an output colour to the
// colour actually sent, interpolated tetrahedrally. It reads and writes .cube text and can be built from a
// measured surface response. A published table is never changed in place: every rebuild swaps in a new one,
// so a snapshot stays valid for as long as its holder keeps it.
#pragma once

#include <array>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lw {

// Cells of an n x n x n table, three floats each, red index fastest, then green, blue slowest.
using LutTable = std::vector<float>;

struct LutSnapshot {
  std::shared_ptr<const LutTable> table;  // null with n == 0
  int n = 0;
};

// The interpolation itself, a pure function: inputs are clamped to 0..1 (NaN counts as 0), the result is not
// clamped. Requires n >= 2 and a table of 3·n³ floats.
std::array<float, 3> lookupTetrahedral(const LutTable& table, int n, float r, float g, float b);

class Radiometric3DLUT {
 public:
  // Sets AmbientRGB, ProjectorGain, SurfaceAlbedo and Gamma and rebuilds the table at the current GridDim.
  void CalibrateSurface(std::array<float, 3> ambient, std::array<float, 3> white, double gamma);
  // Changes the grid size the next calibration builds; drops the table when the size changes.
  void SetGridDim(int n);
  // The corrected colour under the read lock; the input unchanged when there is no table.
  std::array<float, 3> LookupTetrahedral(float r, float g, float b) const;
  LutSnapshot snapshot() const;
  std::string ExportCubeLUT() const;
  // Parses .cube text; on success installs the new table, on failure leaves the record as it was.
  Status ImportCubeLUT(std::string_view text);

  int GridDim() const;
  std::array<float, 3> AmbientRGB() const;
  std::array<float, 3> SurfaceAlbedo() const;
  std::array<float, 3> ProjectorGain() const;
  double Gamma() const;

 private:
  mutable std::shared_mutex mu_;
  int gridDim_ = 0;
  std::shared_ptr<const LutTable> table_;
  std::array<float, 3> ambient_{};
  std::array<float, 3> albedo_{};
  std::array<float, 3> gain_{};
  double gamma_ = 0;
};

}  // namespace lw
