// A 128-band spectrum of a stream of 16-bit samples: a 4,096-sample ring, a Hann window and a 4,096-point
// FFT every 1,024 samples, bands on a logarithmic scale from 20 Hz to 16 kHz. One per capture session,
// used by one task; nothing is allocated after construction.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>

namespace lw {

class Spectrum {
 public:
  static constexpr int kSize = 4096, kHop = 1024, kBands = 128;

  // A rate below 4,000 Hz is taken as 8,000.
  explicit Spectrum(int rate);

  // Appends the samples; true when at least one frame was computed during this call, and `bands()` then
  // holds the last one. The levels stay valid until the next frame.
  bool push(std::span<const std::int16_t> samples);
  // Frames the last push computed.
  int lastPushFrames() const { return lastPush_; }
  const std::array<float, kBands>& bands() const { return bands_; }
  int rate() const { return rate_; }
  std::int64_t frames() const { return frames_; }
  int binLo(int band) const { return binLo_[static_cast<std::size_t>(band)]; }
  int binHi(int band) const { return binHi_[static_cast<std::size_t>(band)]; }

  // The geometric centre of band i in Hz: 20 × 800^((i + 0.5) / 128).
  static double bandFreq(int i);

 private:
  void frame();

  int rate_;
  std::array<float, kSize> ring_{};
  std::int64_t fill_ = 0;
  std::array<float, kSize> hann_{};
  std::array<double, kSize> re_{}, im_{};
  std::array<std::complex<double>, kSize / 2> tw_{};
  std::array<std::uint16_t, kSize> rev_{};
  std::array<int, kBands> binLo_{}, binHi_{};
  std::array<float, kBands> bands_{};
  std::int64_t frames_ = 0;
  int lastPush_ = 0;
};

using spectrum = Spectrum;

}  // namespace lw
