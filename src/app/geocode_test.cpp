#include "app/geocode.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "testing/fake_http.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::FakeAnswer;
using testing::takeLogLines;

TEST(CityTyping, Buffer) {
  clearCityBuf();
  EXPECT_EQ(typeCityBuf(8), std::pair(std::string(), false)) << "backspace on empty";
  EXPECT_EQ(typeCityBuf(27), std::pair(std::string(), true)) << "Esc on empty";
  for (int c : std::vector<int>{' ', ' ', 27}) typeCityBuf(c);
  EXPECT_EQ(cityBuf(), "");
  for (int i = 0; i < 61; ++i) typeCityBuf('a' + i % 26);
  EXPECT_EQ(cityBuf().size(), 60u);
  EXPECT_EQ(cityBuf().back(), 'a' + 59 % 26);
  clearCityBuf();
  for (int c : std::vector<int>{' ', 'O', 's', 'l', 'x', 8, 'o', 13, 200, 9, ' '}) EXPECT_FALSE(typeCityBuf(c).second);
  EXPECT_EQ(cityStatusLine(true, {}), " Oslo _");
  EXPECT_EQ(typeCityBuf(27), std::pair(std::string("Oslo"), true));
  EXPECT_EQ(cityBuf(), "");
}

TEST(CityTyping, StatusLine) {
  nativeSettings s;
  EXPECT_EQ(cityStatusLine(false, s), "(not set - sunset + weather stay off)");
  s.Lat = 59.91273;
  s.Lon = 10.74609;
  EXPECT_EQ(cityStatusLine(false, s), "set: 59.913, 10.746");
  s.PlaceName = "Oslo, Norway";
  EXPECT_EQ(cityStatusLine(false, s), "Oslo, Norway (59.91, 10.75)");
  s.Lat = 0;
  EXPECT_EQ(cityStatusLine(false, s), "Oslo, Norway (0.00, 10.75)");
  s.Lon = 0;
  EXPECT_EQ(cityStatusLine(false, s), "(not set - sunset + weather stay off)");
}

class Geocode : public ::testing::Test {
 protected:
  void SetUp() override {
    resetLogForTesting();
    store = std::make_unique<SettingsStore>(dir.path());
    store->update([](nativeSettings& s) {
      s.Lat = 1.5;
      s.Lon = 2.5;
      s.PlaceName = "Old";
    });
    takeLogLines();
    cfg.baseURL = server.url();
    cfg.settings = store.get();
    cfg.timeout = std::chrono::milliseconds(300);
    cfg.resetWeatherCache = [this] { ++resets; };
  }
  void TearDown() override { resetLogForTesting(); }

  testing::TempDir dir;
  testing::FakeHttpServer server;
  std::unique_ptr<SettingsStore> store;
  GeocodeConfig cfg;
  int resets = 0;
};

TEST_F(Geocode, StoresTheFirstResult) {
  server.push({200, R"({"results":[{"name":"Springfield","latitude":39.80172,"longitude":-89.64371,"country":"United States","admin1":"","id":7},{"name":"Other"}],"generationtime_ms":0.5})"});
  geocodeCity(cfg, "St. Paul & Co/ÄÖ");
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].path, "/v1/search");
  EXPECT_EQ(reqs[0].query, "name=St.+Paul+%26+Co%2F%C3%84%C3%96&count=1&language=en&format=json");
  const nativeSettings s = store->get();
  EXPECT_EQ(s.PlaceName, "Springfield, United States");
  EXPECT_EQ(s.Lat, 39.80172);
  EXPECT_EQ(s.Lon, -89.64371);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(SettingsStore(dir.path()).load().PlaceName, "Springfield, United States") << "saved";
  EXPECT_EQ(takeLogLines(), (std::vector<std::string>{"Location set - sunset times and weather now work."}));

  server.push({200, R"({"results":[{"name":"Paris","latitude":48.85,"longitude":2.35,"country":"France","admin1":"Île-de-France"}]})"});
  geocodeCity(cfg, "Paris");
  EXPECT_EQ(store->get().PlaceName, "Paris, Île-de-France, France");
}

TEST_F(Geocode, FailuresLeaveTheLocation) {
  struct Case {
    FakeAnswer answer;
    std::string line;  // empty: the transport failure line (its message varies)
  };
  const std::string none = "Location: no place found for that name - try a nearby bigger city.";
  for (const Case& c : std::vector<Case>{
           {{404, "{}"}, "Location: the geocoder answered 404 - sunset and weather stay off. Try again in a moment."},
           {{200, R"({"results":[]})"}, none},
           {{200, R"({"generationtime_ms":0.2})"}, none},
           {{200, "<html>"}, none},
           {{200, R"({"results":[{"name":"X","latitude":"north","longitude":1}]})"}, none},
           {{200, R"({"results":[{"name":"X","latitude":1e300,"longitude":1}]})"}, none},
           {{200, R"({"results":[]})", 700}, ""},
       }) {
    server.push(c.answer);
    geocodeCity(cfg, "Nowhere Town");
    const auto lines = takeLogLines();
    ASSERT_EQ(lines.size(), 1u) << c.answer.body;
    if (c.line.empty()) {
      EXPECT_EQ(lines[0].rfind("Location: could not reach the geocoder (", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(") - sunset and weather stay off."), std::string::npos);
    } else {
      EXPECT_EQ(lines[0], c.line);
    }
    EXPECT_EQ(lines[0].find("Nowhere"), std::string::npos) << "the typed place stays out of the log";
    const nativeSettings s = store->get();
    EXPECT_EQ(s.PlaceName, "Old");
    EXPECT_EQ(s.Lat, 1.5);
  }
  EXPECT_EQ(resets, 0);
}

}  // namespace
}  // namespace lw
