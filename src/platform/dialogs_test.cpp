#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include "platform/headless_window_system.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

TEST(Dialogs, AutoYesAndQuietInform) {
  auto hs = new HeadlessWindowSystem();
  auto prev = setWindowSystem(std::unique_ptr<WindowSystem>(hs));
  testing::LogCapture cap;

  hs->scriptAnswers({kBoxYes, kBoxNo});
  EXPECT_TRUE(yesNo("Delete \"old\" run?", "Sure?"));  // a box, answered Yes
  EXPECT_FALSE(yesNoDestructive("Erase", "Really?"));
  ASSERT_EQ(hs->boxes().size(), 2u);
  EXPECT_EQ(hs->boxes()[0].kind, MessageBoxKind::YesNo);

  autoYes.store(true);
  EXPECT_TRUE(yesNo("Use \"new\" map?", "text"));
  EXPECT_EQ(yesNoDestructiveRaw("Erase", "Really?"), kBoxNo);  // destructive prompts still ask
  autoYes.store(false);
  EXPECT_EQ(hs->boxes().size(), 3u);

  quietInform.store(true);
  inform("Model install", "line one\nline two\r\nthree");
  quietInform.store(false);
  EXPECT_EQ(hs->boxes().size(), 3u);
  inform("Done", "shown");
  ASSERT_EQ(hs->boxes().size(), 4u);
  EXPECT_EQ(hs->boxes()[3].kind, MessageBoxKind::Info);

  const std::string log = cap.text();
  EXPECT_NE(log.find("Auto setup: answered Yes to \"Use \\\"new\\\" map?\" automatically (guided setup auto-Yes; "
                     "destructive prompts still ask)."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Model install: line one line two three"), std::string::npos) << log;
  setWindowSystem(std::move(prev));
}

}  // namespace
}  // namespace lw
