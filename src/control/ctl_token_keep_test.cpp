#include "control/ctl_token_keep.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "control/ctl_token.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

TEST(CtlTokenKeep, EachClickFlipsBetweenAKeptAndAFreshTokenAndSaves) {
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  testing::takeLogLines();
  const std::string before = ctlRunToken();
  ctlSetRunToken("");
  ctlTokenKeepToggle(store);
  EXPECT_TRUE(store.get().CtlTokenSaved.empty());
  EXPECT_TRUE(std::filesystem::exists(store.path()));  // saved in every case

  ctlSetRunToken("0123456789abcdef0123456789abcdef");
  ctlTokenKeepToggle(store);
  const std::string kept = store.get().CtlTokenSaved;
  EXPECT_TRUE(kept.starts_with("dpapi:")) << kept;
  EXPECT_EQ(ctlSavedTokenDecode(kept), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(testing::readFile(store.path()).find("0123456789abcdef"), std::string::npos);  // sealed on disk
  ctlTokenKeepToggle(store);
  EXPECT_TRUE(store.get().CtlTokenSaved.empty());
  EXPECT_EQ(testing::takeLogLines(),
            (std::vector<std::string>{
                "Control socket: no token this run (see the log) - nothing to keep.",
                "Control socket: this token now stays the same between launches - handy for shortcuts. It is stored "
                "in the settings file on this laptop only.",
                "Control socket: back to a fresh token every launch (takes effect at the next start)."}));
  ctlSetRunToken(before);
}

}  // namespace
}  // namespace lw
