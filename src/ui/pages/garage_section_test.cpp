// The garage section: which selections are valid, the toggle and the row and column cycles written into
// the current scene and saved, and a section whose controls are disabled for anything but a garage movie.
#include "ui/pages/garage_section.h"

#include <gtest/gtest.h>

#include <mutex>

#include "project/project_json.h"
#include "render/player.h"
#include "testing/box_surface.h"
#include "testing/temp_dir.h"
#include "ui/ui_services.h"
#include "ui/widget.h"

namespace lw {
namespace {

Surface surf(const std::string& id, const std::string& cls) { return testing::boxSurface(id, cls, 0.1, 0.1, 0.5, 0.5); }

Assign movie() {
  Assign a;
  a.type = "media";
  a.src = MediaSrc{"video", "door.mp4", ""};
  return a;
}

class GarageSection : public ::testing::Test {
 protected:
  testing::TempDir tmp;
  std::shared_ptr<Player> pl;
  int ed = 1;
  std::vector<std::string> saved;

  void SetUp() override {
    auto p = std::make_shared<Project>();
    p->surfaces = std::vector<Surface>{surf("garage", "garage"), surf("door", "door"), surf("g2", "garage"),
                                       surf("g3", "garage")};
    Assign fx;
    fx.type = "fx";
    fx.id = "m-tunnel";
    Assign noSource = movie();
    noSource.src.reset();
    Scene sc;
    sc.id = "s1";
    sc.assign = std::map<std::string, Assign>{{"garage", movie()}, {"door", movie()}, {"g2", fx}, {"g3", noSource}};
    p->scenes = std::vector<Scene>{sc};
    pl = newPlayer(p, tmp / "content");
    uiServices().show.player = [this] { return pl; };
    setGarageSectionSlots({.edSurface = [this] { return ed; },
                           .saveScenes = [this]() -> Status {
                             std::lock_guard lk(pl->mu);
                             saved.push_back(*encodeScenes(pl->P->scenes));
                             return {};
                           }});
  }
  void TearDown() override {
    uiServices().show.player = nullptr;
    setGarageSectionSlots({});
  }

  std::optional<GaragePanels> panels(const std::string& id = "garage") {
    std::lock_guard lk(pl->mu);
    return (*pl->P->scenes)[0].assign->at(id).garage_panels;
  }
  std::vector<widget> layout() {
    std::vector<widget> ws;
    int y = 100;
    lw30GarageLayout([&](const widget& w) { ws.push_back(w); }, 10, 400, y, 8);
    return ws;
  }
};

TEST_F(GarageSection, ToggleAndCyclesWriteTheSceneAndSave) {
  EXPECT_FALSE(layout()[1].on);
  EXPECT_TRUE(lw30GarageCommand(kGarageToggle));
  ASSERT_TRUE(panels().has_value());
  EXPECT_EQ(panels()->rows, 4);
  EXPECT_EQ(panels()->columns, 4);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_NE(saved.back().find("\"garage_panels\""), std::string::npos);
  for (int i = 0; i < 8; ++i) lw30GarageCommand(kGarageRows);
  EXPECT_EQ(panels()->rows, 12);
  lw30GarageCommand(kGarageRows);
  EXPECT_EQ(panels()->rows, 1);
  lw30GarageCommand(kGarageColumns);
  EXPECT_EQ(panels()->columns, 5);
  EXPECT_EQ(panels()->rows, 1);

  const std::vector<widget> ws = layout();
  ASSERT_EQ(ws.size(), 5u);
  EXPECT_EQ(ws[0].text, "Garage cinema panels");
  EXPECT_TRUE(ws[1].on && ws[1].enabled);
  EXPECT_EQ(ws[2].text, "Panel rows: 1 (click to change)");
  EXPECT_EQ(ws[3].text, "Panel columns: 5 (click to change)");
  EXPECT_TRUE(ws[2].enabled && ws[3].enabled);

  lw30GarageCommand(kGarageToggle);
  EXPECT_FALSE(panels().has_value());
  EXPECT_EQ(saved.back().find("garage_panels"), std::string::npos);
  // Off: the counts read as the 4 x 4 default and the two buttons are disabled; clicks change nothing.
  EXPECT_EQ(layout()[2].text, "Panel rows: 4 (click to change)");
  EXPECT_FALSE(layout()[2].enabled);
  lw30GarageCommand(kGarageRows);
  EXPECT_FALSE(panels().has_value());
}

TEST_F(GarageSection, OnlyAGarageMovieOrPictureCanBeShaded) {
  struct Case {
    const char* name;
    int ed;
    std::string surface;
  };
  const Case cases[] = {
      {"all surfaces", 0, "garage"},   {"another class", 2, "door"},   {"an effect assignment", 3, "g2"},
      {"a media assignment without source", 4, "g3"}, {"past the last surface", 5, "garage"},
  };
  for (const Case& c : cases) {
    ed = c.ed;
    const std::vector<widget> ws = layout();
    ASSERT_EQ(ws.size(), 5u) << c.name;
    EXPECT_FALSE(ws[1].enabled) << c.name;
    for (long long id : {kGarageToggle, kGarageRows, kGarageColumns}) EXPECT_TRUE(lw30GarageCommand(id)) << c.name;
    EXPECT_FALSE(panels(c.surface).has_value()) << c.name;
  }
  EXPECT_TRUE(saved.empty());
  EXPECT_FALSE(lw30GarageCommand(18716));
  EXPECT_FALSE(lw30GarageCommand(18720));
  uiServices().show.player = nullptr;  // no player: claimed, nothing happens, nothing laid out
  EXPECT_TRUE(lw30GarageCommand(kGarageToggle));
  EXPECT_TRUE(layout().empty());
}

}  // namespace
}  // namespace lw
