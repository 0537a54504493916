// UDP sockets, the machine's network interfaces and IP address texts. Descriptors stay inside; callers see
// move-only socket objects and plain texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lw::net {

struct Datagram {
  std::vector<std::uint8_t> bytes;
  std::string from;  // the sender's address as text (IPv4 dotted decimal for IPv4 senders)
  int fromPort = 0;
};

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& o) noexcept;
  UdpSocket& operator=(UdpSocket&& o) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // A socket connected to host:port (a name or an address; IPv6 literals without brackets). Connecting
  // sends nothing.
  static Result<UdpSocket> connectTo(std::string_view host, int port);
  // A socket bound to address:port ("0.0.0.0" for any address, port 0 for a free one).
  static Result<UdpSocket> bindTo(std::string_view address, int port);

  bool isOpen() const { return fd_ >= 0; }
  // Sends one datagram on a connected socket.
  Status send(std::span<const std::uint8_t> bytes);
  // Sends one datagram to an IPv4 address and port.
  Status sendTo(std::span<const std::uint8_t> bytes, std::string_view address, int port);
  // Waits up to timeoutMs for one datagram of at most maxBytes; an error on time-out or failure.
  Result<Datagram> receive(std::size_t maxBytes, int timeoutMs);
  // The local address and port the socket got.
  std::string localAddress() const;
  int localPort() const;
  Status close();

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// "host:port", with brackets around an IPv6 literal.
std::string joinHostPort(std::string_view host, int port);

// One IPv4 address of an interface.
struct InterfaceAddress {
  std::string address;  // dotted decimal
  bool hasMask = false;
};
struct NetInterface {
  std::string name;
  bool up = false;
  bool loopback = false;
  std::vector<InterfaceAddress> addresses;
};
// The machine's interfaces with their IPv4 addresses; empty when they cannot be listed.
std::vector<NetInterface> listInterfaces();

// An IP address read from its standard text (IPv4 dotted decimal without leading zeros, or IPv6), held
// as 16 bytes with IPv4 in its IPv4-mapped form, so an IPv4 address equals its mapped IPv6 form.
struct IpAddress {
  std::array<std::uint8_t, 16> bytes{};
  bool isV4() const;                       // IPv4, or IPv4-mapped IPv6
  std::array<std::uint8_t, 4> v4() const;  // the IPv4 bytes (isV4 only)
  bool unspecified() const;                // 0.0.0.0 or ::
  bool operator==(const IpAddress&) const = default;
};
std::optional<IpAddress> parseIp(std::string_view text);
std::string ipv4Text(const std::array<std::uint8_t, 4>& b);

}  // namespace lw::net
