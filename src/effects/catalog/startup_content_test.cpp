#include "effects/catalog/startup_content.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/catalog/startup_lookups.h"

namespace lw {
namespace {

TEST(StartupContent, ShaderDemonstrationList) {
  const auto& list = zadeduroSpecs();
  ASSERT_EQ(list.size(), 50u);
  EXPECT_EQ(list[6].ID, "ad-07");
  EXPECT_EQ(list[6].Name, "07. Volumetric God-Ray Cathedral");
  EXPECT_EQ(list[6].Cat, 0);
  EXPECT_EQ(list[9].Cat, 0);
  EXPECT_EQ(list[10].Cat, 1);
  EXPECT_EQ(list[49].ID, "ad-50");
  EXPECT_EQ(list[49].Cat, 4);
  EXPECT_EQ(list[0].Desc, "Multi-bounce room-color irradiance bouncing off 3D depth surfaces.");
  EXPECT_EQ(list[49].Desc, "Gravitational lensing ring bending room light around the focal center.");
  for (const auto& s : list) EXPECT_FALSE(s.Desc.empty()) << s.ID;
}

TEST(StartupContent, SmallConstants) {
  EXPECT_EQ(zodiruCategoryName(2), "Portals & Trompe-l'Oeil");
  EXPECT_EQ(zodiruCategoryName(5), "");
  EXPECT_EQ(zodiruCategoryName(-1), "");
  EXPECT_EQ(startupPalette()[0], 18u + 256u * 20 + 65536u * 27);
  EXPECT_EQ(startupPalette()[7], 124u + 256u * 92 + 65536u * 255);
  EXPECT_EQ(startupPalette()[13], 66u + 256u * 72 + 65536u * 98);
  EXPECT_EQ(goldenRatio(), (1 + std::sqrt(5.0)) / 2);
  const auto& d = reliefDirection();
  EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1, 1e-15);
  EXPECT_NEAR(d[1] / d[0], 1.4, 1e-12);
  EXPECT_LT(d[2], 0);
}

TEST(StartupLookups, NavigationLabelsAndHeadings) {
  NavLabels labels;
  EXPECT_EQ(labels.label("Updates and logs"), "Updates & logs");
  EXPECT_EQ(labels.label("Some page"), "Some page");
  labels.addSelf("Physics");
  EXPECT_EQ(labels.label("Physics"), "Physics");

  NavHeadings h;
  EXPECT_EQ(h.at(7), "3  BUILD THE SHOW");
  h.insertPage(3);
  EXPECT_EQ(h.at(7), "");
  EXPECT_EQ(h.at(8), "3  BUILD THE SHOW");
  EXPECT_EQ(h.at(2), "2  MAP & SCAN");  // before the insertion point: unmoved
  h.insertPage(2);                        // at a heading's position: it moves with the page
  EXPECT_EQ(h.at(3), "2  MAP & SCAN");
  EXPECT_EQ(h.at(18), "4  RUN IT");

  NavHeadings r;
  r.removePage(7);  // the heading at the removed position stays, now before the next page
  EXPECT_EQ(r.at(7), "3  BUILD THE SHOW");
  EXPECT_EQ(r.at(15), "4  RUN IT");
  EXPECT_EQ(r.at(18), "5  SYSTEM");
  r.removePage(1);
  EXPECT_EQ(r.at(0), "1  SET UP");
  EXPECT_EQ(r.at(1), "2  MAP & SCAN");
  r.removePage(0);  // a heading moving onto one that stayed keeps the one that was there
  EXPECT_EQ(r.at(0), "1  SET UP");
  EXPECT_EQ(r.rows().size(), 4u);
}

TEST(StartupLookups, Tables) {
  EXPECT_TRUE(detectionComparisonExcluded("nvidia/nemotron-3.5-content-safety:free"));
  EXPECT_FALSE(detectionComparisonExcluded("meta-llama/llama-4-scout:free"));
  EXPECT_EQ(firstLookForClass("garage"), "m-blood");
  EXPECT_EQ(firstLookForClass("table"), "");
  EXPECT_EQ(apiKeyProviders().at(3).second, "Hugging Face");
  EXPECT_EQ(segmentationModels().at("sam2l").second, "~898 MB");
  EXPECT_EQ(paperSizes().at("").first, 0);
  EXPECT_EQ(paperSizes().at("letter").second, 0.2794);
  EXPECT_EQ(pageSeasonContent().at("Talking pumpkins"), "loops:halloween");
  const std::pair<const char*, bool> urls[] = {
      {"https://dl.polyhaven.org/file/x.jpg", true},
      {"HTTPS://DL.POLYHAVEN.ORG/file", true},
      {"http://dl.polyhaven.org/file", false},
      {"https://dl.polyhaven.org.evil.example/file", false},
      {"https://evil.example@dl.polyhaven.org/", false},
      {"https://dl.polyhaven.org:8443/", false},
      {"https://ambientcg.com/get?file=a.zip", true},
      {"https://example.com/", false},
      {"", false},
  };
  for (auto [u, ok] : urls) EXPECT_EQ(textureDownloadAllowed(u), ok) << u;
}

TEST(StartupLookups, DigestPinsNeverVerifyVacuously) {
  struct Table {
    const char* name;
    const DigestPins& pins;
    std::vector<std::string> expect;
  };
  const Table tables[] = {
      {"packages", pinnedPythonPackages(), {"evo"}},
      {"pictures",
       pinnedElementPictures(),
       {"ai-p1-marigold-closeup.jpg", "ai-p1-marigold-hero.jpg", "dia-marigold-yellow.png", "dia-marigold.png"}},
      {"upscaler",
       upscalerRuntimeFiles(),
       {"models/realesrgan-x4plus.bin", "models/realesrgan-x4plus.param", "realesrgan-ncnn-vulkan.exe",
        "vcomp140.dll"}},
  };
  const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    EXPECT_TRUE(digestPinsWellFormed(t.pins));
    std::vector<std::string> names;
    for (const auto& [n, d] : t.pins) {
      names.push_back(n);
      EXPECT_NE(d, emptyDigest) << n;  // an empty file must never pass
      EXPECT_FALSE(verifyPinned(t.pins, n, "").has_value()) << n;
    }
    EXPECT_EQ(names, t.expect);
  }
  EXPECT_FALSE(digestPinsWellFormed({}));
  EXPECT_FALSE(digestPinsWellFormed({{"x", "abc"}}));
  EXPECT_FALSE(digestPinsWellFormed({{"x", std::string(64, 'G')}}));

  const DigestPins pins = {{"hello.txt", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
                           {"bad.txt", "2CF24DBA"}};
  EXPECT_TRUE(verifyPinned(pins, "hello.txt", "hello").has_value());
  EXPECT_FALSE(verifyPinned(pins, "hello.txt", "hello!").has_value());
  EXPECT_FALSE(verifyPinned(pins, "other.txt", "hello").has_value());
  EXPECT_FALSE(verifyPinned(pins, "bad.txt", "hello").has_value());

  auto req = pinnedRequirement("evo");
  ASSERT_TRUE(req.has_value());
  EXPECT_EQ(*req, "evo --hash=sha256:" + pinnedPythonPackages().at("evo"));
  EXPECT_FALSE(pinnedRequirement("numpy").has_value());
}

}  // namespace
}  // namespace lw
