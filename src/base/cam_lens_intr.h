// The measured camera lens record, stored in the settings' camera profiles and in projects. Only the data
// and its JSON members live here; the lens operations belong to the calibration code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/json_fields.h"

namespace lw {

struct CamLensIntr {
  std::array<std::int64_t, 2> Res{};  // width and height of the frame the lens was measured at
  double F = 0;                        // focal length, pixels
  double Cx = 0;                       // principal point
  double Cy = 0;
  double K1 = 0;                       // radial terms
  double K2 = 0;
  double KAspect = 0;
  double RMS = 0;                      // reprojection error, pixels
  double FStd = 0;                     // one-sigma uncertainty of F; 0 when unknown
  double CStd = 0;                     // larger one-sigma uncertainty of Cx and Cy; 0 when unknown
  std::int64_t Views = 0;
  std::int64_t Tilted = 0;
  std::int64_t Points = 0;
  std::string Board;
  std::int64_t At = 0;                 // Unix seconds
  std::string CamID;
  std::string CamName;

  bool operator==(const CamLensIntr&) const = default;
};

template <class IO>
void jsonFields(IO& io, CamLensIntr& l) {
  io("res", l.Res);
  io("f", l.F);
  io("cx", l.Cx);
  io("cy", l.Cy);
  io("k1", l.K1, json::omitEmpty);
  io("k2", l.K2, json::omitEmpty);
  io("kaspect", l.KAspect, json::omitEmpty);
  io("rms", l.RMS);
  io("fstd", l.FStd, json::omitEmpty);
  io("cstd", l.CStd, json::omitEmpty);
  io("views", l.Views);
  io("tilted", l.Tilted);
  io("points", l.Points);
  io("board", l.Board, json::omitEmpty);
  io("at", l.At);
  io("camid", l.CamID, json::omitEmpty);
  io("camname", l.CamName, json::omitEmpty);
}

}  // namespace lw
