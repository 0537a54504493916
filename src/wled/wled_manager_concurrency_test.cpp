#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "testing/wled_emulator.h"
#include "wled/wled_manager.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

testing::WledEmuOptions slow(const char* address, const char* mac) {
  auto o = testing::wledEmuAt(address);
  o.transition = 0;
  o.mac = mac;
  return o;
}

// Random operations from six threads against two slow controllers, with the heartbeat running: no race,
// no deadlock, and the session ends handed back or with its record kept.
TEST(WLEDManagerConcurrency, RandomOperationsEndHandedBackOrKept) {
  testing::WledEmulator a(slow("127.64.22.1", "a0a0a0a0a0a0")), b(slow("127.64.22.2", "b0b0b0b0b0b0"));
  a.setLatency(3);
  b.setLatency(3);
  WLEDSettings s;
  s.LastIP = a.host();
  auto grey = std::make_shared<std::vector<std::uint8_t>>(4 * 4 * 4, 90);
  auto m = NewWLEDManager([grey] { return std::pair{WLEDFrame{4, 4, grey}, true}; }, s);
  std::mutex mu;
  std::string stored;  // what the recovery file would hold
  m->OnPersist = [&](const std::string& bytes) -> Status {
    std::lock_guard g(mu);
    stored = bytes;
    return {};
  };
  m->discoverEnv.mdnsGroup = "127.64.22.1";
  m->discoverEnv.mdnsPort = 9;
  m->discoverEnv.interfaces = [] { return std::vector<net::NetInterface>{}; };
  std::atomic<int> typed{0};
  m->discoverEnv.peerAllowed = [&](std::string_view) -> Result<std::string> {
    return (typed++ % 2) ? a.host() : b.host();
  };

  const auto end = std::chrono::steady_clock::now() + 60s;
  std::atomic<int> ops{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t * 7919 + 1));
      while (std::chrono::steady_clock::now() < end) {
        CancelSource src;
        const CancelToken ctx = src.token().withDeadline(realClock().now() + 3s);
        switch (rng() % 13) {
          case 0: if (rng() % 8 == 0) m->Scan(ctx, false); break;
          case 1: (void)m->Select(ctx, rng() % 2 ? "a0a0a0a0a0a0" : "b0b0b0b0b0b0"); break;
          case 2: (void)m->SelectIP(ctx, "typed"); break;
          case 3: m->Arm(); break;
          case 4: (void)m->BuildPlan(rng() % 2 ? "christmas" : "halloween"); break;
          case 5: (void)m->Preview(ctx, static_cast<int>(rng() % 5)); break;
          case 6: (void)m->StartLocal(ctx); break;
          case 7: (void)m->StopAll(ctx); break;
          case 8: if (rng() % 4 == 0) (void)m->Discard(ctx); break;
          case 9: (void)m->Recover(ctx); break;
          case 10: (void)m->statusSnapshot(); break;
          case 11: {
            WLEDSyncOpts o;
            o.Protocol = rng() % 2 ? "udp" : "auto";
            (void)m->StartSync(ctx, o);
            break;
          }
          default: m->CycleSyncMode(4); break;
        }
        ++ops;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_GT(ops.load(), 100);

  Status last = m->Shutdown({});
  const WLEDStatus st = m->statusSnapshot();
  std::lock_guard g(mu);
  if (last) {
    EXPECT_FALSE(st.RecoveryPending);
    EXPECT_EQ(stored, "");
  } else {
    EXPECT_TRUE(st.RecoveryPending) << last.error().message();
    EXPECT_NE(stored, "");
  }
}

}  // namespace
}  // namespace lw
