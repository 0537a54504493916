#include "show/show_themes.h"

#include <gtest/gtest.h>

#include "show/ddm_themes.h"

namespace lw {
namespace {

const std::vector<std::string> kRoles = {"ceiling", "door", "floor", "garage", "object", "wall", "window", "windowP"};

bool wellFormedColour(std::string_view c) {
  if (c.size() != 7 || c[0] != '#') return false;
  for (char x : c.substr(1)) {
    if (!((x >= '0' && x <= '9') || (x >= 'a' && x <= 'f'))) return false;
  }
  return true;
}

TEST(ShowThemes, InitialTableShape) {
  auto themes = showThemeInitialRows();
  ASSERT_EQ(themes.size(), 19u);
  EXPECT_EQ(themes[0].name, "Haunted house");
  EXPECT_EQ(themes[18].name, "Autumn harvest");
  for (const showTheme& t : themes) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(t.palette.size(), 3u);
    for (const auto& c : t.palette) EXPECT_TRUE(wellFormedColour(c)) << c;
    std::vector<std::string> roles;
    for (const auto& [role, list] : t.cast) {
      roles.push_back(role);
      EXPECT_FALSE(list.empty());
      for (const auto& e : list) {
        castEntry ce = parseCastEntry(e);
        EXPECT_FALSE(ce.id.empty()) << e;
        EXPECT_EQ(ce.colour.empty(), e.find(":#") == std::string::npos) << e;
      }
    }
    EXPECT_EQ(roles, kRoles);
  }
  const showTheme& h = themes[0];
  EXPECT_EQ(h.cast.at("window").size(), 5u);
  EXPECT_EQ(h.cast.at("windowP").front(), "m-spiders");
  EXPECT_TRUE(h.pop);
  EXPECT_EQ(themes[5].preset, 26);
  EXPECT_EQ(themes[15].cast.at("window"), (std::vector<std::string>{"m-stained", "m-stained", "m-candles"}));
  EXPECT_EQ(showThemes().size(), 19u);
}

TEST(ShowThemes, CastEntries) {
  struct Case {
    const char* entry;
    const char* id;
    const char* colour;
  };
  const Case cases[] = {
      {"m-eyes:#ffee88", "m-eyes", "#ffee88"},
      {"m-fog", "m-fog", ""},
      {"twinkle:#FFC040", "twinkle", "#FFC040"},
      {"m-eyes:#ffee8", "m-eyes", ""},
      {"m-eyes:#ffee889", "m-eyes", ""},
      {"m-eyes:#gggggg", "m-eyes", ""},
      {"phys:vx-ocean", "phys:vx-ocean", ""},
  };
  for (const Case& c : cases) {
    castEntry e = parseCastEntry(c.entry);
    EXPECT_EQ(e.id, c.id) << c.entry;
    EXPECT_EQ(e.colour, c.colour) << c.entry;
  }
}

TEST(ShowThemes, AutomaticLooks) {
  auto looks = autoLookRows();
  ASSERT_EQ(looks.size(), 10u);
  for (const autoLook& l : looks) {
    EXPECT_TRUE(l.Name.starts_with("Auto:")) << l.Name;
    for (auto c : {l.window.colour, l.door.colour, l.garage.colour, l.defaultColour}) EXPECT_TRUE(wellFormedColour(c));
  }
  const autoLook& xmas = looks[6];
  EXPECT_EQ(xmas.Name, "Auto: Christmas Wonderland");
  EXPECT_EQ(xmas.Duration, 30);
  EXPECT_EQ(xmas.forClass("door").effect, "xmas:wonder-pine-garland-lights");
  EXPECT_EQ(xmas.forClass("wall").effect, "xmas:wonder-snow-pile-objects");
  EXPECT_EQ(xmas.forClass("wall").colour, "#d8ecff");
  EXPECT_EQ(looks[0].Duration, 25);
}

TEST(ShowThemes, NightTimes) {
  const auto& start = nightStartTimes();
  const auto& stop = nightStopTimes();
  ASSERT_EQ(start.size(), 14u);
  ASSERT_EQ(stop.size(), 13u);
  EXPECT_EQ(start.front(), "17:00");
  EXPECT_EQ(start[1], "17:30");
  EXPECT_EQ(start.back(), "23:30");
  EXPECT_EQ(stop.front(), "20:00");
  EXPECT_EQ(stop[7], "23:30");
  EXPECT_EQ(stop[8], "00:00");
  EXPECT_EQ(stop[9], "00:30");
  EXPECT_EQ(stop.back(), "02:00");
}

TEST(DdmThemes, RowsAndMediaWords) {
  auto rows = ddmThemeRows();
  ASSERT_EQ(rows.size(), 5u);
  for (const ddmTheme& t : rows) {
    SCOPED_TRACE(t.ID);
    EXPECT_TRUE(t.ID.starts_with("ddm-"));
    EXPECT_TRUE(t.Track.empty());
    EXPECT_EQ(t.Palette.size(), 3u);
    EXPECT_EQ(t.Cast.size(), 8u);
    EXPECT_EQ(t.Dress.size(), t.ID == "ddm-noche-almas" ? 9u : 8u);
    EXPECT_EQ(t.Dress.contains("windowP"), t.ID == "ddm-noche-almas");
    EXPECT_TRUE(t.Dress.contains("face") && t.Dress.contains("wrap"));
  }
  EXPECT_EQ(rows[0].Seed, 124);
  EXPECT_EQ(rows[4].Seed, 128);
  EXPECT_EQ(rows[2].Name, "Día de Muertos: Alebrijes");
  EXPECT_TRUE(rows[2].Flight);
  EXPECT_EQ(rows[1].Dress.at("wrap").size(), 3u);
  EXPECT_EQ(rows[4].Props.back(), "skeleton-guitarist");

  MediaWords words{{"m-wisps", {"spirit", "soul"}}, {"m-fire", {"flame"}}};
  ddmAddMediaWords(words);
  ddmAddMediaWords(words);  // a second run adds nothing twice
  EXPECT_EQ(words.at("m-wisps"), (std::vector<std::string>{"spirit", "soul"}));
  EXPECT_EQ(words.at("m-leaves"), std::vector<std::string>{"petal"});
  EXPECT_EQ(words.at("m-smoke"), std::vector<std::string>{"copal"});
  EXPECT_EQ(words.at("m-fire"), std::vector<std::string>{"flame"});
}

}  // namespace
}  // namespace lw
