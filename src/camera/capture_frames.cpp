#include "camera/capture_frames.h"

#include <atomic>

namespace lw {

namespace {

constexpr int kMaxSide = 8192;
constexpr std::int64_t kMaxPixels = 16'777'216;

std::atomic<std::int64_t> patChangedNanos{0};

}  // namespace

captureDeviceFrames::captureDeviceFrames(std::string device, std::string session, std::uint64_t generation)
    : device_(std::move(device)), session_(std::move(session)), generation_(generation) {}

std::shared_ptr<captureDeviceFrames> newCaptureDeviceFrames(std::string device, std::string session,
                                                            std::uint64_t generation) {
  return std::make_shared<captureDeviceFrames>(std::move(device), std::move(session), generation);
}

Status captureDeviceFrames::publish(std::uint64_t generation, int width, int height,
                                    std::span<const std::uint8_t> gray, std::int64_t sourceTime,
                                    std::span<const std::uint8_t> bgr, CamTime received) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      std::int64_t(width) * height > kMaxPixels) {
    return fail("invalid capture frame");
  }
  const std::size_t px = std::size_t(width) * std::size_t(height);
  if (bgr.size() != 3 * px || gray.size() != px || received == CamTime{}) return fail("invalid capture frame");

  std::lock_guard lk(mu_);
  if (closed_ || generation != generation_ || device_.empty() || session_.empty()) {
    return fail("retired or unidentified capture session");
  }
  if (hasFrame_ && !(received > frame_.Received)) return fail("nonmonotonic host receipt");
  ++sequence_;
  frame_.DeviceID = device_;
  frame_.SessionID = session_;
  frame_.Generation = generation_;
  frame_.Sequence = sequence_;
  frame_.Width = width;
  frame_.Height = height;
  frame_.Gray.assign(gray.begin(), gray.end());
  frame_.BGR.assign(bgr.begin(), bgr.end());
  frame_.SourceTimestamp = sourceTime;
  frame_.Received = received;
  frame_.Optics = optics_;
  hasFrame_ = true;
  return {};
}

bool captureDeviceFrames::snapshot(captureDeviceFrame& out) const {
  std::lock_guard lk(mu_);
  if (closed_ || !hasFrame_) {
    out = captureDeviceFrame{};
    return false;
  }
  out = frame_;  // vectors copy: the snapshot never aliases the store
  return true;
}

void captureDeviceFrames::retire() {
  std::lock_guard lk(mu_);
  closed_ = true;
  hasFrame_ = false;
  frame_ = captureDeviceFrame{};
}

void captureDeviceFrames::setDevice(std::string device) {
  std::lock_guard lk(mu_);
  device_ = std::move(device);
}

std::string captureDeviceFrames::device() const {
  std::lock_guard lk(mu_);
  return device_;
}

std::string captureDeviceFrames::session() const {
  std::lock_guard lk(mu_);
  return session_;
}

void captureDeviceFrames::setOptics(dualOpticsReport r) {
  std::lock_guard lk(mu_);
  optics_ = std::move(r);
}

bool captureDeviceFrames::closed() const {
  std::lock_guard lk(mu_);
  return closed_;
}

namespace {

bool freshFor(const captureDeviceFrame& f, std::uint64_t after, const capturePatternEpoch& epoch, CamTime now,
              std::chrono::nanoseconds maxAge) {
  return f.Sequence > after && f.Received > epoch.SettledAt && f.Received <= now && now - f.Received <= maxAge;
}

}  // namespace

Result<captureStaticPair> capturePairForPattern(const captureDeviceFrames* left, const captureDeviceFrames* right,
                                                const capturePatternEpoch& epoch, std::uint64_t generation,
                                                std::uint64_t afterLeft, std::uint64_t afterRight, CamTime now,
                                                std::chrono::nanoseconds maxAge) {
  if (epoch.RigGeneration != generation || !left || !right || left == right || epoch.ID.empty() ||
      epoch.SettledAt == CamTime{} || now < epoch.SettledAt || maxAge <= std::chrono::nanoseconds::zero()) {
    return fail("invalid pattern epoch");
  }
  captureStaticPair p;
  if (!left->snapshot(p.Left)) return fail("left frame unavailable");
  if (!right->snapshot(p.Right)) return fail("right frame unavailable");
  if (p.Left.DeviceID == p.Right.DeviceID || p.Left.SessionID == p.Right.SessionID ||
      p.Left.Generation != generation || p.Right.Generation != generation) {
    return fail("pair identity/generation mismatch");
  }
  if (!freshFor(p.Left, afterLeft, epoch, now, maxAge) || !freshFor(p.Right, afterRight, epoch, now, maxAge)) {
    return fail("stale or pre-pattern frame");
  }
  p.Pattern = epoch;
  return p;
}

void patMark() { patMarkAt(std::chrono::steady_clock::now()); }

void patMarkAt(CamTime t) {
  patChangedNanos.store(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count(),
                        std::memory_order_release);
}

CamTime patChangedAt() {
  std::int64_t n = patChangedNanos.load(std::memory_order_acquire);
  if (n == 0) return CamTime{};
  return CamTime(std::chrono::duration_cast<CamTime::duration>(std::chrono::nanoseconds(n)));
}

}  // namespace lw
