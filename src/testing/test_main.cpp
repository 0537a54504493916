#include <gtest/gtest.h>

#include "show/show_automation.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The slots a lower area owns and a higher one fills at start-up, filled as the program fills them.
  lw::setShowSlot(lw::showAutomationSlot());
  return RUN_ALL_TESTS();
}
