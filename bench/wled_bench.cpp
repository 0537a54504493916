// Packetising and sending one 2,000-LED RGB frame to a controller over DDP and UDP realtime. The sends go
// to a receiving socket on a loopback address of the benchmark's own, which never reads (the kernel drops
// what overflows, as a busy controller would).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/udp.h"
#include "wled/wled_ddp.h"
#include "wled/wled_udp.h"

namespace {

constexpr int kLeds = 2000;
const char* kAddress = "127.64.200.1";

std::vector<std::uint8_t> frame() {
  std::vector<std::uint8_t> f(kLeds * 3);
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>(i * 13);
  return f;
}

void BM_DDPPackets(benchmark::State& st) {
  const auto f = frame();
  for (auto _ : st) benchmark::DoNotOptimize(lw::WLEDDDPPackets(f, 3, 1));
}
BENCHMARK(BM_DDPPackets)->Unit(benchmark::kMicrosecond);

void BM_UDPPackets(benchmark::State& st) {
  const auto f = frame();
  for (auto _ : st) benchmark::DoNotOptimize(lw::WLEDUDPPackets(f, 3));
}
BENCHMARK(BM_UDPPackets)->Unit(benchmark::kMicrosecond);

void BM_DDPSend(benchmark::State& st) {
  auto rx = lw::net::UdpSocket::bindTo(kAddress, lw::kWLEDDDPPort);
  auto tx = lw::NewWLEDDDP(kAddress, 3);
  if (!rx || !tx) {
    st.SkipWithError("cannot open the loopback sockets");
    return;
  }
  const auto f = frame();
  for (auto _ : st) {
    if (!(*tx)->Send(f)) st.SkipWithError("send failed");
  }
}
BENCHMARK(BM_DDPSend)->Unit(benchmark::kMicrosecond);

void BM_UDPSend(benchmark::State& st) {
  auto rx = lw::net::UdpSocket::bindTo(kAddress, 0);
  if (!rx) {
    st.SkipWithError("cannot open the loopback socket");
    return;
  }
  auto tx = lw::NewWLEDUDP(kAddress, rx->localPort(), 3);
  if (!tx) {
    st.SkipWithError("cannot open the sender");
    return;
  }
  const auto f = frame();
  for (auto _ : st) {
    if (!(*tx)->Send(f)) st.SkipWithError("send failed");
  }
}
BENCHMARK(BM_UDPSend)->Unit(benchmark::kMicrosecond);

}  // namespace
