#include "camera/capture_frames.h"

#include <gtest/gtest.h>

#include <thread>

namespace lw {
namespace {

using namespace std::chrono_literals;

CamTime at(std::int64_t ns) { return CamTime(std::chrono::nanoseconds(ns)); }

std::string pub(captureDeviceFrames& s, int w, int h, std::int64_t recvNs, std::uint64_t gen = 1,
                std::size_t grayShort = 0, int bgrBytes = 3) {
  std::vector<std::uint8_t> g(std::size_t(std::max(w, 0)) * std::max(h, 0) - grayShort, 7);
  std::vector<std::uint8_t> c(std::size_t(std::max(w, 0)) * std::max(h, 0) * bgrBytes, 9);
  auto r = s.publish(gen, w, h, g, 42, c, at(recvNs));
  return r ? "" : r.error().message();
}

TEST(CaptureFrames, PublishChecksShapeIdentityAndOrder) {
  captureDeviceFrames s("usb#vid_1&pid_2", "abc", 1);
  struct Case {
    const char* name;
    int w, h;
    std::int64_t recv;
    std::uint64_t gen;
    std::size_t grayShort;
    int bgrBytes;
    const char* want;
    std::uint64_t seqAfter;
  } cases[] = {
      {"first frame", 4, 3, 100, 1, 0, 3, "", 1},
      {"same receipt time", 4, 3, 100, 1, 0, 3, "nonmonotonic host receipt", 1},
      {"earlier receipt", 4, 3, 50, 1, 0, 3, "nonmonotonic host receipt", 1},
      {"zero receipt", 4, 3, 0, 1, 0, 3, "invalid capture frame", 1},
      {"grey one byte short", 4, 3, 200, 1, 1, 3, "invalid capture frame", 1},
      {"colour four bytes a pixel", 4, 3, 200, 1, 0, 4, "invalid capture frame", 1},
      {"zero width", 0, 3, 200, 1, 0, 3, "invalid capture frame", 1},
      {"8193 wide", 8193, 1, 200, 1, 0, 3, "invalid capture frame", 1},
      {"8192x2049", 8192, 2049, 200, 1, 0, 3, "invalid capture frame", 1},
      {"other generation", 4, 3, 200, 2, 0, 3, "retired or unidentified capture session", 1},
      {"4096x4096", 4096, 4096, 300, 1, 0, 3, "", 2},
      {"later", 2, 2, 301, 1, 0, 3, "", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pub(s, c.w, c.h, c.recv, c.gen, c.grayShort, c.bgrBytes), c.want) << c.name;
    captureDeviceFrame f;
    ASSERT_TRUE(s.snapshot(f)) << c.name;
    EXPECT_EQ(f.Sequence, c.seqAfter) << c.name;
  }
  captureDeviceFrame f;
  ASSERT_TRUE(s.snapshot(f));
  EXPECT_EQ(f.DeviceID, "usb#vid_1&pid_2");
  EXPECT_EQ(f.SessionID, "abc");
  EXPECT_EQ(f.Width, 2);
  EXPECT_EQ(f.Gray.size(), 4u);
  EXPECT_EQ(f.BGR.size(), 12u);
  EXPECT_EQ(f.SourceTimestamp, 42);

  s.retire();
  s.retire();
  EXPECT_FALSE(s.snapshot(f));
  EXPECT_EQ(pub(s, 2, 2, 999), "retired or unidentified capture session");
}

TEST(CaptureFrames, EmptyDeviceRefusesUntilSetAndSnapshotsDoNotAlias) {
  captureDeviceFrames s("", "sess", 1);
  EXPECT_EQ(pub(s, 2, 2, 10), "retired or unidentified capture session");
  s.setDevice("dev");
  EXPECT_EQ(pub(s, 2, 2, 10), "");
  captureDeviceFrame a, b;
  ASSERT_TRUE(s.snapshot(a));
  a.Gray[0] = 200;
  ASSERT_TRUE(s.snapshot(b));
  EXPECT_EQ(b.Gray[0], 7);
  EXPECT_EQ(b.Sequence, 1u);
}

TEST(CaptureFrames, PairForPattern) {
  auto L = newCaptureDeviceFrames("left", "rig-1-left", 5);
  auto R = newCaptureDeviceFrames("right", "rig-1-right", 5);
  ASSERT_EQ(pub(*L, 2, 2, 1000, 5), "");
  ASSERT_EQ(pub(*R, 2, 2, 1001, 5), "");
  capturePatternEpoch ep{"gray-3", at(999), 5};
  auto pair = [&](capturePatternEpoch e, const captureDeviceFrames* l, const captureDeviceFrames* r,
                  std::int64_t nowNs, std::chrono::nanoseconds age, std::uint64_t afterL = 0) {
    auto res = capturePairForPattern(l, r, e, 5, afterL, 0, at(nowNs), age);
    return res ? std::string() : res.error().message();
  };
  EXPECT_EQ(pair(ep, L.get(), R.get(), 2000, 1000ns), "");
  // A frame exactly max age old passes; one nanosecond older fails.
  EXPECT_EQ(pair(ep, L.get(), R.get(), 2001, 1000ns), "stale or pre-pattern frame");
  EXPECT_EQ(pair(ep, L.get(), R.get(), 2000, 1000ns, 1), "stale or pre-pattern frame");
  EXPECT_EQ(pair({"gray-3", at(1000), 5}, L.get(), R.get(), 2000, 10s), "stale or pre-pattern frame");
  EXPECT_EQ(pair({"gray-3", at(1000), 5}, L.get(), R.get(), 999, 10s), "invalid pattern epoch");
  EXPECT_EQ(pair(ep, L.get(), L.get(), 2000, 10s), "invalid pattern epoch");
  EXPECT_EQ(pair({"", at(999), 5}, L.get(), R.get(), 2000, 10s), "invalid pattern epoch");
  EXPECT_EQ(pair({"x", at(999), 4}, L.get(), R.get(), 2000, 10s), "invalid pattern epoch");
  EXPECT_EQ(pair(ep, L.get(), R.get(), 2000, 0ns), "invalid pattern epoch");
  // Received before now fails when the frame is from "the future".
  EXPECT_EQ(pair(ep, L.get(), R.get(), 1000, 10s), "stale or pre-pattern frame");

  auto twin = newCaptureDeviceFrames("left", "other", 5);
  ASSERT_EQ(pub(*twin, 2, 2, 1002, 5), "");
  EXPECT_EQ(pair(ep, L.get(), twin.get(), 2000, 10s), "pair identity/generation mismatch");
  auto empty = newCaptureDeviceFrames("e", "e", 5);
  EXPECT_EQ(pair(ep, L.get(), empty.get(), 2000, 10s), "right frame unavailable");
  EXPECT_EQ(pair(ep, empty.get(), R.get(), 2000, 10s), "left frame unavailable");
}

TEST(PatternClock, MarksRoundTripAndStartEmpty) {
  patMarkAt(CamTime{});
  EXPECT_EQ(patChangedAt(), CamTime{});
  CamTime t = std::chrono::steady_clock::now() - 1s + 7ns;
  patMarkAt(t);
  EXPECT_EQ(patChangedAt(), t);
  patMark();
  EXPECT_GE(patChangedAt(), t);
}

TEST(CaptureFramesConcurrency, OneWriterManyReadersAndRetire) {
  captureDeviceFrames s("d", "s", 1);
  std::atomic<bool> stop{false};
  std::thread w([&] {
    for (int i = 1; i <= 2000; ++i) (void)pub(s, 8, 8, i);
    stop = true;
  });
  std::vector<std::thread> rs;
  for (int k = 0; k < 3; ++k) {
    rs.emplace_back([&] {
      captureDeviceFrame f;
      std::uint64_t last = 0;
      while (!stop) {
        if (s.snapshot(f)) {
          EXPECT_GE(f.Sequence, last);
          last = f.Sequence;
          EXPECT_EQ(f.Gray.size(), 64u);
        }
      }
    });
  }
  w.join();
  for (auto& r : rs) r.join();
  s.retire();
  captureDeviceFrame f;
  EXPECT_FALSE(s.snapshot(f));
}

}  // namespace
}  // namespace lw
