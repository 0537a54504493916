// The decoding stage at 1280 x 720 camera and 1920 x 1080 projector: adding a complementary pattern pair to
// the decoder, finishing the decode, building the lookup tables, linearising a picture, averaging a stack of
// four, and the whole decode of the geometry pattern set from recorded pictures. Each reports the process's
// peak resident memory so far.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "calibration/vc/vc_decode.h"
#include "calibration/vc/vc_hdr.h"
#include "calibration/vc/vc_lut.h"
#include "calibration/vc/vc_sim_rig.h"

namespace {

using namespace lw;

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

double peakMB() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      in >> kb;
      return kb / 1024;
    }
  }
  return 0;
}

// The geometry patterns of the default room at full size, recorded once as noise-free camera code values
// (kept as bytes; turned into pictures as they are added).
struct Recorded {
  std::int64_t W = 0, H = 0, PW = 0, PH = 0;
  std::vector<vcPattern> list;
  std::vector<std::vector<std::uint8_t>> pics;
  vcNoiseModel noise;

  Recorded() {
    vcSimRig rig(vcDefaultSimConfig());
    const vcSimConfig c = rig.Config();
    W = c.CamW;
    H = c.CamH;
    PW = c.ProjW;
    PH = c.ProjH;
    list = vcCapturePatternsGamma(vcPatternSetStandard, PW, PH, c.ProjGamma);
    noise.B = {1e-6, 1e-6, 1e-6, 1.0};
    for (const vcPattern& p : list) {
      auto lin = rig.RenderLinear(vcRenderPattern(p, PW, PH), true, true);
      std::vector<std::uint8_t> b(lin->Pix.size());
      for (std::size_t k = 0; k < b.size(); ++k) b[k] = vcQ8(std::sqrt(lin->Pix[k] * 0.6));
      pics.push_back(std::move(b));
    }
  }
  vcImage picture(std::size_t i) const {
    vcImage im = vcNewImage(W, H);
    for (std::size_t k = 0; k < im.Pix.size(); ++k) im.Pix[k] = pics[i][k];
    return im;
  }
  vcDecoder decoder() const { return vcNewDecoder(W, H, PW, PH, 2, noise); }
  void addAll(vcDecoder& d) const {
    for (std::size_t i = 0; i < list.size(); ++i) (void)d.Add(list[i], picture(i));
  }
};

const Recorded& recorded() {
  static const Recorded r;
  return r;
}

const vcDecoder& fullDecoder() {
  static const vcDecoder d = [] {
    vcDecoder x = recorded().decoder();
    recorded().addAll(x);
    return x;
  }();
  return d;
}

void BM_VcDecoderAddPair(benchmark::State& st) {
  const Recorded& r = recorded();
  vcDecoder d = r.decoder();
  (void)d.Add(r.list[0], r.picture(0));
  (void)d.Add(r.list[1], r.picture(1));
  const vcImage a = r.picture(2), b = r.picture(3);  // Gray bit 0 of the columns and its inverse
  for (auto _ : st) {
    st.PauseTiming();
    d.donePairs.clear();
    d.gray[0][0].reset();
    st.ResumeTiming();
    benchmark::DoNotOptimize(d.Add(r.list[2], a));
    benchmark::DoNotOptimize(d.Add(r.list[3], b));
  }
  st.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_VcDecoderAddPair)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VcDecoderFinish(benchmark::State& st) {
  const vcDecoder& d = fullDecoder();
  for (auto _ : st) benchmark::DoNotOptimize(d.Finish({true, true}));
  st.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_VcDecoderFinish)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VcBuildLUTs(benchmark::State& st) {
  const vcDecodeResult res = *fullDecoder().Finish({true, true});
  for (auto _ : st) benchmark::DoNotOptimize(vcBuildLUTs(res, recorded().PW, recorded().PH, 0, 0, 0));
  st.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_VcBuildLUTs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VcLinearizeInto(benchmark::State& st) {
  const vcCRF crf = vcCRFAssumeSRGB();
  const vcImage src = recorded().picture(1);
  vcImage dst;
  for (auto _ : st) benchmark::DoNotOptimize(crf.LinearizeInto(dst, src));
  st.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_VcLinearizeInto)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rig that only answers the projector size; linStack never calls it.
class SizeOnlyRig final : public vcRig {
 public:
  vcCamCaps Cam() override { return {}; }
  Result<std::vector<vcImage>> Capture(const vcCapReq&) override { return std::vector<vcImage>{}; }
  std::chrono::nanoseconds Latency() override { return {}; }
  vcProjSize ProjSize() override { return {recorded().PW, recorded().PH}; }
  Status SetControl(vcCtl, std::int64_t, bool) override { return {}; }
  Status Show(const vcFrame&) override { return {}; }
};

void BM_VcLinStack4(benchmark::State& st) {
  SizeOnlyRig rig;
  vcCoachResult coach;
  coach.ExpLong = -5;
  coach.ExpShort = -7;
  coach.CRF = vcCRFAssumeSRGB();
  coach.Noise.B = {1e-4, 1e-4, 1e-4, 1e-4};
  vcCaptureStats stats;
  vcCapEngine eng(rig, coach, stats, {});
  std::vector<vcImage> frames;
  for (int i = 0; i < 4; ++i) {
    frames.push_back(recorded().picture(uz(i % 2)));
    frames.back().ExposureLog2 = -5;
    frames.back().Gain = 1;
  }
  for (auto _ : st) benchmark::DoNotOptimize(eng.linStack(frames));
  st.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_VcLinStack4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VcWholeDecode(benchmark::State& st) {
  const Recorded& r = recorded();
  for (auto _ : st) {
    vcDecoder d = r.decoder();
    r.addAll(d);
    auto res = d.Finish({true, true});
    benchmark::DoNotOptimize(vcBuildLUTs(*res, r.PW, r.PH, 0, 0, 0));
  }
  st.counters["pictures"] = static_cast<double>(r.list.size());
  st.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_VcWholeDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
