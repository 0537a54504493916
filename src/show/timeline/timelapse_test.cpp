#include "show/timeline/timelapse.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/format.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::size_t countExt(const fs::path& dir, const std::string& ext) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ext;
  return n;
}

TEST(Timelapse, PruneKeepsTheNewest500AndNothingElse) {
  testing::TempDir dir;
  for (int i = 0; i < 501; ++i) testing::writeFile(dir / format("2026-10-31_21-%02d-%02d.jpg", i / 60, i % 60), "x");
  for (const char* other : {"0000-early.JPG", "0000-early.png", "notes.txt"}) testing::writeFile(dir / other, "x");
  fs::create_directory(dir / "0000-folder.jpg");
  timelapsePrune(dir.path(), kTimelapseKeep);
  EXPECT_EQ(countExt(dir.path(), ".jpg"), 501u);  // 500 pictures and the folder
  EXPECT_FALSE(fs::exists(dir / "2026-10-31_21-00-00.jpg"));
  EXPECT_TRUE(fs::exists(dir / "2026-10-31_21-00-01.jpg"));
  for (const char* other : {"0000-early.JPG", "0000-early.png", "notes.txt", "0000-folder.jpg"}) {
    EXPECT_TRUE(fs::exists(dir / other)) << other;
  }
  timelapsePrune(dir / "missing", 1);
}

TEST(Timelapse, DueAfterTheInterval) {
  const Clock::WallTime t0{std::chrono::seconds(1'700'000'000)};
  EXPECT_FALSE(timelapseDue({}, 0, t0));
  EXPECT_TRUE(timelapseDue({}, 30, t0));
  EXPECT_FALSE(timelapseDue(t0, 30, t0 + 29s + 999ms));
  EXPECT_TRUE(timelapseDue(t0, 30, t0 + 30s));
  EXPECT_EQ(pictureStamp(LocalTime{2026, 10, 31, 21, 5, 9}), "2026-10-31_21-05-09");
}

TEST(Timelapse, PicturesDecodeBackToTheFrame) {
  testing::TempDir dir;
  Frame f = newFrame(320, 180);
  for (std::int64_t y = 0; y < 180; ++y) {
    for (std::int64_t x = 0; x < 320; ++x) {
      const auto o = static_cast<std::size_t>(4 * (y * 320 + x));
      f.Pix[o] = static_cast<std::uint8_t>(30 + (x / 80) * 50);  // flat blocks keep JPEG close
      f.Pix[o + 1] = 90;
      f.Pix[o + 2] = static_cast<std::uint8_t>(200 - (y / 96) * 100);
    }
  }
  ASSERT_TRUE(frameJPEG(f, dir / "sub" / "pic.jpg"));
  auto pic = decodePicture(testing::readFile(dir / "sub" / "pic.jpg"));
  ASSERT_TRUE(pic);
  ASSERT_EQ(pic->width, 320);
  ASSERT_EQ(pic->height, 180);
  int worst = 0;
  for (std::int64_t y = 0; y < 180; ++y) {  // away from the block edges (on 16-pixel blocks)
    for (std::int64_t x = 0; x < 320; ++x) {
      if (x % 80 < 8 || x % 80 > 71 || y % 96 < 8 || y % 96 > 87) continue;
      const auto o = static_cast<std::size_t>(4 * (y * 320 + x));
      worst = std::max({worst, std::abs(pic->px[o] - f.Pix[o + 2]), std::abs(pic->px[o + 1] - f.Pix[o + 1]),
                        std::abs(pic->px[o + 2] - f.Pix[o])});
    }
  }
  EXPECT_LE(worst, 3);
  Frame shortFrame = newFrame(8, 8);
  shortFrame.Pix.resize(100);
  EXPECT_TRUE(frameJPEG(shortFrame, dir / "short.jpg"));
  EXPECT_FALSE(fs::exists(dir / "short.jpg"));
}

TEST(Timelapse, RenderStepCopiesAndOneWriterWrites) {
  testing::LogCapture cap;
  testing::TempDir dir;
  const Clock::WallTime t0{std::chrono::seconds(1'700'000'000)};
  Frame f = newFrame(64, 36);
  {
    ShowPictures pics(dir.path());
    pics.afterFrame(f, 0, t0, LocalTime{2026, 10, 31, 21, 0, 0});  // off: nothing
    pics.armSnapshot();
    pics.afterFrame(f, 30, t0, LocalTime{2026, 10, 31, 21, 0, 0});  // first frame: a picture and the photo
    std::fill(f.Pix.begin(), f.Pix.end(), std::uint8_t{255});      // the render task reuses its frame at once
    pics.afterFrame(f, 30, t0 + 10s, LocalTime{2026, 10, 31, 21, 0, 10});
    pics.afterFrame(f, 30, t0 + 30s, LocalTime{2026, 10, 31, 21, 0, 30});
    pics.flush();
  }
  EXPECT_EQ(countExt(timelapseDir(dir.path()), ".jpg"), 2u);
  ASSERT_TRUE(fs::exists(guestbookDir(dir.path()) / "snapshot-2026-10-31_21-00-00.jpg"));
  auto first = decodePicture(testing::readFile(timelapseDir(dir.path()) / "2026-10-31_21-00-00.jpg"));
  ASSERT_TRUE(first);
  EXPECT_LE(first->px[0], 3);  // the copy was taken before the frame changed
  EXPECT_EQ(testing::countOf(cap.text(), "Saved a photo of the show: snapshot-2026-10-31_21-00-00.jpg (on the Photos page)."), 1);
}

}  // namespace
}  // namespace lw
