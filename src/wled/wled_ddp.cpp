#include "wled/wled_ddp.h"

#include <algorithm>

namespace lw {

std::vector<std::vector<std::uint8_t>> WLEDDDPPackets(std::span<const std::uint8_t> frame, int channels,
                                                      std::uint8_t seq) {
  if (channels != 3 && channels != 4) channels = 3;
  const std::size_t per = kWLEDDDPData - kWLEDDDPData % static_cast<std::size_t>(channels);
  const std::uint8_t type = channels == 4 ? 0x1B : 0x0B;
  std::vector<std::vector<std::uint8_t>> out;
  std::size_t off = 0;
  do {
    const std::size_t n = std::min(per, frame.size() - off);
    const bool last = off + n >= frame.size();
    std::vector<std::uint8_t> p(10 + n);
    p[0] = last ? 0x41 : 0x40;
    p[1] = seq & 0x0F;
    p[2] = type;
    p[3] = 1;
    const auto off32 = static_cast<std::uint32_t>(off);
    p[4] = static_cast<std::uint8_t>(off32 >> 24);
    p[5] = static_cast<std::uint8_t>(off32 >> 16);
    p[6] = static_cast<std::uint8_t>(off32 >> 8);
    p[7] = static_cast<std::uint8_t>(off32);
    p[8] = static_cast<std::uint8_t>(n >> 8);
    p[9] = static_cast<std::uint8_t>(n);
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(off), n, p.begin() + 10);
    out.push_back(std::move(p));
    off += n;
  } while (off < frame.size());
  return out;
}

Result<std::unique_ptr<WLEDDDP>> NewWLEDDDP(std::string_view host, int channels) {
  auto sock = net::UdpSocket::connectTo(host, kWLEDDDPPort);
  if (!sock) return fail(sock.error());
  auto d = std::make_unique<WLEDDDP>();
  d->Chan = channels;
  d->conn_ = std::move(*sock);
  return d;
}

Status WLEDDDP::Send(std::span<const std::uint8_t> frame) {
  std::lock_guard lk(mu_);
  seq_ = static_cast<std::uint8_t>(seq_ % 15 + 1);
  for (const auto& p : WLEDDDPPackets(frame, Chan, seq_)) {
    if (auto st = conn_.send(p); !st) return st;
  }
  return {};
}

Status WLEDDDP::Close() {
  std::lock_guard lk(mu_);
  return conn_.close();
}

}  // namespace lw
