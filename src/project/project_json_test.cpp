#include "project/project_json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/temp_dir.h"

namespace lw {
namespace {

std::string fixture(const char* name) {
  return testing::readFile(std::filesystem::path(LW_SOURCE_DIR) / "src/project/testdata" / name);
}

TEST(ProjectJSON, FullFixtureRoundTripsByteForByte) {
  const std::string golden = fixture("full_project.json");
  ASSERT_GT(golden.size(), 10000u);
  auto p = decodeProject(golden);
  ASSERT_TRUE(p) << p.error().message();
  auto out = encodeProject(*p);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, golden);

  // Spot checks that the values, not just the bytes, came through.
  EXPECT_EQ(p->name, "Living <Room> & Co");
  ASSERT_EQ(p->surfaceCount(), 3u);
  const Surface& tv = (*p->surfaces)[1];
  EXPECT_FALSE(tv.poly.has_value());
  ASSERT_TRUE(tv.quad.has_value());
  EXPECT_TRUE(tv.quad->empty());
  EXPECT_TRUE(tv.visible());
  EXPECT_FALSE((*p->surfaces)[2].visible());
  EXPECT_FALSE(tv.cal.has_value());
  ASSERT_TRUE((*p->surfaces)[2].cal.has_value());
  EXPECT_FALSE((*p->surfaces)[2].cal->pairs.has_value());
  EXPECT_EQ(p->vc_comp_percent, 0.0);
  EXPECT_TRUE(p->map.hasRetiredVehicleData());
  ASSERT_EQ(p->sceneCount(), 3u);
  EXPECT_FALSE((*p->scenes)[1].assign.has_value());
  EXPECT_EQ((*p->scenes)[0].door_preparation->capture->host_received.text, "2024-05-01T08:20:31.123456789Z");
  EXPECT_EQ((*p->scenes)[0].assign->at("a").phys->vx, (std::vector<double>{3.7, 0, -1.5}));
}

TEST(ProjectJSON, ScenesFileRoundTrips) {
  auto p = decodeProject(fixture("full_project.json"));
  ASSERT_TRUE(p);
  auto text = encodeScenes(p->scenes);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->substr(0, 4), "[\n {");
  auto back = decodeScenes(*text);
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(encodeScenes(*back).value(), *text);
}

TEST(ProjectJSON, AbsentAndEmptyContainersAndFixedArrays) {
  Project p;
  std::string empty = encodeProject(p).value();
  for (const char* key : {"\"pairs\": null", "\"surfaces\": null", "\"scenes\": null", "\"manualSrc\": [",
                          "\"projRes\": [", "\"scene\": {"}) {
    EXPECT_NE(empty.find(key), std::string::npos) << key;
  }
  for (const char* key : {"\"notes\"", "\"vc_comp_percent\"", "\"depthprops\"", "\"scan\"", "\"car_scan\"",
                          "\"shuffle\"", "\"brightauto\""}) {
    EXPECT_EQ(empty.find(key), std::string::npos) << key;
  }
  p.map.pairs.emplace();
  p.surfaces.emplace();
  Scene s;
  s.assign.emplace();
  p.scenes = std::vector<Scene>{s};
  Sensing sens;
  p.sensing = sens;
  LitAreaRef lit;
  p.litarea = lit;
  std::string present = encodeProject(p, -1).value();
  for (const char* key : {"\"pairs\":[]", "\"surfaces\":[]", "\"assign\":{}", "\"touchaff\":[0,0,0,0,0,0]",
                          "\"camres\":[0,0]", "\"sensing\":{\"touchaff\"", "\"hull\":null"}) {
    EXPECT_NE(present.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(empty.back(), '}');  // no trailing newline
}

TEST(ProjectJSON, LenientKeysAndStrictTypes) {
  auto p = decodeProject(R"({"NAME": "caps", "Map": {"MODE": "manual", "projres": [1280, 720]},
                             "unknown": [1, 2], "Surfaces": [{"ID": "s", "Visible": false}]})");
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->name, "caps");
  EXPECT_EQ(p->map.mode, "manual");
  EXPECT_EQ(p->map.projRes, (Size2{1280, 720}));
  ASSERT_EQ(p->surfaceCount(), 1u);
  EXPECT_EQ((*p->surfaces)[0].id, "s");
  EXPECT_FALSE((*p->surfaces)[0].visible());

  const char* bad[] = {
      R"({"visitormode": 2.5})",                       // fraction in a whole-number field
      R"({"visitormode": 1e3})",
      R"({"name": 5})",                                // wrong types
      R"({"surfaces": {"id": "x"}})",
      R"({"map": {"local": "yes"}})",
      R"({"scenes": [{"assign": {"s": {"speed": "fast"}}}]})",
      R"({"scan": {"capture_evidence": {"source": {"At": "yesterday"}}}})",  // not a time
      R"([1, 2])",                                     // not an object
      R"({"name": "x"} trailing)",
      "",
  };
  for (const char* b : bad) EXPECT_FALSE(decodeProject(b)) << b;
}

TEST(ProjectJSON, NonFiniteNumbersFailTheEncoding) {
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    Project p;
    p.map.pairs = std::vector<Pair>{Pair{{v, 0}, {0, 0}}};
    EXPECT_FALSE(encodeProject(p));
  }
}

TEST(ProjectJSON, CanonicalTimes) {
  struct Case {
    const char* in;
    const char* want;  // nullptr: invalid
  } cases[] = {
      {"2024-05-01T10:20:30Z", "2024-05-01T10:20:30Z"},
      {"2024-05-01T10:20:30.500Z", "2024-05-01T10:20:30.5Z"},
      {"2024-05-01T10:20:30.000+02:00", "2024-05-01T10:20:30+02:00"},
      {"2024-05-01t10:20:30-00:00", "2024-05-01T10:20:30Z"},
      {"2024-05-01T10:20:30", nullptr},
      {"2024-13-01T10:20:30Z", nullptr},
      {"2024-05-01T10:20:30.Z", nullptr},
      {"2024-05-01T10:20:30.1234567891Z", nullptr},
      {"2024-05-01 10:20:30Z", nullptr},
  };
  for (const Case& c : cases) {
    auto r = canonicalTime(c.in);
    if (c.want == nullptr) {
      EXPECT_FALSE(r) << c.in;
    } else {
      ASSERT_TRUE(r) << c.in;
      EXPECT_EQ(*r, c.want);
    }
  }
}

TEST(ProjectAccessors, VisibleTransitionRetiredDataAndUncalibrated) {
  Scene s;
  for (double td : {0.0, -2.0}) {
    s.trans_dur = td;
    EXPECT_EQ(s.transDurOr(1.25), 1.25);
  }
  s.trans_dur = 3;
  EXPECT_EQ(s.transDurOr(1.25), 3);

  struct Raw {
    const char* text;
    bool retired;
  } raws[] = {{"", false}, {"null", false}, {"  null\n", false}, {"{}", true}, {"[]", true}, {"0", true}};
  for (const Raw& r : raws) {
    MapCfg m;
    m.car_scan.text = r.text;
    EXPECT_EQ(m.hasRetiredVehicleData(), r.retired) << r.text;
  }
  auto nullScan = decodeProject(R"({"map": {"car_scan": null}})");
  ASSERT_TRUE(nullScan);
  EXPECT_FALSE(nullScan->map.hasRetiredVehicleData());
  EXPECT_NE(encodeProject(*nullScan).value().find("\"car_scan\": null"), std::string::npos);

  Project p;
  EXPECT_FALSE(uncalibratedShow(nullptr));
  EXPECT_FALSE(uncalibratedShow(&p));  // no surfaces
  p.surfaces = std::vector<Surface>(1);
  p.map.mode = "manual";
  EXPECT_TRUE(uncalibratedShow(&p));   // manual with all-zero corners
  p.map.manual[2] = {0, 5};
  EXPECT_FALSE(uncalibratedShow(&p));
  p.map.mode = "identity";
  EXPECT_TRUE(uncalibratedShow(&p));
  p.map.pairs = std::vector<Pair>(1);
  EXPECT_FALSE(uncalibratedShow(&p));
  p.map.pairs->clear();
  EXPECT_TRUE(uncalibratedShow(&p));
}

}  // namespace
}  // namespace lw
