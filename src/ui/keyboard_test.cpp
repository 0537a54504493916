#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include "ai/api_key_entry.h"
#include "platform/window_system.h"
#include "render/player.h"
#include "render/renderer.h"
#include "testing/log_lines.h"
#include "ui/page_registry.h"
#include "ui/ui_services.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::freshUI(1.0);
    uiServices() = UiServices{};
    resetTypedFieldsForTesting();
    resetKeyEntryForTesting();
    testing::takeLogLines();
    host.repaint = [this] { ++repaints; };
    host.relayout = [this] { ++relayouts; };
  }
  void TearDown() override {
    uiServices() = UiServices{};
    resetKeyEntryForTesting();
  }
  void type(const std::string& text) { controlText(uiSt(), text, host); }
  // A key press as the window delivers it: the key table, then the character it types, if any.
  bool press(int vk, unsigned m = 0, bool repeat = false) {
    const bool took = controlKeyDown(uiSt(), vk, m, repeat, host);
    if (const int ch = keyCharCode(vk, m)) controlChar(uiSt(), ch, host);
    return took;
  }
  MouseHost host;
  int repaints = 0, relayouts = 0;
};

TEST_F(Keyboard, StartTimesTakeDigitsAndColonUpToFiveAndEveryCharacterRepaints) {
  struct Case {
    int page;
    std::string TypedFields::*field;
  };
  for (const Case c : {Case{kPageTimeline, &TypedFields::showStart}, Case{kPageAutomation, &TypedFields::extraStart}}) {
    resetTypedFieldsForTesting();
    uiSt().page = c.page;
    repaints = 0;
    type("21:305");
    EXPECT_EQ(typedFields().*c.field, "21:30");
    type("a");
    EXPECT_EQ(typedFields().*c.field, "21:30");
    EXPECT_EQ(repaints, 7);  // the refused "5" and the letter repaint too
    press(key::Backspace);
    EXPECT_EQ(typedFields().*c.field, "21:3");
    press(key::Escape);
    EXPECT_EQ(typedFields().*c.field, "");
  }
}

TEST_F(Keyboard, SlashStartsTheEffectsSearchWithoutItselfAndEscKeepsTheText) {
  uiSt().page = kPageEffects;
  typedFields().effectsPage = 3;
  EXPECT_TRUE(press(key::Slash));
  type("/");  // the character of the same key press
  EXPECT_TRUE(typedFields().effectsTyping);
  EXPECT_EQ(typedFields().effectsSearch, "");
  EXPECT_FALSE(press(key::Slash));  // while typing the key table leaves "/" alone
  type("/ab");
  EXPECT_EQ(typedFields().effectsSearch, "/ab");
  EXPECT_EQ(typedFields().effectsPage, 0);
  press(key::Backspace);
  EXPECT_EQ(typedFields().effectsSearch, "/a");
  type(std::string(40, 'x'));
  EXPECT_EQ(typedFields().effectsSearch.size(), 30u);
  const int before = repaints;
  press(key::Escape);
  EXPECT_FALSE(typedFields().effectsTyping);
  EXPECT_EQ(typedFields().effectsSearch.size(), 30u);
  EXPECT_EQ(repaints, before);  // Esc in the search repaints nothing
}

TEST_F(Keyboard, ShiftInsertPastesOnlyIntoAKeyField) {
  uiServices().keys.clipboard = [] { return std::string("\n  Bearer \"sk-or-123\"\nsecond line"); };
  EXPECT_FALSE(press(key::Insert, mods::Shift));  // no key field: the key goes on
  keyMode() = 1;
  EXPECT_FALSE(press(key::Insert));  // Insert alone goes on
  EXPECT_TRUE(typedKey().empty());
  EXPECT_TRUE(press(key::Insert, mods::Shift));
  EXPECT_EQ(typedKey(), "sk-or-123");
  const auto lines = testing::takeLogLines();
  EXPECT_TRUE(testing::logged(lines, "Paste: key received. Press Enter to save it."));
  for (const std::string& l : lines) EXPECT_EQ(l.find("sk-or-123"), std::string::npos) << l;
}

TEST_F(Keyboard, AutoRepeatNeverStepsTheBrowserAndArrowsWaitWhileAListIsOpen) {
  std::vector<std::pair<int, bool>> library;
  std::vector<int> browser;
  uiServices().keys.libraryCycle = [&](int vk, bool repeat) {
    library.emplace_back(vk, repeat);
    return false;  // did not move: the key goes on
  };
  uiServices().keys.effectBrowserKey = [&](int vk) { browser.push_back(vk); };
  uiSt().page = kPageEffects;
  EXPECT_TRUE(press(key::Right, 0, true));
  EXPECT_TRUE(press(key::Left));
  EXPECT_EQ(library, (std::vector<std::pair<int, bool>>{{key::Right, true}, {key::Left, false}}));
  EXPECT_EQ(browser, std::vector<int>{key::Left});  // the repeated Right was taken without a step
  EXPECT_TRUE(press(key::Space, 0, true));
  EXPECT_EQ(browser, std::vector<int>{key::Left});
  EXPECT_FALSE(press(key::Right, mods::Control));  // Ctrl held: neither takes it
  {
    std::lock_guard g(uiSt().mu);
    uiSt().dropOpen = 742;
  }
  EXPECT_FALSE(press(key::Space));
  EXPECT_EQ(browser.size(), 1u);
}

TEST_F(Keyboard, SpaceEndsAPhysicsPreviewThenAScenePreviewElseItGoesOn) {
  auto pl = newPlayer(std::make_shared<Project>(), {});
  uiServices().show.player = [pl] { return pl; };
  std::shared_ptr<Renderer> r = pl->R;
  ASSERT_TRUE(r);
  Assign phys;
  phys.id = "phys:sand";
  r->SetPhysPreview(phys);
  Assign look;
  look.id = "m-ember";
  r->SetScenePreviewLeased("scene editor", {{"s1", look}});
  // The physics preview cleared the scene preview when it was set: make both show.
  r->SetScenePreviewLeased("scene editor", {{"s1", look}});
  {
    std::lock_guard lk(r->spatialOutputMu);
    r->physPreview = phys;
  }
  uiSt().page = kPageShow;
  EXPECT_TRUE(press(key::Space));
  {
    std::lock_guard lk(r->spatialOutputMu);
    EXPECT_TRUE(r->physPreview.id.empty());
    EXPECT_FALSE(r->scenePreview.assigns.empty());
  }
  EXPECT_TRUE(press(key::Space));
  {
    std::lock_guard lk(r->spatialOutputMu);
    EXPECT_TRUE(r->scenePreview.assigns.empty());
  }
  EXPECT_FALSE(press(key::Space));
}

TEST_F(Keyboard, EscLeavesTheFullScreenPreviewAndOutlineArrowsNudgeWithShiftOnlyOutsideDrawMode) {
  previewFullScreen() = true;
  EXPECT_TRUE(press(key::Escape));
  EXPECT_FALSE(previewFullScreen().load());
  EXPECT_EQ(relayouts, 1);

  std::vector<std::tuple<int, int, bool>> nudges;
  bool draw = false;
  uiServices().keys.outlineNudge = [&](int dx, int dy, bool shift) { nudges.emplace_back(dx, dy, shift); };
  uiServices().keys.outlineDrawMode = [&] { return draw; };
  uiSt().page = kPageOutline;
  press(key::Up);
  press(key::Left, mods::Shift);
  draw = true;
  EXPECT_FALSE(press(key::Down));
  EXPECT_EQ(nudges, (std::vector<std::tuple<int, int, bool>>{{0, -1, false}, {-1, 0, true}}));
}

TEST_F(Keyboard, AKeyFieldTakesTypingOnTheSettingsPageAndNeverShowsOrLogsIt) {
  uiSt().page = kPageSettings;
  std::vector<std::pair<std::string, std::string>> saved;
  keyMode() = 2;
  type("abc");
  EXPECT_EQ(typedKey(), "abc");
  press(key::Backspace);
  EXPECT_EQ(typedKey(), "ab");
  EXPECT_EQ(keyMask(typedKey()), "key set (hidden)");
  EXPECT_EQ(keyMask(""), "");
  // Esc saves exactly like Enter (an empty text removes the key instead).
  saveTypedKey([&](std::string_view n, std::string_view t) {
    saved.emplace_back(n, t);
    return Status{};
  });
  EXPECT_EQ(saved, (std::vector<std::pair<std::string, std::string>>{{"razido", "ab"}}));
  EXPECT_EQ(keyMode(), 0);
  EXPECT_TRUE(typedKey().empty());
  const auto lines = testing::takeLogLines();
  EXPECT_TRUE(testing::logged(lines, "Razido key saved (encrypted on this PC, never shown or logged).")) << lines.size();
}

TEST(ApiKeyPaste, CleanPastedKeyCases) {
  const struct {
    std::string clip, want;
  } cases[] = {
      {"\r\n   \n  sk-1 \n# comment", "sk-1"},
      {"Bearer \"tok'en\"", "token"},
      {"   \t ", ""},
      {std::string(305, 'k'), std::string(300, 'k')},
      {"a b\tc", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPastedKey(c.clip), c.want) << c.clip;
}

}  // namespace
}  // namespace lw
