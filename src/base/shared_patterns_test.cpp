#include "base/shared_patterns.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "base/redact.h"

namespace lw {
namespace {

TEST(SharedPatterns, AcceptAndRefuse) {
  const SharedPatterns& p = sharedPatterns();
  struct Case {
    const RE2& re;
    std::string text;
    bool match;
  };
  const Case cases[] = {
      {p.componentName, std::string(80, 'a'), true},
      {p.componentName, std::string(81, 'a'), false},
      {p.componentName, ".hidden", false},
      {p.componentName, "-x", false},
      {p.componentName, "ffmpeg-7.1_x", true},
      {p.ffmpegReleaseTag, "9.0.123456", true},
      {p.ffmpegReleaseTag, "9.0.1234567", false},
      {p.ffmpegReleaseTag, "9.0.", false},
      {p.packDisplayName, std::string(60, 'b'), true},
      {p.packDisplayName, std::string(61, 'b'), false},
      {p.packDisplayName, "My pack 2", true},
      {p.packDisplayName, " leading", false},
      {p.packID, "halloween-2", true},
      {p.packID, "Halloween", false},
      {p.comfyFileName, "out_001.png", true},
      {p.comfyFileName, "../x.png", false},
      {p.comfyFileName, "noext", false},
      {p.comfySubfolder, "", true},
      {p.comfySubfolder, "a/b-c", true},
      {p.comfySubfolder, "a b", false},
      {p.openRouterModel, "meta-llama/llama-3.2-11b-vision-instruct", true},
      {p.openRouterModel, "nomodel", false},
      {p.modelAssetID, std::string(191, 'a'), true},
      {p.modelAssetID, std::string(192, 'a'), false},
      {p.sideBySideExe, "lumaweavenative-v1.2.3-beta.exe", true},
      {p.sideBySideExe, "LumaweaveNative-1.2.exe", false},
      {p.lengthFeetInches, "5 ft 3 in", true},
      {p.lengthFeetInches, "5'3\"", true},
      {p.lengthFeetInches, "5.5 feet", true},
      {p.lengthFeetInches, "6'2''", true},
      {p.lengthFeetInches, "5 in", false},
      {p.lengthWithUnit, "2.5 m", true},
      {p.lengthWithUnit, "30cm", true},
      {p.lengthWithUnit, "12\"", true},
      {p.lengthWithUnit, "42", true},
      {p.lengthWithUnit, "3 yards", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fullMatch(c.re, c.text), c.match) << c.text;
}

TEST(SharedPatterns, Captures) {
  const SharedPatterns& p = sharedPatterns();
  int cur = 0, total = 0;
  EXPECT_TRUE(RE2::PartialMatch("outline: frame 12 of 40", p.aoFrameProgress, &cur, &total));
  EXPECT_EQ(cur, 12);
  EXPECT_EQ(total, 40);
  EXPECT_FALSE(RE2::PartialMatch("Frame 12 of 40", p.aoFrameProgress));  // case-sensitive
  std::string vid, pid;
  EXPECT_TRUE(RE2::PartialMatch(R"(\\?\usb#VID_046D&PID_0825&MI_00#)", p.camVidPid, &vid, &pid));
  EXPECT_EQ(vid, "046D");
  EXPECT_EQ(pid, "0825");
  std::string a, b, c;
  EXPECT_TRUE(RE2::PartialMatch("box 30 × 20.5*10", p.boxTypedSize, &a, &b, &c));
  EXPECT_EQ(a + "," + b + "," + c, "30,20.5,10");
  std::string mod;
  EXPECT_TRUE(RE2::PartialMatch("ModuleNotFoundError: No module named 'torch.nn'", p.missingPyModule, &mod));
  EXPECT_EQ(mod, "torch.nn");
  std::string out = "\x1b[1;32mok\x1b[0m done";
  RE2::GlobalReplace(&out, p.ansiEscape, "");
  EXPECT_EQ(out, "ok done");
  std::string slug = "my  pack!!name";
  RE2::GlobalReplace(&slug, p.nonAlnumRuns, "-");
  EXPECT_EQ(slug, "my-pack-name");
  EXPECT_TRUE(RE2::PartialMatch("wifi.PSK", p.wledSecretKey));
  EXPECT_FALSE(RE2::PartialMatch("brightness", p.wledSecretKey));
}

TEST(SharedPatterns, RedactionChainInOrder) {
  setRedactHomeForTesting("C:\\Users\\Annabel");
  const std::pair<std::string, std::string> rows[] = {
      {"load c:/users/annabel/x.json for ANNABEL", "load %USERPROFILE%/x.json for %USER%"},
      {"C:\\Users\\Annabel\\k api_key=\"abcdef123456\" token=0123456789abcdef",
       "%USERPROFILE%\\k api_key=\"[removed]\" token=[removed]"},
      {"key sk-or-v1abcdefghijklmnopqrstuv at /r/0123456789abcdef0123",
       "key [removed] at /r/[removed]"},
      {"password: 'hunter2hunter2', user annabelle", "password: '[removed]', user annabelle"},
  };
  for (const auto& [in, want] : rows) EXPECT_EQ(redact(in), want) << in;
  setRedactHomeForTesting(std::nullopt);
}

}  // namespace
}  // namespace lw
