// The stored forms of the calibration records that go into run folders and settings: camera control state,
// raw control state, camera modes, the noise model, the projected-ruler measurement and quality grades.
// With this header included they can be members of any JSON record.
#pragma once

#include "base/json_record.h"
#include "calibration/vc/vc_rig.h"
#include "calibration/vc/vc_run_records.h"

namespace lw {

// A grade is stored in its text form ("Not measured" ... "Precise").
json::Value jsonEncode(const vcGrade& g);
// Reads a grade's text form; null leaves g as it is; any other text or type is an error.
Status jsonDecode(const json::Value& v, vcGrade& g);

template <class IO>
void jsonFields(IO& io, vcCtlInfo& c) {
  io("offered", c.Offered);
  io("min", c.Min);
  io("max", c.Max);
  io("step", c.Step);
  io("default", c.Default);
  io("value", c.Value);
  io("auto", c.Auto);
  io("auto_capable", c.AutoCapable);
  io("manual_capable", c.ManualCapable);
}

template <class IO>
void jsonFields(IO& io, vcRawCtl& c) {
  io("offered", c.Offered);
  io("value", c.Value);
  io("flags", c.Flags);
}

template <class IO>
void jsonFields(IO& io, vcCamMode& m) {
  io("W", m.W);
  io("H", m.H);
  io("FPS", m.FPS);
  io("Format", m.Format);
  io("Emulated", m.Emulated);
}

template <class IO>
void jsonFields(IO& io, vcNoiseModel& n) {
  io("a", n.A);
  io("b", n.B);
  io("frames", n.Frames);
}

template <class IO>
void jsonFields(IO& io, vcRulerSetting& r) {
  io("top_edge_m", r.EdgeM);
  io("left_edge_m", r.HeightM, json::omitEmpty);
  io("wall_grid", r.Grid, json::omitEmpty);
  io("rect_px", r.Rect);
  io("proj_w", r.ProjW);
  io("proj_h", r.ProjH);
}

}  // namespace lw
