// DDP to a controller's port 4048: frames cut into packets of whole LEDs, pushed on the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/udp.h"

namespace lw {

inline constexpr int kWLEDDDPPort = 4048;
inline constexpr std::size_t kWLEDDDPData = 1440;  // data bytes per packet

// The packets of one frame (3 or 4 bytes per LED; other channel counts are sent as 3).
std::vector<std::vector<std::uint8_t>> WLEDDDPPackets(std::span<const std::uint8_t> frame, int channels,
                                                      std::uint8_t seq);

class WLEDDDP {
 public:
  int Chan = 3;
  // Sends the frame as one run of packets; frames never interleave and each advances the sequence once.
  Status Send(std::span<const std::uint8_t> frame);
  Status Close();
  std::string localAddress() const { return conn_.localAddress(); }

 private:
  friend Result<std::unique_ptr<WLEDDDP>> NewWLEDDDP(std::string_view host, int channels);
  std::mutex mu_;  // held for one whole Send
  // The following fields are protected by mu_.
  net::UdpSocket conn_;
  std::uint8_t seq_ = 0;
};

Result<std::unique_ptr<WLEDDDP>> NewWLEDDDP(std::string_view host, int channels);

}  // namespace lw
