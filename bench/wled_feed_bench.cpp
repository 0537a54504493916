// The lights' show feed on the render task: an accepted offer of a 1920 x 1080 frame (one pass over the
// frame into a 64 x 36 picture; target at most 1.5 ms, nothing allocated beyond the output) and an offer
// the 25 ms throttle refuses (one clock read and one lock).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "base/clock.h"
#include "wled/wled_feed.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> frame1080() {
  std::vector<std::uint8_t> pix(1920u * 1080u * 4u);
  for (std::size_t i = 0; i < pix.size(); ++i) pix[i] = static_cast<std::uint8_t>(i * 7 / 5);
  return pix;
}

void BM_WLEDFeedOfferAccepted(benchmark::State& state) {
  const auto pix = frame1080();
  lw::FakeClock clock;
  lw::WLEDFeed feed(clock);
  for (auto _ : state) {
    clock.advance(25ms);
    benchmark::DoNotOptimize(feed.OfferBGRA(pix, 1920, 1080, 33'333'333ns, true, "scene"));
  }
}
BENCHMARK(BM_WLEDFeedOfferAccepted)->Unit(benchmark::kMillisecond);

void BM_WLEDFeedOfferRefused(benchmark::State& state) {
  const auto pix = frame1080();
  lw::WLEDFeed feed;
  feed.OfferBGRA(pix, 1920, 1080, 33'333'333ns, true, "scene");
  for (auto _ : state) benchmark::DoNotOptimize(feed.OfferBGRA(pix, 1920, 1080, 33'333'333ns, true, "scene"));
}
BENCHMARK(BM_WLEDFeedOfferRefused)->Unit(benchmark::kNanosecond);

}  // namespace
