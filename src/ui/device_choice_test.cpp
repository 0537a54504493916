#include "ui/device_choice.h"

#include <gtest/gtest.h>

#include "render/show_output.h"

namespace lw {
namespace {

TEST(DeviceChoice, DisplayTextsMarkTheMainScreenAndTheLastShow) {
  const std::vector<Monitor> mons{{0, 0, 1920, 1080, "\\\\.\\DISPLAY2", true, "a"},
                                  {1920, 0, 1280, 720, "HDMI-1", false, "b"},
                                  {0, 0, 800, 600, "DISPLAY1-DISPLAY7", false, "c"}};
  EXPECT_EQ(monItems(mons, "\\\\.\\DISPLAY2"),
            (std::vector<std::string>{"Display 1: DISPLAY2 1920x1080 (main screen) (last show)",
                                      "Display 2: HDMI-1 1280x720", "Display 3: DISPLAY7 800x600"}));
  EXPECT_EQ(monItems(mons, "HDMI-1")[1], "Display 2: HDMI-1 1280x720 (last show)");
}

TEST(DeviceChoice, TheLiveThumbnailIsAPrivateCopyAndNoneBeforeAnyRender) {
  ShowOutput out;
  EXPECT_FALSE(liveThumb(out));
  {
    std::lock_guard lock(out.presMu);
    out.pres = newFrame(2, 1);
    out.pres->Pix = {1, 2, 3, 4, 5, 6, 7, 8};
  }
  auto f = liveThumb(out);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->W, 2);
  EXPECT_EQ(f->Pix, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  {
    std::lock_guard lock(out.presMu);
    out.pres->Pix.resize(4);  // a short buffer: the rest stays black
  }
  EXPECT_EQ(liveThumb(out)->Pix, (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace lw
