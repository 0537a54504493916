#include "audio/showaudio/spectrum.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "base/math_constants.h"

namespace lw {

double Spectrum::bandFreq(int i) { return 20 * std::pow(800.0, (i + 0.5) / 128); }

Spectrum::Spectrum(int rate) : rate_(rate < 4000 ? 8000 : rate) {
  for (int i = 0; i < kSize; ++i) {
    hann_[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * (1 - std::cos(2 * kPi * i / 4095)));
    int r = 0;
    for (int b = 0; b < 12; ++b) r |= ((i >> b) & 1) << (11 - b);
    rev_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(r);
  }
  for (int k = 0; k < kSize / 2; ++k) {
    const double a = -2 * kPi * k / kSize;
    tw_[static_cast<std::size_t>(k)] = {std::cos(a), std::sin(a)};
  }
  const double w = static_cast<double>(rate_) / kSize;
  for (int i = 0; i < kBands; ++i) {
    std::int64_t lo = truncToI64(20 * std::pow(800.0, i / 128.0) / w);
    std::int64_t hi = truncToI64(20 * std::pow(800.0, (i + 1) / 128.0) / w);
    if (hi <= lo) hi = lo + 1;
    hi = std::min<std::int64_t>(hi, kSize / 2);
    lo = std::min<std::int64_t>(lo, kSize / 2 - 1);
    binLo_[static_cast<std::size_t>(i)] = static_cast<int>(lo);
    binHi_[static_cast<std::size_t>(i)] = static_cast<int>(hi);
  }
}

bool Spectrum::push(std::span<const std::int16_t> samples) {
  bool any = false;
  lastPush_ = 0;
  for (std::int16_t s : samples) {
    ring_[static_cast<std::size_t>(fill_ % kSize)] = static_cast<float>(s) / 32768.0f;
    ++fill_;
    if (fill_ >= kSize && fill_ % kHop == 0) {
      frame();
      any = true;
      ++lastPush_;
    }
  }
  return any;
}

void Spectrum::frame() {
  for (std::size_t i = 0; i < kSize; ++i) {
    const std::size_t j = rev_[i];
    const auto slot = static_cast<std::size_t>((fill_ - kSize + static_cast<std::int64_t>(j)) % kSize);
    re_[i] = static_cast<double>(ring_[slot] * hann_[j]);
    im_[i] = 0;
  }
  for (std::size_t m = 2; m <= kSize; m *= 2) {
    const std::size_t half = m / 2, step = kSize / m;
    for (std::size_t g = 0; g < kSize; g += m) {
      for (std::size_t k = 0; k < half; ++k) {
        const std::complex<double> w = tw_[k * step];
        const std::size_t a = g + k, b = a + half;
        const double tr = re_[b] * w.real() - im_[b] * w.imag();
        const double ti = re_[b] * w.imag() + im_[b] * w.real();
        re_[b] = re_[a] - tr;
        im_[b] = im_[a] - ti;
        re_[a] += tr;
        im_[a] += ti;
      }
    }
  }
  for (std::size_t i = 0; i < kBands; ++i) {
    double sum = 0;
    for (int k = binLo_[i]; k < binHi_[i]; ++k) {
      const auto u = static_cast<std::size_t>(k);
      sum += std::sqrt(re_[u] * re_[u] + im_[u] * im_[u]);
    }
    bands_[i] = static_cast<float>(sum / 2048 / (binHi_[i] - binLo_[i]) * 2);
  }
  ++frames_;
}

}  // namespace lw
