#include "camera/camera_identity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_refs.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

TEST(CameraIdentity, ParseCameraID) {
  struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"\\\\?\\USB#VID_046D&PID_082D&MI_00#6&2a1b3c&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\\global",
       "usb:vid_046d&pid_082d&mi_00#6&2a1b3c&0&0000"},
      {"  \\\\?\\usb#vid_1&pid_2&mi_00##serial9#{v4l}  ", "usb:vid_1&pid_2&mi_00#serial9"},  // empty part skipped
      {"usb#vid_1&pid_2#x#{v4l}", ""},                                                       // no prefix
      {"\\\\?\\usb#vid_1&pid_2", ""},                                                        // two parts only
      {"\\\\?\\{abc}#vid_1#x#{v4l}", ""},                                                    // bus is a class
      {"\\\\?\\usb#vid_1&pid_2#{v4l}", ""},  // one part before the class
      {"\\\\?\\#a#b#c", ""},                 // empty bus
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCameraID(c.path), c.want) << c.path;
}

std::string path(const char* serial) {
  return std::string("\\\\?\\usb#vid_046d&pid_082d&mi_00#") + serial + "#{v4l}";
}

TEST(CameraIdentity, RecallAndPortMoves) {
  const std::string idA = parseCameraID(path("a"));
  std::vector<camInfo> twins{{"0: Cam One", path("a")}, {"1: Cam Two", path("a")}};
  auto r = resolveCameraRecall("Cam One", idA, twins);
  EXPECT_TRUE(r.ambiguous);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.index, -1);

  // Remembered identity on a camera that moved port: not found by name, offered as the port move.
  std::vector<camInfo> moved{{"0: HD Pro Webcam C920", path("port-2")}};
  r = resolveCameraRecall("0: HD Pro Webcam C920", idA, moved);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(portMoveCandidate("0: HD Pro Webcam C920", idA, moved, {}), 0);
  EXPECT_EQ(portMoveCandidate("0: HD Pro Webcam C920", idA, moved, {parseCameraID(path("port-2"))}), -1);
  moved.push_back({"1: HD Pro Webcam C920", path("port-3")});
  EXPECT_EQ(portMoveCandidate("0: HD Pro Webcam C920", idA, moved, {}), -2);

  // Name-only memory: kind 1, stamp the identity, verified.
  r = resolveCameraRecall("3: HD Pro Webcam C920", "", {{"0: HD Pro Webcam C920", path("z")}});
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.index, 0);
  EXPECT_TRUE(r.stampIdentity);
  EXPECT_FALSE(r.unverified);
  EXPECT_EQ(r.identity, parseCameraID(path("z")));
  // Found by name without a path: unverified.
  r = resolveCameraRecall("Cam", idA, {{"0: Cam", ""}});
  EXPECT_EQ(r.kind, 1);
  EXPECT_TRUE(r.unverified);
  EXPECT_FALSE(r.stampIdentity);
  r = resolveCameraRecall("Cam", "", {{"0: Cam", ""}, {"1: Cam", ""}});
  EXPECT_TRUE(r.ambiguous);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(resolveCameraRecall("", "", twins).index, -1);
}

TEST(CameraIdentity, AliasesProfilesAndLens) {
  std::map<std::string, std::string> al{{"a", "b"}, {"b", "c"}};
  EXPECT_TRUE(camIDAccepted("a", "c", al));
  EXPECT_TRUE(camIDAccepted("a", "a", {}));
  EXPECT_FALSE(camIDAccepted("", "", {}));
  EXPECT_FALSE(camIDAccepted("a", "z", {{"a", "b"}, {"b", "a"}}));
  std::map<std::string, std::string> longChain;
  for (int i = 0; i < 12; ++i) longChain["n" + std::to_string(i)] = "n" + std::to_string(i + 1);
  EXPECT_TRUE(camIDAccepted("n0", "n8", longChain));
  EXPECT_FALSE(camIDAccepted("n0", "n9", longChain));

  camProfile older, newer;
  older.Seen = "2026-01-01T10:00:00+01:00";
  newer.Seen = "2026-01-01T09:30:00Z";  // 10:30 at +01:00
  EXPECT_TRUE(profileSeenNewer(newer, older));
  EXPECT_FALSE(profileSeenNewer(older, newer));
  camProfile bad;
  bad.Seen = "yesterday";
  EXPECT_FALSE(profileSeenNewer(bad, older));

  std::map<std::string, camProfile> t{{"old", older}, {"new", newer}};
  auto m = moveProfileOnRebind(t, "old", "new");
  EXPECT_TRUE(m.moved);
  EXPECT_FALSE(m.written);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t["new"].Seen, newer.Seen);
  t = {{"old", newer}, {"new", older}};
  m = moveProfileOnRebind(t, "old", "new");
  EXPECT_TRUE(m.written);
  EXPECT_EQ(t["new"].Seen, newer.Seen);
  m = moveProfileOnRebind(t, "none", "new");
  EXPECT_FALSE(m.moved);

  EXPECT_TRUE(camProfileForLive("x", "x", {}, {{"x", older}}).found);
  EXPECT_FALSE(camProfileForLive("x", "x", {"x"}, {{"x", older}}).found);
  EXPECT_FALSE(camProfileForLive("x", "y", {}, {{"x", older}}).found);

  EXPECT_EQ(lensConsistency(false, 0.1, 0, 0, 0), "adopted-to-flat");
  EXPECT_EQ(lensConsistency(true, 0, 0, 0.2, 0), "flat-to-adopted");
  EXPECT_EQ(lensConsistency(true, 0.1, 0, 0.2, 0), "");
}

TEST(CameraIdentity, ModeRules) {
  EXPECT_EQ(camModeScore(1920, 1920, 30, 0), -300);
  EXPECT_EQ(camModeScore(1280, 1920, 30, 4), 6104);
  EXPECT_EQ(camModeScore(3840, 1920, 30, 0), 38900);
  EXPECT_EQ(camModeScore(320, 1920, 30, 2), 45702);
  std::vector<camModeOffer> offers{{1920, 5, "YUY2"}, {1280, 30, "YUY2"}};
  EXPECT_EQ(camModeAnchorUsable(offers), 1280);
  auto a = camProfileAnchor(offers, 1920);
  EXPECT_EQ(a.width, 1280);
  EXPECT_FALSE(a.saved);
  a = camProfileAnchor({{1920, 10, "MJPG"}, {1280, 30, "YUY2"}}, 1920);
  EXPECT_EQ(a.width, 1920);
  EXPECT_TRUE(a.saved);
  EXPECT_EQ(camModeAnchor({}), 1280);
  EXPECT_EQ(camModeAnchor({3840, 640}), 640);
  EXPECT_EQ(camModeAnchorUsable({{640, 5, "YUY2"}, {1024, 5, "YUY2"}}), 1024);
}

TEST(CameraRefs, ModelsIdsAndLatency) {
  EXPECT_EQ(camRefVidPid("\\\\?\\USB#VID_046D&PID_082D&MI_00#x"), "046d:082d");
  EXPECT_EQ(camRefVidPid("no ids"), "");
  struct {
    const char* label;
    const char* ids;
    int row;
    const char* proof;
  } cases[] = {
      {"HD Pro Webcam C920 (TM)", "", 1, "name"},     {"Logitech Webcam C920-C", "", 3, "name"},
      {"C920s Pro", "046d:082d", 2, "name"},          {"USB Video Device", "046d:0841", 3, "USB id"},
      {"USB Video Device", " 046D:082D ", 1, "USB id"}, {"USB Video Device", "046d:085b", -1, ""},
      {"Microsoft\xC2\xAE LifeCam Cinema", "", 0, "name"},
  };
  for (const auto& c : cases) {
    auto m = camRefFor(c.label, c.ids);
    EXPECT_EQ(m.row, c.row) << c.label;
    EXPECT_EQ(m.proof, c.proof) << c.label;
  }
  auto rows = camRefRows({"0: HD Pro Webcam C920", "1: USB Video Device"}, {""});
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_TRUE(rows.sawC920);
  EXPECT_EQ(rows.rows[0].Head, "0: HD Pro Webcam C920  =  Logitech HD Pro Webcam C920  (proven by name)");
  EXPECT_TRUE(rows.rows[1].URL.empty());

  const auto f = 33ms;
  for (double bad : {1500.5, -3.0, std::nan(""), 0.0004}) {
    setCamLatency(bad);
    EXPECT_EQ(camLatencyMs(), 0) << bad;
  }
  EXPECT_EQ(freshMargin(f), 186ms);
  setCamLatency(1500);
  EXPECT_EQ(camLatencyMs(), 1500);
  EXPECT_EQ(freshMarginFor(f, 100), 186ms);
  EXPECT_EQ(freshMarginFor(f, 150), 213ms);
  EXPECT_EQ(latencyReport(f, 0),
            "Camera delay: could not be measured - using the fixed safety wait (186 ms after each pattern).");
  EXPECT_EQ(latencyReport(f, 100),
            "Camera delay: measured 100 ms from projector paint to camera frame - inside the fixed 186 ms safety "
            "wait. Good.");
  EXPECT_EQ(latencyReport(f, 150),
            "Camera delay: measured 150 ms from projector paint to camera frame - LONGER than the old fixed wait, "
            "so every capture now waits 213 ms after each pattern (stale frames were being measured before).");
  setCamLatency(0);
}

}  // namespace
}  // namespace lw
