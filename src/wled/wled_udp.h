// WLED's own UDP realtime protocol (DRGB, DRGBW, DNRGB) to a controller's realtime port.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/udp.h"

namespace lw {

inline constexpr int kWLEDUDPPort = 21324;

// The packets of one frame: 4 channels give one DRGBW packet (at most 367 LEDs), anything else DRGB up
// to 490 LEDs and DNRGB packets of 489 LEDs beyond.
std::vector<std::vector<std::uint8_t>> WLEDUDPPackets(std::span<const std::uint8_t> frame, int channels);

// Sends from one task at a time.
class WLEDUDP {
 public:
  int Chan = 3;
  Status Send(std::span<const std::uint8_t> frame);
  Status Close();
  std::string localAddress() const { return conn_.localAddress(); }

 private:
  friend Result<std::unique_ptr<WLEDUDP>> NewWLEDUDP(std::string_view host, int port, int channels);
  net::UdpSocket conn_;
};

// Port 0 means 21324.
Result<std::unique_ptr<WLEDUDP>> NewWLEDUDP(std::string_view host, int port, int channels);

}  // namespace lw
