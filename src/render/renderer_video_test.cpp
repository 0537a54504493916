#include <gtest/gtest.h>

#include "media/picture_decode.h"
#include "render/renderer.h"
#include "media/video/video_source.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

class FakeVideo final : public VidSrc {
 public:
  int closes = 0, frames = 0;
  VideoFrame frame() override {
    if (closes > 0) return {};
    ++frames;
    auto p = std::make_shared<RGBAPicture>();
    p->w = p->h = 1;
    p->stride = 4;
    p->pix = {1, 2, 3, 255};
    return {p, frames};
  }
  VideoFrame frameAt(std::int64_t) override { return frame(); }
  void close() override { ++closes; }
};

struct VideoFixture : ::testing::Test {
  testing::TempDir tmp;
  FakeClock clock;
  int opens = 0;
  bool openFails = true;
  std::vector<std::shared_ptr<FakeVideo>> made;

  std::shared_ptr<Renderer> renderer() {
    auto r = newRenderer(std::make_shared<Project>(), tmp / "content");
    r->clock = &clock;
    r->openVideoFn = [this](const std::string&) -> Result<VidSrcPtr> {
      ++opens;
      if (openFails) return fail("no decoder for this stream");
      made.push_back(std::make_shared<FakeVideo>());
      return VidSrcPtr(made.back());
    };
    return r;
  }
  void SetUp() override { testing::takeLogLines(); }
};

TEST_F(VideoFixture, MissingFileWarnsOncePerRun) {
  auto a = renderer(), b = renderer();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(a->video("gone-once.mp4", i));
    EXPECT_FALSE(b->video("gone-once.mp4", i));
    clock.advance(2min);
  }
  const auto lines = testing::takeLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "Video gone-once.mp4 is used by a scene but the file is not in your content folders. Add the Halloween "
            "picture/video pack (Tools page) or pick another picture for that surface in Edit. This message shows "
            "once per run.");
  EXPECT_EQ(opens, 0);
}

TEST_F(VideoFixture, FailedOpenIsRetriedWithBackOffAndLoggedOnce) {
  testing::writeFile(tmp / "content" / "clip.mp4", "not a video");
  auto r = renderer();
  EXPECT_FALSE(r->video("media/clip.mp4", 0));
  EXPECT_EQ(opens, 1);
  EXPECT_FALSE(r->video("media/clip.mp4", 0));  // within the pause: not tried again
  EXPECT_EQ(opens, 1);
  clock.advance(1100ms);
  EXPECT_FALSE(r->video("media/clip.mp4", 0));
  EXPECT_EQ(opens, 2);
  clock.advance(1100ms);  // the pause has doubled
  EXPECT_FALSE(r->video("media/clip.mp4", 0));
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(testing::takeLogLines(),
            std::vector<std::string>{"Video media/clip.mp4: cannot play (no decoder for this stream)"});
  // Once the file plays, later frames come from the same source.
  openFails = false;
  clock.advance(5s);
  const VideoFrame f1 = r->video("media/clip.mp4", 0);
  const VideoFrame f2 = r->video("media/clip.mp4", 0);
  ASSERT_TRUE(f1 && f2);
  EXPECT_EQ(opens, 3);
  EXPECT_LT(f1.serial, f2.serial);
}

TEST_F(VideoFixture, DetachAndCloseHandTheSourcesOver) {
  testing::writeFile(tmp / "content" / "a.mp4", "x");
  testing::writeFile(tmp / "content" / "b.webm", "x");
  openFails = false;
  auto r = renderer();
  ASSERT_TRUE(r->video("a.mp4", 0));
  ASSERT_TRUE(r->video("b.webm", 0));
  VideoMap taken = r->detachVideoResources();
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(made[0]->closes, 0);  // detaching closes nothing
  EXPECT_TRUE(detachVideoResources(nullptr).empty());
  EXPECT_TRUE(r->detachVideoResources().empty());
  taken["empty.mp4"];  // an entry without a source is skipped
  closeDetachedVideos(taken);
  EXPECT_EQ(made[0]->closes, 1);
  EXPECT_EQ(made[1]->closes, 1);
  // The renderer opens afresh after a detach; closeVideoResources detaches and closes at once.
  ASSERT_TRUE(r->video("a.mp4", 0));
  EXPECT_EQ(made.size(), 3u);
  r->closeVideoResources();
  EXPECT_EQ(made[2]->closes, 1);
}

}  // namespace
}  // namespace lw
