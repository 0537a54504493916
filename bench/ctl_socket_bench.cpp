// Time of one status read through the command-line client's exchange while local programs hold
// connections open without the token: none, 64 idle sockets, 100 slow-drip connections, 70 clients
// reconnecting every 5 s, and all of them together.
#include <benchmark/benchmark.h>

#include <memory>

#include "control/control_client.h"
#include "control/ctl_server.h"
#include "testing/socket_flood.h"

namespace {

const std::string kTok = "0123456789abcdef0123456789abcdef";

void BM_StatusReadUnderLoad(benchmark::State& st) {
  lw::CtlServer server;
  const int port = server.listen(0, [] { return kTok; }, [](const lw::CancelToken&, const std::string&, long long) {
    lw::ctlStatus s;
    s.Ok = true;
    return s;
  });
  if (port <= 0) {
    st.SkipWithError("could not listen");
    return;
  }
  lw::setCtlPortForTest(port);
  lw::testing::FloodPlan plan;
  const int load = static_cast<int>(st.range(0));
  if (load == 1 || load == 4) plan.idle = 64;
  if (load == 2 || load == 4) plan.drip = 100;
  if (load == 3 || load == 4) plan.reconnecting = 70;
  std::unique_ptr<lw::testing::SocketFlood> flood;
  if (load > 0) flood = std::make_unique<lw::testing::SocketFlood>(port, plan);
  long failed = 0;
  for (auto _ : st) {
    if (!lw::ctlCallLocal(lw::ctlEndpoint(), kTok, "status", -1, "")) ++failed;
  }
  st.counters["failed"] = static_cast<double>(failed);
  if (flood) st.counters["flood_connects"] = static_cast<double>(flood->connects());
  flood.reset();
  lw::setCtlPortForTest(lw::kCtlPort);
}
BENCHMARK(BM_StatusReadUnderLoad)
    ->ArgName("load")  // 0 none, 1 idle, 2 drip, 3 reconnecting, 4 all
    ->DenseRange(0, 4)
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
