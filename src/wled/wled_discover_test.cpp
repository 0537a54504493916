#include "wled/wled_discover.h"

#include <gtest/gtest.h>

#include <mutex>
#include <cctype>
#include <set>
#include <thread>

#include "testing/wled_emulator.h"

namespace lw {
namespace {

using json::Value;
using testing::WledEmulator;
using testing::WledEmuOptions;
using Bytes = std::vector<std::uint8_t>;

WledEmuOptions at(const char* address, int port = 80) {
  WledEmuOptions o;
  o.address = address;
  o.httpPort = port;
  o.ddp = false;
  o.udp = false;
  return o;
}

// Loopback peers are fine in tests; the program's own check still decides for everything else.
Result<std::string> loopbackOrLan(std::string_view a) {
  const auto ip = net::parseIp(wledTrim(a));
  if (ip && ip->isV4() && ip->v4()[0] == 127) return net::ipv4Text(ip->v4());
  return wledCleanManualIP(a);
}

struct ProbeLog {
  std::mutex mu;
  std::multiset<std::string> hosts;
};

WLEDDiscoverEnv testEnv(const std::string& mdnsAt, int mdnsPort, ProbeLog& log) {
  WLEDDiscoverEnv env;
  env.mdnsGroup = mdnsAt;
  env.mdnsPort = mdnsPort;
  env.interfaces = [] { return std::vector<net::NetInterface>{{"lo", true, true, {{"127.0.0.1", true}}}}; };
  env.peerAllowed = loopbackOrLan;
  env.probe = [&log](const CancelToken& ctx, const std::string& host, std::chrono::milliseconds to) {
    {
      std::lock_guard lk(log.mu);
      log.hosts.insert(host);
    }
    return WLEDProbe(ctx, host, to);
  };
  return env;
}

TEST(WLEDDiscover, ThreeSourcesAndANodesReferral) {
  WledEmuOptions o9 = at("127.64.3.9");
  o9.mdnsPort = 0;
  o9.mdnsARecords = {"127.64.3.9", "127.64.3.10", "203.0.113.7"};
  std::unique_ptr<WledEmulator> e9;
  try {
    e9 = std::make_unique<WledEmulator>(o9);
  } catch (const std::exception& e) {
    GTEST_SKIP() << "port 80 on loopback is not available: " << e.what();
  }
  WledEmulator e10(at("127.64.3.10")), e11(at("127.64.3.11", 0)), e12(at("127.64.3.12")), e13(at("127.64.3.13"));
  e9->setDoc("/json/nodes", R"({"nodes":[{"ip":"127.64.3.12"},{"ip":"127.64.3.10"},{"ip":""},)"
                            R"({"ip":"8.8.4.4"},{"ip":"wled.example.com"}]})");
  e13.editInfo([](Value& v) { std::erase_if(v.members(), [](const json::Member& m) { return m.first == "ver"; }); });

  ProbeLog log;
  WLEDDiscoverOpts opts;
  opts.MDNSWait = std::chrono::milliseconds(300);
  opts.ExtraHosts = {"127.64.3.10", e11.host(), "127.64.3.13"};
  const auto found = WLEDDiscover({}, opts, testEnv(e9->address(), e9->mdnsPort(), log));

  std::vector<std::string> rows;
  for (const auto& f : found) rows.push_back(f.IP + " " + f.Host + " " + f.Source);
  EXPECT_EQ(rows, (std::vector<std::string>{"127.64.3.10 127.64.3.10 manual", "127.64.3.11 " + e11.host() + " manual",
                                            "127.64.3.12 127.64.3.12 nodes", "127.64.3.9 127.64.3.9 mdns"}));
  EXPECT_EQ(log.hosts, (std::multiset<std::string>{"127.64.3.10", e11.host(), "127.64.3.12", "127.64.3.13",
                                                   "127.64.3.9"}));
  ASSERT_FALSE(found.empty());
  const WLEDDevView view = wledDevView(found[0]);
  EXPECT_EQ(view.MAC, "a0b1c2d3e4f5");
  EXPECT_EQ(view.Version, "0.14.4");
  EXPECT_EQ(view.Count, 30);
}

TEST(WLEDDiscover, SweepTakesOnlyIPv4Subnets) {
  std::unique_ptr<WledEmulator> emu;
  try {
    emu = std::make_unique<WledEmulator>(at("127.64.8.7"));
  } catch (const std::exception& e) {
    GTEST_SKIP() << "port 80 on loopback is not available: " << e.what();
  }
  ProbeLog log;
  WLEDDiscoverOpts opts;
  opts.MDNSWait = std::chrono::milliseconds(50);
  opts.Sweep = true;
  opts.Subnets = {"127.64.8.0", "127.64.9.0/24"};
  const auto found = WLEDDiscover({}, opts, testEnv("127.64.8.250", 9, log));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].IP, "127.64.8.7");
  EXPECT_EQ(found[0].Source, "sweep");
  EXPECT_EQ(log.hosts.size(), 254u);
  EXPECT_EQ(*log.hosts.begin(), "127.64.8.1");
}

TEST(WLEDDiscover, MDNSQueryAndRecords) {
  const Bytes query = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5, '_', 'w', 'l', 'e', 'd', 4, '_', 't',
                       'c', 'p', 5, 'l', 'o', 'c', 'a', 'l', 0, 0, 12, 0, 1};
  EXPECT_EQ(wledMDNSQuery(), query);

  // A small DNS packet builder: header with one question and n answers, then records.
  const auto header = [](int answers) { return Bytes{0, 0, 0x84, 0, 0, 1, 0, static_cast<std::uint8_t>(answers), 0, 0, 0, 0}; };
  const Bytes question = {1, 'x', 0, 0, 1, 0, 1};
  const auto rec = [](Bytes name, int type, Bytes data) {
    Bytes r = std::move(name);
    const Bytes fixed = {0, static_cast<std::uint8_t>(type), 0, 1, 0, 0, 0, 120, 0, static_cast<std::uint8_t>(data.size())};
    r.insert(r.end(), fixed.begin(), fixed.end());
    r.insert(r.end(), data.begin(), data.end());
    return r;
  };
  const auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Bytes label = {1, 'h', 0};
  const Bytes pointer = {1, 'h', 0xC0, 12};
  struct Case {
    const char* name;
    Bytes packet;
    std::vector<std::string> want;
  } cases[] = {
      {"short", Bytes(11, 0), {}},
      {"two A records", cat({header(2), question, rec(label, 1, {10, 0, 0, 5}), rec(pointer, 1, {10, 0, 0, 6})}),
       {"10.0.0.5", "10.0.0.6"}},
      {"wrong length and type", cat({header(3), question, rec(label, 1, {10, 0, 0, 5, 1, 2}), rec(label, 28, {1, 2, 3, 4}),
                                     rec(label, 1, {192, 168, 1, 9})}),
       {"192.168.1.9"}},
      {"truncated data", [&] {
         Bytes p = cat({header(2), question, rec(label, 1, {10, 0, 0, 7}), rec(label, 1, {10, 0, 0, 8})});
         p.resize(p.size() - 2);
         return p;
       }(),
       {"10.0.0.7"}},
      {"emulator answer", testing::wledEmuMDNSAnswer({"192.168.4.20"}), {"192.168.4.20"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wledARecords(c.packet), c.want) << c.name;
  const Bytes name = {3, 'a', 'b', 'c', 0xC0, 0x0C, 9, 9};
  EXPECT_EQ(wledSkipName(name, 0), 6u);
  EXPECT_EQ(wledSkipName(Bytes{5, 'a'}, 0), 2u);
  EXPECT_EQ(wledSkipName(Bytes{0}, 0), 1u);
}

TEST(WLEDDiscover, MDNSCandidatesCountOnlyAnswersAboutWled) {
  WledEmuOptions o = at("127.64.3.20", 0);
  o.mdnsPort = 0;
  o.mdnsARecords = {"192.168.4.21"};
  WledEmulator emu(o);
  WLEDDiscoverEnv env;
  env.mdnsGroup = emu.address();
  env.mdnsPort = emu.mdnsPort();
  EXPECT_EQ(wledMDNSCandidates({}, std::chrono::milliseconds(200), env),
            (std::vector<std::string>{"127.64.3.20", "192.168.4.21"}));
}

TEST(WLEDDiscover, AnswersCountByTheServiceNameInAnyCaseAndPastTheHeader) {
  auto responder = net::UdpSocket::bindTo("127.64.3.21", 0);
  auto other = net::UdpSocket::bindTo("127.64.3.22", 0);
  ASSERT_TRUE(responder.has_value() && other.has_value());
  std::jthread answer([&] {
    auto q = responder->receive(64, 3000);
    if (!q) return;
    Bytes loud = testing::wledEmuMDNSAnswer({"10.1.1.1"});
    for (std::size_t i = 13; i < 18; ++i) loud[i] = static_cast<std::uint8_t>(std::toupper(loud[i]));  // "_WLED"
    (void)responder->sendTo(loud, q->from, q->fromPort);
    const Bytes twelve = {'_', 'w', 'l', 'e', 'd', 0, 0, 0, 0, 0, 0, 0};
    (void)other->sendTo(twelve, q->from, q->fromPort);
  });
  WLEDDiscoverEnv env;
  env.mdnsGroup = "127.64.3.21";
  env.mdnsPort = responder->localPort();
  EXPECT_EQ(wledMDNSCandidates({}, std::chrono::milliseconds(300), env),
            (std::vector<std::string>{"10.1.1.1", "127.64.3.21"}));
}

TEST(WLEDDiscover, AddressCheck) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {
      {" 192.168.1.50 ", "192.168.1.50"}, {"169.254.3.4", "169.254.3.4"}, {"172.16.0.1", "172.16.0.1"},
      {"10.255.0.1", "10.255.0.1"},       {"::ffff:192.168.1.5", "192.168.1.5"}, {"172.32.0.1", nullptr},
      {"127.0.0.1", nullptr},             {"8.8.8.8", nullptr},              {"192.168.1.5:80", nullptr},
      {"http://192.168.1.5", nullptr},    {"wled.local", nullptr},           {"192.168.01.5", nullptr},
      {"fe80::1", nullptr},               {"", nullptr},
  };
  for (const auto& c : cases) {
    auto r = wledCleanManualIP(c.in);
    if (c.out) {
      EXPECT_EQ(r.value_or("refused"), c.out) << c.in;
    } else {
      ASSERT_FALSE(r.has_value()) << c.in;
      EXPECT_EQ(r.error().message(),
                "Enter a local IPv4 address, such as 192.168.1.50. No URL, port or public Internet address.");
    }
  }
}

TEST(WLEDDiscover, LocalSubnetsFromTheInterfaceList) {
  const std::vector<net::NetInterface> ifs = {
      {"eth0", true, false, {{"192.168.4.77", true}, {"10.1.2.3", false}, {"8.8.8.8", true}, {"192.168.4.9", true}}},
      {"lo", true, true, {{"127.0.0.1", true}}},
      {"wlan0", false, false, {{"10.9.9.9", true}}},
  };
  EXPECT_EQ(wledLocalSubnets(ifs), (std::vector<std::string>{"192.168.4.0", "192.168.4.0"}));
}

}  // namespace
}  // namespace lw
