#include "platform/udp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/format.h"

namespace lw::net {
namespace {

std::string errnoText(std::string_view what) { return format("%s: %s", what, std::strerror(errno)); }

std::string addrText(const sockaddr_storage& sa, int* port) {
  char buf[INET6_ADDRSTRLEN] = {0};
  if (sa.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&sa);
    inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
    if (port) *port = ntohs(in->sin_port);
  } else if (sa.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&sa);
    inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
    if (port) *port = ntohs(in6->sin6_port);
  }
  return buf;
}

Result<sockaddr_in> ipv4Addr(std::string_view address, int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, std::string(address).c_str(), &sa.sin_addr) != 1) {
    return fail(format("udp: %q is not an IPv4 address", address));
  }
  return sa;
}

}  // namespace

UdpSocket::~UdpSocket() { (void)close(); }

UdpSocket::UdpSocket(UdpSocket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& o) noexcept {
  if (this != &o) {
    (void)close();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Result<UdpSocket> UdpSocket::connectTo(std::string_view host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_family = AF_UNSPEC;
  addrinfo* res = nullptr;
  const std::string h(host), p = std::to_string(port);
  if (const int rc = getaddrinfo(h.c_str(), p.c_str(), &hints, &res); rc != 0) {
    return fail(format("dial udp %s: %s", joinHostPort(host, port), gai_strerror(rc)));
  }
  std::string lastErr = "no address";
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      lastErr = std::strerror(errno);
      continue;
    }
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
      freeaddrinfo(res);
      return UdpSocket(fd);
    }
    lastErr = std::strerror(errno);
    ::close(fd);
  }
  freeaddrinfo(res);
  return fail(format("dial udp %s: %s", joinHostPort(host, port), lastErr));
}

Result<UdpSocket> UdpSocket::bindTo(std::string_view address, int port) {
  auto sa = ipv4Addr(address, port);
  if (!sa) return fail(sa.error());
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errnoText("udp socket"));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*sa), sizeof *sa) != 0) {
    std::string e = errnoText(format("listen udp %s", joinHostPort(address, port)));
    ::close(fd);
    return fail(e);
  }
  return UdpSocket(fd);
}

Status UdpSocket::send(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return fail("udp: socket is closed");
  for (;;) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return {};
    if (errno != EINTR) return fail(errnoText("udp write"));
  }
}

Status UdpSocket::sendTo(std::span<const std::uint8_t> bytes, std::string_view address, int port) {
  if (fd_ < 0) return fail("udp: socket is closed");
  auto sa = ipv4Addr(address, port);
  if (!sa) return fail(sa.error());
  for (;;) {
    const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&*sa), sizeof *sa);
    if (n >= 0) return {};
    if (errno != EINTR) return fail(errnoText("udp write"));
  }
}

Result<Datagram> UdpSocket::receive(std::size_t maxBytes, int timeoutMs) {
  if (fd_ < 0) return fail("udp: socket is closed");
  pollfd p{fd_, POLLIN, 0};
  int rc;
  do {
    rc = poll(&p, 1, timeoutMs);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return fail(errnoText("udp read"));
  if (rc == 0) return fail("udp read: i/o timeout");
  Datagram d;
  d.bytes.resize(maxBytes);
  sockaddr_storage from{};
  socklen_t len = sizeof from;
  const ssize_t n = recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (n < 0) return fail(errnoText("udp read"));
  d.bytes.resize(static_cast<std::size_t>(n));
  d.from = addrText(from, &d.fromPort);
  return d;
}

std::string UdpSocket::localAddress() const {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return "";
  return addrText(sa, nullptr);
}

int UdpSocket::localPort() const {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  int port = 0;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  addrText(sa, &port);
  return port;
}

Status UdpSocket::close() {
  if (fd_ < 0) return {};
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return fail(errnoText("udp close"));
  return {};
}

std::string joinHostPort(std::string_view host, int port) {
  const bool v6 = host.find(':') != std::string_view::npos;
  return format(v6 ? "[%s]:%d" : "%s:%d", host, port);
}

std::vector<NetInterface> listInterfaces() {
  std::vector<NetInterface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    NetInterface* iface = nullptr;
    for (NetInterface& i : out) {
      if (i.name == a->ifa_name) iface = &i;
    }
    if (!iface) {
      out.push_back(NetInterface{a->ifa_name, (a->ifa_flags & IFF_UP) != 0, (a->ifa_flags & IFF_LOOPBACK) != 0, {}});
      iface = &out.back();
    }
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char buf[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
    iface->addresses.push_back(InterfaceAddress{buf, a->ifa_netmask != nullptr});
  }
  freeifaddrs(list);
  return out;
}

bool IpAddress::isV4() const {
  for (int i = 0; i < 10; ++i) {
    if (bytes[i] != 0) return false;
  }
  return bytes[10] == 0xff && bytes[11] == 0xff;
}

std::array<std::uint8_t, 4> IpAddress::v4() const { return {bytes[12], bytes[13], bytes[14], bytes[15]}; }

bool IpAddress::unspecified() const {
  if (isV4()) return v4() == std::array<std::uint8_t, 4>{0, 0, 0, 0};
  for (std::uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

std::optional<IpAddress> parseIp(std::string_view text) {
  const std::string t(text);
  IpAddress ip;
  in_addr a4{};
  // glibc's inet_pton takes only the plain dotted form and refuses a part with a leading zero.
  if (inet_pton(AF_INET, t.c_str(), &a4) == 1) {
    ip.bytes[10] = ip.bytes[11] = 0xff;
    std::memcpy(&ip.bytes[12], &a4, 4);
    return ip;
  }
  in6_addr a6{};
  if (inet_pton(AF_INET6, t.c_str(), &a6) == 1) {
    std::memcpy(ip.bytes.data(), &a6, 16);
    return ip;
  }
  return std::nullopt;
}

std::string ipv4Text(const std::array<std::uint8_t, 4>& b) { return format("%d.%d.%d.%d", b[0], b[1], b[2], b[3]); }

}  // namespace lw::net
