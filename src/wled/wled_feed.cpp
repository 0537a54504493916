#include "wled/wled_feed.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

namespace lw {

static_assert(std::endian::native == std::endian::little, "the feed reads pixels as little-endian words");

using namespace std::chrono_literals;

bool WLEDFeed::OfferBGRA(std::span<const std::uint8_t> pix, int w, int h, Clock::Duration interval, bool running,
                         std::string_view sceneID) {
  return offer(pix, w, h, interval, running, sceneID, 2);
}

bool WLEDFeed::Offer(std::span<const std::uint8_t> pix, int w, int h, Clock::Duration interval, bool running,
                     std::string_view sceneID) {
  return offer(pix, w, h, interval, running, sceneID, 0);
}

bool WLEDFeed::offer(std::span<const std::uint8_t> pix, int w, int h, Clock::Duration interval, bool running,
                     std::string_view sceneID, int redByte) {
  const Clock::TimePoint now = clock_.now();
  {
    std::lock_guard g(mu_);
    const Clock::Duration gap = MinGap != Clock::Duration::zero() ? MinGap : Clock::Duration(25ms);
    if (last_ && now - *last_ < gap) {
      ++dropped_;
      return false;
    }
    last_ = now;
  }
  if (w <= 0 || h <= 0 || pix.size() / 4 / static_cast<std::size_t>(w) < static_cast<std::size_t>(h)) return false;
  const int maxW = MaxW != 0 ? MaxW : 64;
  if (maxW <= 0) return false;
  // The smallest step with w / step <= maxW.
  const int step = w / (maxW + 1) + 1;
  const int W = w / step;
  const int H = std::max(1, h / step);

  auto buf = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(W) * H * 4);
  std::uint8_t* out = buf->data();
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  for (int j = 0; j < H; ++j) {
    const int y0 = static_cast<int>(static_cast<std::int64_t>(h) * j / H);
    const int y1 = static_cast<int>(static_cast<std::int64_t>(h) * (j + 1) / H);
    for (int k = 0; k < W; ++k) {
      const int x0 = static_cast<int>(static_cast<std::int64_t>(w) * k / W);
      const int x1 = static_cast<int>(static_cast<std::int64_t>(w) * (k + 1) / W);
      // Sums of source bytes 0, 1 and 2.
      std::uint64_t s0 = 0, s1 = 0, s2 = 0;
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* p = pix.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0) * 4;
        for (int x = x0; x < x1;) {
          // Bytes 0 and 2 (and 1 and 3) are summed side by side in 16-bit lanes: 256 pixels per lane
          // cannot overflow it.
          // Two pixels per 64-bit word.
          const int end = std::min(x1, x + 512);
          std::uint64_t even = 0, odd = 0;
          for (; x + 1 < end; x += 2, p += 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            even += v & 0x00FF00FF00FF00FFull;
            odd += (v >> 8) & 0x00FF00FF00FF00FFull;
          }
          if (x < end) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            even += v & 0x00FF00FFu;
            odd += (v >> 8) & 0x00FF00FFu;
            ++x;
            p += 4;
          }
          s0 += (even & 0xFFFFu) + ((even >> 32) & 0xFFFFu);
          s2 += ((even >> 16) & 0xFFFFu) + (even >> 48);
          s1 += (odd & 0xFFFFu) + ((odd >> 32) & 0xFFFFu);
        }
      }
      const std::uint64_t n = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
      const std::uint64_t r = redByte == 0 ? s0 : s2, b = redByte == 0 ? s2 : s0;
      *out++ = static_cast<std::uint8_t>(r / n);
      *out++ = static_cast<std::uint8_t>(s1 / n);
      *out++ = static_cast<std::uint8_t>(b / n);
      *out++ = 255;
    }
  }

  std::lock_guard g(mu_);
  if (sceneID != scene_) {
    scene_ = std::string(sceneID);
    sceneAt_ = now;
  }
  cur_.W = W;
  cur_.H = H;
  cur_.Pix = std::move(buf);
  cur_.Delta = interval;
  cur_.Running = running;
  cur_.SceneID = std::string(sceneID);
  cur_.at = now;
  has_ = true;
  return true;
}

std::pair<WLEDFrame, bool> WLEDFeed::Sample() const {
  const Clock::TimePoint now = clock_.now();
  std::lock_guard g(mu_);
  const Clock::Duration maxAge = MaxAge != Clock::Duration::zero() ? MaxAge : Clock::Duration(1s);
  if (!has_ || !cur_.Running || now - cur_.at > maxAge) return {WLEDFrame{}, false};
  return {WLEDFrame{cur_.W, cur_.H, cur_.Pix}, true};
}

bool WLEDFeed::Running() const { return Sample().second; }

std::pair<std::string, Clock::TimePoint> WLEDFeed::Scene() const {
  std::lock_guard g(mu_);
  return {scene_, sceneAt_};
}

int WLEDFeed::Dropped() const {
  std::lock_guard g(mu_);
  return dropped_;
}

}  // namespace lw
