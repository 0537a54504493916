// Our Gray-code decode against OpenCV's, run by Debian's python3-opencv on the very same captured pictures;
// both are held against the simulator's truth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "calibration/vc/vc_hdr.h"
#include "calibration/vc/vc_sim_named.h"
#include "calibration/vc/vc_sim_rig.h"
#include "testing/temp_dir.h"
#include "testing/vc_stage_run.h"

namespace lw {
namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

void writeGrey(const std::string& path, const vcImage& im) {
  std::vector<std::uint8_t> b(uz(im.W * im.H));
  for (std::int64_t i = 0; i < im.W * im.H; ++i) {
    b[uz(i)] = static_cast<std::uint8_t>(std::clamp(std::lround(vcY(im, i) * 255.0f), 0L, 255L));
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(VcDecodeOracle, GrayDecodeAgreesWithOpenCV) {
  if (std::system("/usr/bin/python3 -c 'import cv2; cv2.structured_light' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-opencv is not installed (make deps installs it)";
  }
  vcSimConfig cfg = vcNamedRigConfig(vcNamedRig::DefaultRoom, false);
  cfg.CamW = 320;
  cfg.CamH = 180;
  cfg.ProjW = 480;
  cfg.ProjH = 270;
  vcSimRig rig(cfg);
  vcCoachResult coach;
  ASSERT_TRUE(vcRunCameraCoach(rig, testing::quickCoachOpts(), coach));
  vcCaptureStats st;
  vcCapEngine eng(rig, coach, st, {});
  const vcProjSize ps = rig.ProjSize();
  const auto list = vcCapturePatternsGamma(vcPatternSetStandard, ps.W, ps.H, 0);
  auto black = eng.capture(list[0]);
  auto white = eng.capture(list[1]);
  ASSERT_TRUE(black && white);
  ASSERT_TRUE(eng.addRef(black->Img, white->Img));
  vcDecoder dec = vcNewDecoder(black->Img.W, black->Img.H, ps.W, ps.H, eng.n, coach.Noise);
  ASSERT_TRUE(dec.Add(list[0], black->Img));
  ASSERT_TRUE(dec.Add(list[1], white->Img));

  const testing::TempDir dir;
  const std::string d = dir.path().string();
  int k = 0;
  for (const vcPattern& p : list) {
    if (p.Kind != vcPatGray) continue;
    auto shot = eng.capture(p);
    ASSERT_TRUE(shot);
    ASSERT_TRUE(dec.Add(p, shot->Img));
    char name[32];
    std::snprintf(name, sizeof name, "/pic_%03d.u8", k++);
    writeGrey(d + name, shot->Img);
  }
  for (const vcShot* s : {&*white, &*black}) {
    char name[32];
    std::snprintf(name, sizeof name, "/pic_%03d.u8", k++);
    writeGrey(d + name, s->Img);
  }
  const std::int64_t W = black->Img.W, H = black->Img.H, step = 1;
  std::ofstream(d + "/meta.txt") << W << " " << H << " " << ps.W << " " << ps.H << " " << step;
  const std::string cmd =
      "/usr/bin/python3 " + std::string(LW_SOURCE_DIR) + "/src/calibration/vc/testdata/gray_oracle.py " + d;
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  auto ours = dec.Finish({false, false});
  ASSERT_TRUE(ours);
  const std::string raw = testing::readFile(dir / "decoded.i32");
  std::vector<std::int32_t> rec(raw.size() / 4);
  std::memcpy(rec.data(), raw.data(), rec.size() * 4);
  ASSERT_GT(rec.size(), 4000u);  // 4 values per decoded pixel

  const vcSimTruth& t = rig.Truth();
  double sOurs = 0, sCv = 0;
  std::int64_t n = 0, same = 0;
  for (std::size_t j = 0; j + 3 < rec.size(); j += 4) {
    const std::int64_t i = rec[j + 1] * W + rec[j];
    if (!t.Lit[uz(i)] || !(ours->Flags[uz(i)] & vcFlagValid)) continue;
    ++n;
    const double tu = t.U[uz(i)], tv = t.V[uz(i)];
    sCv += std::pow(rec[j + 2] - tu, 2) + std::pow(rec[j + 3] - tv, 2);
    sOurs += std::pow(ours->U[uz(i)] - tu, 2) + std::pow(ours->V[uz(i)] - tv, 2);
    if (ours->U[uz(i)] == static_cast<float>(rec[j + 2]) && ours->V[uz(i)] == static_cast<float>(rec[j + 3])) ++same;
  }
  ASSERT_GT(n, 500);
  const double rmsOurs = std::sqrt(sOurs / static_cast<double>(n)), rmsCv = std::sqrt(sCv / static_cast<double>(n));
  std::printf("Gray-code decode against truth over %lld pixels: ours %.4f px RMS, OpenCV %.4f px RMS; same position "
              "at %.2f %% of them\n",
              static_cast<long long>(n), rmsOurs, rmsCv, 100.0 * static_cast<double>(same) / static_cast<double>(n));
  RecordProperty("rms_ours_px", std::to_string(rmsOurs));
  RecordProperty("rms_opencv_px", std::to_string(rmsCv));
  EXPECT_GT(static_cast<double>(same), 0.9 * static_cast<double>(n));
  EXPECT_LE(rmsOurs, rmsCv + 0.05);
}

}  // namespace
}  // namespace lw
