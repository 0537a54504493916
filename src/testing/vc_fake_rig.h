// A scripted rig for the measuring stages' unit tests: flat camera pictures whose value a test function
// computes from the level last shown (after a latency in frames), the exposure in force and the frame
// number; controls that store what they are given, optionally clamped, refused or kept automatic.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "calibration/vc/vc_rig.h"

namespace lw::testing {

class FakeCamRig : public vcRig {
 public:
  FakeCamRig() {
    for (int c = 0; c < vcCtlCount; ++c) caps.Ctl[static_cast<std::size_t>(c)] = {true, 0, 255, 1, 128, 128, false, true, true};
    caps.Ctl[vcCtlExposure] = {true, -1300, -100, 1, -500, -500, true, true, true};
  }

  struct View {
    double level = 0;     // the projector level (0..255) the camera sees now (of the frame's first pixel)
    bool flat = true;     // the frame seen is one flat level
    double exposure = 0;  // log2 seconds in force
    std::int64_t frame = 0;
    std::int64_t x = 0, y = 0;
  };

  vcCamCaps caps;
  vcProjSize proj{8, 6};
  std::int64_t W = 16, H = 12;
  std::int64_t latency = 0;
  double fps = 30;
  bool ignoreExposure = false;
  // The code value of a pixel; by default the level seen, scaled by the exposure relative to -5.
  std::function<float(const View&)> pixel = [](const View& v) {
    return static_cast<float>(std::clamp(v.level * std::exp2(v.exposure + 5), 0.0, 255.0));
  };
  // Control read-backs that differ from what was asked for, and controls that stay automatic.
  std::map<int, std::int64_t> readBack;
  std::map<int, bool> staysAuto;
  std::map<int, Error> setError;

  std::vector<vcCapReq> requests;
  std::vector<std::uint8_t> shown;  // first pixel level of every frame shown
  std::vector<vcFrame> shownFrames;
  std::int64_t setCalls = 0;
  std::int64_t frame = 0;

  vcCamCaps Cam() override { return caps; }
  std::chrono::nanoseconds Latency() override { return std::chrono::nanoseconds(0); }
  vcProjSize ProjSize() override { return proj; }

  Status SetControl(vcCtl c, std::int64_t value, bool manual) override {
    ++setCalls;
    auto it = setError.find(c);
    if (it != setError.end()) return fail(it->second);
    vcCtlInfo& ci = caps.Ctl[static_cast<std::size_t>(c)];
    if (!ci.Offered) return fail(vcErrNotOffered);
    ci.Auto = !manual || staysAuto[c];
    if (manual) ci.Value = readBack.contains(c) ? readBack[c] : value;
    return {};
  }

  Status Show(const vcFrame& f) override {
    shown.push_back(f.Pix.empty() ? 0 : f.Pix[0]);
    shownFrames.push_back(f);
    const bool flat = std::all_of(f.Pix.begin(), f.Pix.end(), [&](std::uint8_t b) { return b == f.Pix[0]; });
    changes_.push_back({frame + latency, f.Pix.empty() ? 0 : f.Pix[0], flat});
    return {};
  }

  Result<std::vector<vcImage>> Capture(const vcCapReq& req) override {
    requests.push_back(req);
    if (req.SetExposure) (void)SetControl(vcCtlExposure, vcExposureCtl(req.ExposureLog2), true);
    std::vector<vcImage> out;
    const std::int64_t n = std::max<std::int64_t>(req.N, 1);
    for (std::int64_t i = 0; i < req.Discard + n; ++i) {
      if (i >= req.Discard) out.push_back(picture());
      ++frame;
    }
    return out;
  }

  double exposureNow() const {
    const vcCtlInfo& e = caps.Ctl[vcCtlExposure];
    return (!e.Auto && !ignoreExposure) ? vcExposureLog2(e.Value) : -5;
  }

 private:
  vcImage picture() const {
    View v{0, true, exposureNow(), frame, 0, 0};
    for (const Change& c : changes_) {
      if (c.at <= frame) {
        v.level = c.level;
        v.flat = c.flat;
      }
    }
    vcImage im = vcNewImage(W, H);
    for (std::int64_t y = 0; y < H; ++y) {
      for (std::int64_t x = 0; x < W; ++x) {
        v.x = x;
        v.y = y;
        const float p = pixel(v);
        for (int c = 0; c < 3; ++c) im.Pix[static_cast<std::size_t>(3 * (y * W + x) + c)] = p;
      }
    }
    im.ExposureLog2 = caps.Ctl[vcCtlExposure].Offered ? v.exposure : std::nan("");
    im.Gain = 1;
    im.Seq = frame;
    im.Stamp = std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<double>(frame) / fps * 1e9));
    return im;
  }
  struct Change {
    std::int64_t at;
    double level;
    bool flat;
  };
  std::vector<Change> changes_;
};

}  // namespace lw::testing
