#include "base/protected_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "base/log.h"
#include "base/secret_store.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

class ProtectedKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetLogForTesting();
    setDataDirForTest(dir_ / "data");
    store_ = newMemorySecretStore();
    setSecretStoreForTest(store_);
  }
  void TearDown() override {
    setSecretStoreForTest(nullptr);
    setDataDirForTest({});
    resetLogForTesting();
  }
  // The log lines written since the last call, without their time stamps.
  static std::vector<std::string> logLines() {
    std::vector<std::string> out;
    for (const std::string& l : drainLogPane()) out.push_back(l.substr(13));
    return out;
  }
  static std::string contents(const fs::path& p) { return readFileBytes(p).value_or(""); }
  static bool present(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

  lw::testing::TempDir tmp_;
  const fs::path& dir_ = tmp_.path();
  std::shared_ptr<SecretStore> store_;
};

TEST_F(ProtectedKeysTest, SavedKeyIsTrimmedSealedAndPrivate) {
  struct Case {
    std::string typed, stored;
  };
  const Case cases[] = {
      {"sk-plain", "sk-plain"},
      {"  sk-blanks \t\r\n", "sk-blanks"},
      {"\xC2\xA0sk-nbsp\xE3\x80\x80", "sk-nbsp"},  // no-break and ideographic spaces from a paste
      {"sk inner space", "sk inner space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(dpapiSaveKey("razido", c.typed));
    fs::path p = keyPath("razido");
    EXPECT_EQ(p, dir_ / "data" / "razido-key.bin");
    EXPECT_EQ(contents(p).find(c.stored), std::string::npos) << "plaintext on disk";
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(dpapiLoadKey("razido"), c.stored);
  }
}

TEST_F(ProtectedKeysTest, SecondSaveLeavesNoEarlierKey) {
  ASSERT_TRUE(dpapiSaveKey("huggingface", "first-token"));
  std::string firstBlob = contents(keyPath("huggingface"));
  ASSERT_TRUE(dpapiSaveKey("huggingface", "second-token"));
  EXPECT_FALSE(present(fs::path(keyPath("huggingface").string() + ".bak")));
  for (const auto& e : fs::directory_iterator(dir_ / "data")) {
    EXPECT_NE(contents(e.path()), firstBlob) << e.path();
  }
  EXPECT_EQ(dpapiLoadKey("huggingface"), "second-token");
}

TEST_F(ProtectedKeysTest, BlankKeyRemovesFileAndCompanions) {
  for (const char* blank : {"", "  \t\n"}) {
    ASSERT_TRUE(dpapiSaveKey("openrouter", "sk-or-x"));
    fs::path p = keyPath("openrouter");
    std::ofstream(p.string() + ".bak") << "old";
    std::ofstream(p.string() + ".tmp") << "stray";
    ASSERT_TRUE(dpapiSaveKey("openrouter", blank));
    for (const char* suffix : {"", ".bak", ".tmp"}) EXPECT_FALSE(present(p.string() + suffix)) << suffix;
    EXPECT_EQ(dpapiLoadKey("openrouter"), "");
    EXPECT_TRUE(logLines().empty());
  }
  EXPECT_TRUE(dpapiSaveKey("never-saved", ""));  // nothing to remove is fine
}

TEST_F(ProtectedKeysTest, KeyThatCanNeverOpenIsCleared) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      {"sealed for another user", [&](const fs::path&) { setSecretStoreForTest(newMemorySecretStore()); }},
      {"damaged", [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << "garbage"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setSecretStoreForTest(store_);
    ASSERT_TRUE(dpapiSaveKey("razido", "rz-key"));
    fs::path p = keyPath("razido");
    c.spoil(p);
    logLines();
    EXPECT_EQ(dpapiLoadKey("razido"), "");
    EXPECT_FALSE(present(p));
    EXPECT_EQ(logLines(), std::vector<std::string>{
                              "razido: the saved key could not be unlocked on this account - it has been cleared; "
                              "set it again."});
    EXPECT_EQ(dpapiLoadKey("razido"), "");
    EXPECT_TRUE(logLines().empty()) << "cleared once, then silent";
  }
}

TEST_F(ProtectedKeysTest, KeyIsKeptWhenTheMasterKeyIsUnreadableForNow) {
  fs::path master = dir_ / "cfg" / "master.key";
  setSecretStoreForTest(newFileSecretStore(master, "1000"));
  ASSERT_TRUE(dpapiSaveKey("openrouter", "sk-or-keep"));
  fs::path saved = dir_ / "master.saved";
  fs::rename(master, saved);
  fs::create_directory(master);  // reading it fails like an I/O error

  setSecretStoreForTest(newFileSecretStore(master, "1000"));
  logLines();
  EXPECT_EQ(dpapiLoadKey("openrouter"), "");
  EXPECT_TRUE(present(keyPath("openrouter")));
  auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("has been cleared"), std::string::npos) << lines[0];

  fs::remove(master);
  fs::rename(saved, master);
  setSecretStoreForTest(newFileSecretStore(master, "1000"));
  EXPECT_EQ(dpapiLoadKey("openrouter"), "sk-or-keep");
}

TEST_F(ProtectedKeysTest, ProtectErrors) {
  for (auto r : {dpapiProtect(""), dpapiUnprotect("")}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "empty input");
  }
  auto blob = newMemorySecretStore()->seal("x");
  ASSERT_TRUE(blob);
  auto r = dpapiUnprotect(*blob);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("DPAPI failed: ")) << r.error().message();
  EXPECT_TRUE(errorIs(r.error(), errSecretForeign));
}

TEST(OrCleanKeyTest, NormalForm) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"sk-or-v1-abc", "sk-or-v1-abc"},
      {"  Bearer   sk-or-v1-abc \n", "sk-or-v1-abc"},
      {"bearer sk-1", "bearersk-1"},         // only the exact prefix is dropped
      {"Bearer Bearer sk-1", "Bearersk-1"},  // and only once
      {"\"sk-or\tv1 'x'\"", "sk-orv1x"},
      {"sk-\xC3\xA9t\xE2\x80\x8B\x61", "sk-ta"},  // non-ASCII dropped wherever it stands
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orCleanKey(c.in), c.want) << c.in;
}

TEST_F(ProtectedKeysTest, OrLoadKeyCleansTheSavedKey) {
  ASSERT_TRUE(dpapiSaveKey("openrouter", " Bearer sk-or-v1-\"9\" "));
  EXPECT_EQ(orLoadKey(), "sk-or-v1-9");
}

}  // namespace
}  // namespace lw
