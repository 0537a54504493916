#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "testing/wled_emulator.h"
#include "wled/wled_client.h"
#include "wled/wled_ddp.h"

namespace lw {
namespace {

using testing::WledEmulator;
using testing::WledEmuOptions;

TEST(WLEDConcurrency, FourTasksOnOneClientNeverOverlap) {
  WledEmuOptions o;
  o.address = "127.64.7.1";
  o.ddp = o.udp = false;
  WledEmulator emu(o);
  auto c = NewWLEDClient(emu.base());
  {
    std::vector<std::jthread> tasks;
    for (int t = 0; t < 4; ++t) {
      tasks.emplace_back([&, t] {
        for (int i = 0; i < 3; ++i) {
          if (t % 2) {
            EXPECT_TRUE(c->Info({}).has_value());
          } else {
            EXPECT_TRUE(c->Post({}, json::parse(R"({"bri":10})").value()));
          }
        }
      });
    }
  }
  auto reqs = emu.requests();
  ASSERT_EQ(reqs.size(), 12u);
  std::sort(reqs.begin(), reqs.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < reqs.size(); ++i) {
    EXPECT_GE(reqs[i].start - reqs[i - 1].end, std::chrono::milliseconds(40)) << i;
  }
}

TEST(WLEDConcurrency, TwoTasksOnOneDDPSenderNeverInterleave) {
  WledEmuOptions o;
  o.address = "127.64.7.2";
  o.udp = false;
  WledEmulator emu(o);
  auto sender = NewWLEDDDP(emu.address(), 3);
  ASSERT_TRUE(sender.has_value());
  constexpr int kFrames = 20;
  {
    std::vector<std::jthread> tasks;
    for (int t = 0; t < 2; ++t) {
      tasks.emplace_back([&, t] {
        const std::vector<std::uint8_t> frame(1443, static_cast<std::uint8_t>(t + 1));
        for (int i = 0; i < kFrames; ++i) EXPECT_TRUE((*sender)->Send(frame));
      });
    }
  }
  ASSERT_TRUE(emu.waitDatagrams(4 * kFrames, 3000));
  const auto grams = emu.datagrams();
  ASSERT_EQ(grams.size(), 4u * kFrames);
  for (std::size_t f = 0; f < grams.size() / 2; ++f) {
    const auto& a = grams[2 * f].bytes;
    const auto& b = grams[2 * f + 1].bytes;
    EXPECT_EQ(a[0], 0x40);
    EXPECT_EQ(b[0], 0x41);
    EXPECT_EQ(a[1], f % 15 + 1) << f;  // one step per frame
    EXPECT_EQ(b[1], a[1]);
    EXPECT_EQ(a[10], b[10]) << "the two packets of a frame come from one task";
  }
}

}  // namespace
}  // namespace lw
