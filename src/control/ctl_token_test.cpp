#include "control/ctl_token.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "base/protected_keys.h"
#include "base/secret_store.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

class CtlToken : public ::testing::Test {
 protected:
  void SetUp() override { setSecretStoreForTest(newMemorySecretStore()); }
  void TearDown() override { setSecretStoreForTest(nullptr); }
  testing::TempDir dir;
};

TEST_F(CtlToken, NewTokensAreLowerHexAndComparedExactly) {
  const std::string t = ctlTokenNew();
  ASSERT_EQ(t.size(), 32u);
  EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(t, ctlTokenNew());
  EXPECT_TRUE(ctlTokenOk(t, t));
  EXPECT_FALSE(ctlTokenOk("", ""));
  EXPECT_FALSE(ctlTokenOk(t, ""));
  EXPECT_FALSE(ctlTokenOk("", t));
  EXPECT_FALSE(ctlTokenOk(t, t.substr(0, 31)));
  EXPECT_EQ(ctlTokenPick("kept"), "kept");
  EXPECT_EQ(ctlTokenPick("").size(), 32u);
}

TEST_F(CtlToken, SavedFormRoundTripsAndRefusesDamage) {
  const std::string enc = ctlSavedTokenEncode("abc123");
  ASSERT_TRUE(enc.starts_with("dpapi:"));
  EXPECT_EQ(ctlSavedTokenDecode(enc), "abc123");
  EXPECT_EQ(ctlSavedTokenDecode("plain-old"), "plain-old");
  EXPECT_EQ(ctlSavedTokenDecode("dpapi:not base64!"), "");
  EXPECT_EQ(ctlSavedTokenEncode(""), "");
}

TEST_F(CtlToken, PersistWritesOnlyTheSealedFileAndCleanupRemovesOursOnly) {
  for (const char* n : {"ctl.token", "ctl.token.bak", "ctl.token.tmp", "ctl-token.bin.bak"}) {
    std::ofstream(dir.path() / n) << "old";
  }
  ASSERT_TRUE(ctlPersistToken(dir.path(), "feedbeef"));
  for (const char* n : {"ctl.token", "ctl.token.bak", "ctl.token.tmp", "ctl-token.bin.bak"}) {
    EXPECT_FALSE(fs::exists(dir.path() / n)) << n;
  }
  struct stat st{};
  ASSERT_EQ(stat((dir.path() / "ctl-token.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ctlLoadToken(dir.path()), "feedbeef");
  EXPECT_FALSE(ctlPersistToken(dir.path(), ""));
  EXPECT_FALSE(ctlPersistToken("", "x"));

  // A trailing line break is dropped; a file over 4096 bytes is ignored.
  std::ofstream(dir.path() / "ctl-token.bin", std::ios::binary | std::ios::trunc) << dpapiProtect("tok\r\n").value();
  EXPECT_EQ(ctlLoadToken(dir.path()), "tok");
  std::ofstream(dir.path() / "ctl-token.bin", std::ios::binary | std::ios::trunc) << std::string(4097, 'x');
  EXPECT_EQ(ctlLoadToken(dir.path()), "");

  // Another copy's folder is left alone; ours is cleared.
  testing::TempDir other;
  std::ofstream(other.path() / "ctl-token.bin") << "theirs";
  cleanupPersistedToken(other.path().string());
  EXPECT_TRUE(fs::exists(other.path() / "ctl-token.bin"));
  cleanupPersistedToken(dir.path().string());
  EXPECT_FALSE(fs::exists(dir.path() / "ctl-token.bin"));
}

}  // namespace
}  // namespace lw
