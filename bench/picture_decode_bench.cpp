// Picture decoding of a 12-megapixel 4:2:0 photo (4000 x 3000 JPEG) and a 4K RGBA PNG (3840 x 2160), made
// once at start from a smooth pattern with a little noise: through the renderer's premultiplied reader and the
// straight-alpha codec that the outline history, the vision diagnostic and the log bundle use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "media/picture_codec.h"
#include "media/picture_decode.h"

namespace {

lw::StraightPicture pattern(int w, int h, bool withAlpha) {
  lw::StraightPicture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* o = p.px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      const int n = static_cast<int>(rng() % 9) - 4;
      o[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * u) + n, 0, 255));
      o[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(127 + 120 * std::sin(9 * u + 5 * v)) + n, 0, 255));
      o[2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * v) + n, 0, 255));
      o[3] = withAlpha ? static_cast<std::uint8_t>(64 + (x + y) % 192) : 255;
    }
  }
  return p;
}

const std::string& jpeg12mp() {
  static const std::string bytes = *lw::encodeJPEG(pattern(4000, 3000, false), 90);
  return bytes;
}

const std::string& png4k() {
  static const std::string bytes = *lw::encodePNG(pattern(3840, 2160, true));
  return bytes;
}

std::span<const std::uint8_t> asBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void premultiplied(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto pic = lw::decodePicture(asBytes(bytes));
    if (!pic) state.SkipWithError(pic.error().message().c_str());
    benchmark::DoNotOptimize(pic);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void straight(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto pic = lw::decodePicture(std::string_view(bytes), lw::kDefaultPictureMaxPixels);
    if (!pic) state.SkipWithError(pic.error().message().c_str());
    benchmark::DoNotOptimize(pic);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Jpeg12MP420Premultiplied(benchmark::State& state) { premultiplied(state, jpeg12mp()); }
void BM_Jpeg12MP420Straight(benchmark::State& state) { straight(state, jpeg12mp()); }
void BM_Png4KPremultiplied(benchmark::State& state) { premultiplied(state, png4k()); }
void BM_Png4KStraight(benchmark::State& state) { straight(state, png4k()); }
BENCHMARK(BM_Jpeg12MP420Premultiplied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg12MP420Straight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png4KPremultiplied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png4KStraight)->Unit(benchmark::kMillisecond);

}  // namespace
