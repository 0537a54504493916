#include "render/content_names.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace lw {
namespace {

TEST(ContentNames, UnescapeDecodesOnlyWholeValidEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"My%20Clip.mp4", "My Clip.mp4"},
      {"a%2", "a%2"},            // fewer than two bytes after the %
      {"100%", "100%"},
      {"50%zz.png", "50%zz.png"},  // a bad escape cancels all decoding
      {"a%20b%zz", "a%20b%zz"},
      {"x%41y", "xAy"},
      {"a+b", "a+b"},
      {"plain.png", "plain.png"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(unescape(in), want) << in;
  EXPECT_EQ(unescape("%e9t%C3%A9"), "\xe9t\xc3\xa9");
  EXPECT_EQ(unescape("%\xc3\xa9x"), "%\xc3\xa9x");  // a byte above 127 is not a digit
}

TEST(ContentNames, ResolvesInsideTheTwoFoldersOnly) {
  testing::TempDir project, secret;
  const auto dir = project / "content";
  for (const char* f : {"My Clip.mp4", "a%2", "50%zz.png", "xAy", "clip.mp4", "secret.png"}) {
    testing::writeFile(dir / f, "x");
  }
  testing::writeFile(secret / "passwd", "x");
  const std::pair<const char*, const char*> found[] = {
      {"media/My%20Clip.mp4", "My Clip.mp4"},
      {"a%2", "a%2"},
      {"50%zz.png", "50%zz.png"},
      {"x%41y", "xAy"},
      {"C:\\Users\\me\\Videos\\clip.mp4", "clip.mp4"},
      {"..%2Fsecret.png", "secret.png"},  // an escaped separator only names a file inside the folder
      {"..\\..\\secret.png", "secret.png"},
  };
  for (const auto& [ref, file] : found) {
    EXPECT_EQ(resolveContent(dir, ref, ContentKind::File), dir / file) << ref;
  }
  const std::string nul("clip.mp4%00.png");
  for (const std::string& ref : {std::string(".."), std::string("a/.."), std::string("%2E%2E"), nul, std::string(""),
                                 std::string("..%2F..%2Fpasswd"), (secret / "passwd").string()}) {
    EXPECT_TRUE(resolveContent(dir, ref, ContentKind::File).empty()) << ref;
  }
  EXPECT_FALSE(contentBaseName("%00").has_value());
  // An empty project folder searches only the shared one (none is set here).
  EXPECT_TRUE(resolveContent("", "clip.mp4", ContentKind::File).empty());
}

}  // namespace
}  // namespace lw
