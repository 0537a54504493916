#include <gtest/gtest.h>

#include <numeric>

#include "testing/wled_emulator.h"
#include "wled/wled_ddp.h"
#include "wled/wled_udp.h"

namespace lw {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::WledEmulator;
using testing::WledEmuOptions;

Bytes frame(std::size_t n) {
  Bytes f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return f;
}

// One DDP packet as the protocol lays it out: flags, sequence, type, destination 1, offset, length, data.
Bytes ddp(std::uint8_t flags, std::uint8_t seq, std::uint8_t type, std::uint32_t off, const Bytes& f,
          std::size_t len) {
  Bytes p = {flags, seq, type, 1, static_cast<std::uint8_t>(off >> 24), static_cast<std::uint8_t>(off >> 16),
             static_cast<std::uint8_t>(off >> 8), static_cast<std::uint8_t>(off),
             static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)};
  p.insert(p.end(), f.begin() + off, f.begin() + off + static_cast<std::ptrdiff_t>(len));
  return p;
}

// One realtime packet: protocol, time-out 2, (DNRGB: start index), then the LEDs' bytes.
Bytes realtime(std::uint8_t proto, int start, const Bytes& f, std::size_t from, std::size_t len) {
  Bytes p = {proto, 2};
  if (start >= 0) {
    p.push_back(static_cast<std::uint8_t>(start >> 8));
    p.push_back(static_cast<std::uint8_t>(start));
  }
  p.insert(p.end(), f.begin() + static_cast<std::ptrdiff_t>(from),
           f.begin() + static_cast<std::ptrdiff_t>(from + len));
  return p;
}

std::vector<Bytes> received(const WledEmulator& emu, std::size_t n, const char* receiver) {
  EXPECT_TRUE(emu.waitDatagrams(n, 2000));
  std::vector<Bytes> out;
  for (const auto& d : emu.datagrams()) {
    if (d.receiver == receiver) out.push_back(d.bytes);
  }
  return out;
}

WledEmuOptions at(const char* address, bool rgbw = false) {
  WledEmuOptions o;
  o.address = address;
  o.leds = 600;
  o.rgbw = rgbw;
  return o;
}

TEST(WLEDTransport, DDPDatagramsMatchTheProtocolTables) {
  struct Case {
    const char* name;
    std::size_t bytes;
    int channels;
    std::vector<Bytes> (*want)(const Bytes&);
  } cases[] = {
      {"1440 bytes", 1440, 3, [](const Bytes& f) { return std::vector<Bytes>{ddp(0x41, 1, 0x0B, 0, f, 1440)}; }},
      {"1443 bytes", 1443, 3,
       [](const Bytes& f) {
         return std::vector<Bytes>{ddp(0x40, 1, 0x0B, 0, f, 1440), ddp(0x41, 1, 0x0B, 0x5A0, f, 3)};
       }},
      {"4 channels", 2000, 4,
       [](const Bytes& f) {
         return std::vector<Bytes>{ddp(0x40, 1, 0x1B, 0, f, 1440), ddp(0x41, 1, 0x1B, 1440, f, 560)};
       }},
      {"5 channels", 30, 5, [](const Bytes& f) { return std::vector<Bytes>{ddp(0x41, 1, 0x0B, 0, f, 30)}; }},
      {"7 bytes", 7, 3, [](const Bytes& f) { return std::vector<Bytes>{ddp(0x41, 1, 0x0B, 0, f, 7)}; }},
      {"empty", 0, 3, [](const Bytes& f) { return std::vector<Bytes>{ddp(0x41, 1, 0x0B, 0, f, 0)}; }},
  };
  WledEmulator emu(at("127.64.4.1", true));
  for (const auto& c : cases) {
    emu.clearDatagrams();
    const Bytes f = frame(c.bytes);
    auto sender = NewWLEDDDP(emu.address(), c.channels);
    ASSERT_TRUE(sender.has_value()) << sender.error().message();
    ASSERT_TRUE((*sender)->Send(f));
    const auto want = c.want(f);
    EXPECT_EQ(received(emu, want.size(), "ddp"), want) << c.name;
    EXPECT_EQ(WLEDDDPPackets(f, c.channels, 1), want) << c.name;
  }
  EXPECT_TRUE(emu.live());
}

TEST(WLEDTransport, DDPSequenceRunsOneToFifteen) {
  WledEmulator emu(at("127.64.4.2"));
  auto sender = NewWLEDDDP(emu.address(), 3);
  ASSERT_TRUE(sender.has_value());
  const Bytes f = frame(6);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE((*sender)->Send(f));
  const auto got = received(emu, 16, "ddp");
  ASSERT_EQ(got.size(), 16u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)][1], i + 1);
  EXPECT_EQ(got[15][1], 1);
  EXPECT_EQ(emu.ledBytes()[5], f[5]);  // the receiver decoded what it got
  EXPECT_EQ(emu.lip(), "127.0.0.1");
}

TEST(WLEDTransport, RealtimeDatagramsMatchTheProtocolTables) {
  struct Case {
    const char* name;
    std::size_t bytes;
    int channels;
    std::vector<Bytes> (*want)(const Bytes&);
  } cases[] = {
      {"490 LEDs", 1470, 3, [](const Bytes& f) { return std::vector<Bytes>{realtime(2, -1, f, 0, 1470)}; }},
      {"491 LEDs", 1473, 3,
       [](const Bytes& f) {
         return std::vector<Bytes>{realtime(4, 0, f, 0, 489 * 3), realtime(4, 489, f, 489 * 3, 6)};
       }},
      {"400 RGBW LEDs", 1600, 4, [](const Bytes& f) { return std::vector<Bytes>{realtime(3, -1, f, 0, 367 * 4)}; }},
      {"7 bytes", 7, 3, [](const Bytes& f) { return std::vector<Bytes>{realtime(2, -1, f, 0, 6)}; }},
      {"empty", 0, 3, [](const Bytes& f) { return std::vector<Bytes>{realtime(2, -1, f, 0, 0)}; }},
  };
  WledEmulator emu(at("127.64.4.3"));
  for (const auto& c : cases) {
    emu.clearDatagrams();
    const Bytes f = frame(c.bytes);
    auto sender = NewWLEDUDP(emu.address(), emu.udpPort(), c.channels);
    ASSERT_TRUE(sender.has_value()) << sender.error().message();
    ASSERT_TRUE((*sender)->Send(f));
    const auto want = c.want(f);
    const auto got = received(emu, want.size(), "udp");
    EXPECT_EQ(got, want) << c.name;
    EXPECT_EQ(WLEDUDPPackets(f, c.channels), want) << c.name;
  }
  // The sizes the protocol fixes.
  EXPECT_EQ(WLEDUDPPackets(frame(1470), 3)[0].size(), 1472u);
  const auto split = WLEDUDPPackets(frame(1473), 3);
  EXPECT_EQ(split[0].size(), 1471u);
  EXPECT_EQ(split[1].size(), 10u);
  EXPECT_EQ(WLEDUDPPackets(frame(1600), 4)[0].size(), 1470u);
}

TEST(WLEDTransport, RealtimePortZeroMeansTheDefault) {
  WledEmuOptions o = at("127.64.4.4");
  o.udpPort = kWLEDUDPPort;
  o.ddp = false;
  WledEmulator emu(o);
  auto sender = NewWLEDUDP(emu.address(), 0, 3);
  ASSERT_TRUE(sender.has_value());
  ASSERT_TRUE((*sender)->Send(frame(3)));
  EXPECT_EQ(received(emu, 1, "udp").size(), 1u);
  EXPECT_FALSE(NewWLEDUDP("no-such-host.invalid", 0, 3).has_value());
}

}  // namespace
}  // namespace lw
