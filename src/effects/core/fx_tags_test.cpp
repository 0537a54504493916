#include "effects/core/fx_tags.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(FxTags, CaseFoldedMatches) {
  fxTags t;
  t.Subjects = {"Face", "ÉCOLE"};
  t.Themes = {"halloween", "Straße", "ΟΔΟΣ"};
  t.Roles = {"backdrop"};
  struct Case {
    bool got, want;
    const char* what;
  } cases[] = {
      {t.HasTheme("Halloween"), true, "ascii case"},
      {t.HasSubject("école"), true, "accented upper"},
      {t.HasTheme("STRASSE"), false, "full folding is not simple folding"},
      {t.HasTheme("straße"), true, "sharp s"},
      {t.HasTheme("οδος"), true, "final sigma"},
      {t.HasTheme("hallowee"), false, "prefix"},
      {t.HasRole("Face"), false, "other list"},
      {t.HasSubjectOrTheme("HALLOWEEN"), true, "theme via either"},
      {t.HasSubjectOrTheme("face"), true, "subject via either"},
      {fxHas(std::vector<std::string>{"\xff" "a"}, "\xff" "A"), true, "invalid bytes kept"},
      {fxHas({}, ""), false, "empty list"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(FxTags, LookupPinning) {
  auto named = [](std::string caption) {
    return [caption](std::string_view name) {
      fxTags t;
      t.Caption = caption + ":" + std::string(name);
      return t;
    };
  };
  fxRegisterTagLookup(nullptr);
  fxUnpinTags();
  EXPECT_EQ(fxTagsForMedia("/m/a.png").Caption, "");

  fxRegisterTagLookup(named("one"));
  EXPECT_EQ(fxTagsForMedia("/m/pics/a.png").Caption, "one:a.png");
  EXPECT_EQ(fxTagsForMedia("C:\\m\\b.jpg").Caption, "one:b.jpg");
  EXPECT_EQ(fxTagsForMedia("/m/dir/").Caption, "one:dir");
  EXPECT_EQ(fxTagsForMedia("").Caption, "");

  // A pin keeps the lookup of its start, even through a new registration.
  fxPinTagsForExport();
  fxRegisterTagLookup(named("two"));
  EXPECT_EQ(fxTagsForMedia("a.png").Caption, "one:a.png");
  fxUnpinTags();
  EXPECT_EQ(fxTagsForMedia("a.png").Caption, "two:a.png");

  // Pinned with nothing registered: empty for the whole export.
  fxRegisterTagLookup(nullptr);
  fxPinTagsForExport();
  fxRegisterTagLookup(named("three"));
  EXPECT_EQ(fxTagsForMedia("a.png").Caption, "");
  fxUnpinTags();
  EXPECT_EQ(fxTagsForMedia("a.png").Caption, "three:a.png");
  fxRegisterTagLookup(nullptr);
}

}  // namespace
}  // namespace lw
