// The patterns each subsystem keeps beside its code, compiled once and matched as their users expect.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "ai/ai_patterns.h"
#include "base/shared_patterns.h"
#include "camera/camera_patterns.h"
#include "components/component_patterns.h"
#include "effects/catalog/pack_patterns.h"
#include "localmodels/model_patterns.h"
#include "project/size_patterns.h"
#include "wled/wled_patterns.h"

namespace lw {
namespace {

TEST(OwnerPatterns, AcceptAndRefuse) {
  struct Case {
    const RE2& re;
    std::string text;
    bool match;
  };
  const Case cases[] = {
      {componentPatterns().componentName, std::string(80, 'a'), true},
      {componentPatterns().componentName, std::string(81, 'a'), false},
      {componentPatterns().componentName, ".hidden", false},
      {componentPatterns().componentName, "-x", false},
      {componentPatterns().componentName, "ffmpeg-7.1_x", true},
      {componentPatterns().ffmpegReleaseTag, "9.0.123456", true},
      {componentPatterns().ffmpegReleaseTag, "9.0.1234567", false},
      {componentPatterns().ffmpegReleaseTag, "9.0.", false},
      {packPatterns().packDisplayName, std::string(60, 'b'), true},
      {packPatterns().packDisplayName, std::string(61, 'b'), false},
      {packPatterns().packDisplayName, "My pack 2", true},
      {packPatterns().packDisplayName, " leading", false},
      {packPatterns().packID, "halloween-2", true},
      {packPatterns().packID, "Halloween", false},
      {aiPatterns().comfyFileName, "out_001.png", true},
      {aiPatterns().comfyFileName, "../x.png", false},
      {aiPatterns().comfyFileName, "noext", false},
      {aiPatterns().comfySubfolder, "", true},
      {aiPatterns().comfySubfolder, "a/b-c", true},
      {aiPatterns().comfySubfolder, "a b", false},
      {aiPatterns().openRouterModel, "meta-llama/llama-3.2-11b-vision-instruct", true},
      {aiPatterns().openRouterModel, "nomodel", false},
      {aiPatterns().modelAssetID, std::string(191, 'a'), true},
      {aiPatterns().modelAssetID, std::string(192, 'a'), false},
      {componentPatterns().sideBySideExe, "lumaweavenative-v1.2.3-beta.exe", true},
      {componentPatterns().sideBySideExe, "LumaweaveNative-1.2.exe", false},
      {sizePatterns().lengthFeetInches, "5 ft 3 in", true},
      {sizePatterns().lengthFeetInches, "5'3\"", true},
      {sizePatterns().lengthFeetInches, "5.5 feet", true},
      {sizePatterns().lengthFeetInches, "6'2''", true},
      {sizePatterns().lengthFeetInches, "5 in", false},
      {sizePatterns().lengthWithUnit, "2.5 m", true},
      {sizePatterns().lengthWithUnit, "30cm", true},
      {sizePatterns().lengthWithUnit, "12\"", true},
      {sizePatterns().lengthWithUnit, "42", true},
      {sizePatterns().lengthWithUnit, "3 yards", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fullMatch(c.re, c.text), c.match) << c.text;
}

TEST(OwnerPatterns, Captures) {
  int cur = 0, total = 0;
  EXPECT_TRUE(RE2::PartialMatch("outline: frame 12 of 40", aiPatterns().aoFrameProgress, &cur, &total));
  EXPECT_EQ(cur, 12);
  EXPECT_EQ(total, 40);
  EXPECT_FALSE(RE2::PartialMatch("Frame 12 of 40", aiPatterns().aoFrameProgress));  // case-sensitive
  std::string vid, pid;
  EXPECT_TRUE(RE2::PartialMatch(R"(\\?\usb#VID_046D&PID_0825&MI_00#)", cameraPatterns().camVidPid, &vid, &pid));
  EXPECT_EQ(vid, "046D");
  EXPECT_EQ(pid, "0825");
  std::string a, b, c;
  EXPECT_TRUE(RE2::PartialMatch("box 30 × 20.5*10", sizePatterns().boxTypedSize, &a, &b, &c));
  EXPECT_EQ(a + "," + b + "," + c, "30,20.5,10");
  std::string mod;
  EXPECT_TRUE(RE2::PartialMatch("ModuleNotFoundError: No module named 'torch.nn'", modelPatterns().missingPyModule, &mod));
  EXPECT_EQ(mod, "torch.nn");
  EXPECT_TRUE(RE2::PartialMatch("wifi.PSK", wledPatterns().wledSecretKey));
  EXPECT_FALSE(RE2::PartialMatch("brightness", wledPatterns().wledSecretKey));
}

}  // namespace
}  // namespace lw
