#include "testing/socket_flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace lw::testing {

namespace {

using Steady = std::chrono::steady_clock;

enum class Kind { Idle, Drip, Reconnecting };

struct Sock {
  Kind kind;
  int fd = -1;
  Steady::time_point next;
  std::size_t sent = 0;
};

// A connection that does not wait for the handshake: the first send finds out whether it went through.
int openTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server has ended the connection (what it sent is dropped).
bool closedByPeer(int fd) {
  char sink[512];
  for (;;) {
    ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return true;
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ENOTCONN;
  }
}

constexpr std::string_view kDripHead = "GET /ctl/status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";

}  // namespace

SocketFlood::SocketFlood(int port, FloodPlan plan) : th_([this, port, plan] { run(port, plan); }) {}

SocketFlood::~SocketFlood() {
  stop_ = true;
  th_.join();
}

void SocketFlood::run(int port, FloodPlan plan) {
  const auto start = Steady::now();
  std::vector<Sock> socks;
  for (int i = 0; i < plan.idle; ++i) socks.push_back({Kind::Idle, -1, start, 0});
  for (int i = 0; i < plan.drip; ++i) socks.push_back({Kind::Drip, -1, start, 0});
  for (int i = 0; i < plan.reconnecting; ++i) {
    socks.push_back({Kind::Reconnecting, -1, start + plan.reconnectEvery * (i + 1) / plan.reconnecting, 0});
  }
  auto reopen = [&](Sock& s) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = openTo(port);
    s.sent = 0;
    if (s.fd >= 0) ++connects_;
  };
  for (auto& s : socks) reopen(s);
  while (!stop_) {
    const auto now = Steady::now();
    for (auto& s : socks) {
      if (s.fd >= 0 && s.kind != Kind::Reconnecting && closedByPeer(s.fd)) {
        ++cutOff_;
        ::close(s.fd);
        s.fd = -1;
        if (s.kind == Kind::Idle) continue;
      }
      if (s.kind == Kind::Idle) continue;
      if (s.kind == Kind::Reconnecting) {
        if (now < s.next) continue;
        if (s.fd >= 0 && closedByPeer(s.fd)) ++cutOff_;
        reopen(s);
        s.next += plan.reconnectEvery;
        continue;
      }
      if (s.fd < 0) {
        reopen(s);
        s.next = now;
      }
      if (s.fd < 0 || now < s.next) continue;
      const char c = s.sent < kDripHead.size() ? kDripHead[s.sent] : 'a';
      ssize_t n = ::send(s.fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n == 1) {
        ++s.sent;
        s.next = now + plan.dripEvery;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN && errno != EINTR) {
        ++cutOff_;
        ::close(s.fd);
        s.fd = -1;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (auto& s : socks) {
    if (s.fd >= 0) ::close(s.fd);
  }
}

}  // namespace lw::testing
