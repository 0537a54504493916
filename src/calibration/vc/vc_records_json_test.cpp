#include "calibration/vc/vc_records_json.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

struct Holder {
  vcCtlInfo ctl;
  vcRawCtl raw;
  vcCamMode mode;
  vcNoiseModel noise;
  vcRulerSetting ruler;
  vcGrade grade = vcGradeNotMeasured;
};
template <class IO>
void jsonFields(IO& io, Holder& h) {
  io("ctl", h.ctl);
  io("raw", h.raw);
  io("mode", h.mode);
  io("noise", h.noise);
  io("projected_ruler", h.ruler);
  io("grade", h.grade);
}

TEST(VcRecordsJson, StoredKeysAndRoundTrip) {
  Holder h;
  h.ctl = {true, -13, -1, 1, -6, -7, false, true, true};
  h.raw = {true, -7, 2};
  h.mode = {1280, 720, 30, "MJPG", false};
  h.noise = {{0.5, 0.25, 0.125, 0.3}, {1e-7, 2, 3, 4}, 8};
  h.ruler.EdgeM = 0.5;
  h.ruler.Rect = {10, 20, 110, 120};
  h.ruler.ProjW = 1920;
  h.ruler.ProjH = 1080;
  h.grade = vcGradeGood;
  const auto text = json::marshal(h);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(*text,
            R"({"ctl":{"offered":true,"min":-13,"max":-1,"step":1,"default":-6,"value":-7,"auto":false,)"
            R"("auto_capable":true,"manual_capable":true},"raw":{"offered":true,"value":-7,"flags":2},)"
            R"("mode":{"W":1280,"H":720,"FPS":30,"Format":"MJPG","Emulated":false},)"
            R"("noise":{"a":[0.5,0.25,0.125,0.3],"b":[1e-7,2,3,4],"frames":8},)"
            R"("projected_ruler":{"top_edge_m":0.5,"rect_px":[10,20,110,120],"proj_w":1920,"proj_h":1080},)"
            R"("grade":"Good"})");

  Holder back;
  ASSERT_TRUE(json::unmarshal(*text, back));
  EXPECT_EQ(back.ctl, h.ctl);
  EXPECT_EQ(back.raw, h.raw);
  EXPECT_EQ(back.mode, h.mode);
  EXPECT_EQ(back.noise.A, h.noise.A);
  EXPECT_EQ(back.noise.B, h.noise.B);
  EXPECT_EQ(back.grade, vcGradeGood);

  // The wall-grid fields appear only when set.
  h.ruler.HeightM = 0.75;
  h.ruler.Grid = true;
  const auto grid = json::marshal(h.ruler);
  ASSERT_TRUE(grid);
  EXPECT_EQ(*grid, R"({"top_edge_m":0.5,"left_edge_m":0.75,"wall_grid":true,"rect_px":[10,20,110,120],"proj_w":1920,"proj_h":1080})");

  vcGrade g = vcGradeBad;
  EXPECT_FALSE(json::unmarshal(R"({"grade":"Excellent"})", back));
  EXPECT_FALSE(json::unmarshal("3", g));
  EXPECT_EQ(g, vcGradeBad);
}

}  // namespace
}  // namespace lw
