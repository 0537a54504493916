// Loads a loopback port the way careless or hostile local programs do, so that tests and benchmarks can
// check that a real client still gets through: sockets that connect and then send nothing, sockets that
// drip a request header that never ends one byte at a time (reconnecting when cut off), and clients that
// drop their connection and reconnect on a fixed period. One background thread drives every socket.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace lw::testing {

struct FloodPlan {
  int idle = 0;          // connect once and send nothing
  int drip = 0;          // one header byte every dripEvery; reconnect when the server cuts it off
  int reconnecting = 0;  // connect, send nothing, and start over every reconnectEvery (phases spread evenly)
  std::chrono::milliseconds dripEvery{100};
  std::chrono::milliseconds reconnectEvery{5000};
};

class SocketFlood {
 public:
  SocketFlood(int port, FloodPlan plan);
  ~SocketFlood();  // closes every socket
  SocketFlood(const SocketFlood&) = delete;
  SocketFlood& operator=(const SocketFlood&) = delete;

  // Connections opened so far, and how many of them the server has closed.
  long connects() const { return connects_; }
  long cutOff() const { return cutOff_; }

 private:
  void run(int port, FloodPlan plan);
  std::atomic<bool> stop_{false};
  std::atomic<long> connects_{0};
  std::atomic<long> cutOff_{0};
  std::thread th_;
};

}  // namespace lw::testing
