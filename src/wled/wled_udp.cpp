#include "wled/wled_udp.h"

#include <algorithm>

namespace lw {
namespace {

constexpr std::uint8_t kTimeoutSeconds = 2;
constexpr std::size_t kDRGBMax = 490, kDRGBWMax = 367, kDNRGBMax = 489;

std::vector<std::uint8_t> packet(std::uint8_t proto, std::span<const std::uint8_t> data, int startLed) {
  std::vector<std::uint8_t> p;
  p.reserve(data.size() + 4);
  p.push_back(proto);
  p.push_back(kTimeoutSeconds);
  if (startLed >= 0) {
    p.push_back(static_cast<std::uint8_t>(startLed >> 8));
    p.push_back(static_cast<std::uint8_t>(startLed));
  }
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> WLEDUDPPackets(std::span<const std::uint8_t> frame, int channels) {
  std::vector<std::vector<std::uint8_t>> out;
  if (channels == 4) {
    const std::size_t leds = std::min(frame.size() / 4, kDRGBWMax);
    out.push_back(packet(3, frame.first(leds * 4), -1));
    return out;
  }
  const std::size_t leds = frame.size() / 3;
  if (leds <= kDRGBMax) {
    out.push_back(packet(2, frame.first(leds * 3), -1));
    return out;
  }
  for (std::size_t first = 0; first < leds; first += kDNRGBMax) {
    const std::size_t n = std::min(kDNRGBMax, leds - first);
    out.push_back(packet(4, frame.subspan(first * 3, n * 3), static_cast<int>(first)));
  }
  return out;
}

Result<std::unique_ptr<WLEDUDP>> NewWLEDUDP(std::string_view host, int port, int channels) {
  auto sock = net::UdpSocket::connectTo(host, port == 0 ? kWLEDUDPPort : port);
  if (!sock) return fail(sock.error());
  auto u = std::make_unique<WLEDUDP>();
  u->Chan = channels;
  u->conn_ = std::move(*sock);
  return u;
}

Status WLEDUDP::Send(std::span<const std::uint8_t> frame) {
  for (const auto& p : WLEDUDPPackets(frame, Chan)) {
    if (auto st = conn_.send(p); !st) return st;
  }
  return {};
}

Status WLEDUDP::Close() { return conn_.close(); }

}  // namespace lw
