#include "app/audio_wiring.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "audio/beat_factor.h"
#include "base/settings.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

TEST(AudioWiring, BeatSensitivityPickSavesSetsAndLogs) {
  testing::TempDir dir;
  App app;
  SettingsStore store(dir.path());
  app.settingsOverride = &store;
  testing::takeLogLines();
  struct Case {
    int item;
    const char* stored;
    double factor;
    const char* line;
  } cases[] = {{2, "hot", 1.1, "Beat sensitivity: Hot (catches most hits)."},
               {1, "calm", 2.2, "Beat sensitivity: Calm (only big hits)."},
               {0, "", 1.45, "Beat sensitivity: Normal."}};
  for (const Case& c : cases) {
    pickBeatSens(app, c.item);
    EXPECT_EQ(store.get().BeatSens, c.stored);
    EXPECT_EQ(SettingsStore(dir.path()).load().BeatSens, c.stored);  // saved
    EXPECT_EQ(beatFactor(), c.factor);
    EXPECT_EQ(testing::takeLogLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(beatSensIdx(c.stored), c.item);
  }
}

}  // namespace
}  // namespace lw
