#include "base/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

namespace lw {
namespace {

namespace fs = std::filesystem;

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lw-secret-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    keyFile_ = dir_ / "cfg" / "lumaweave" / "master.key";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }

  fs::path dir_, keyFile_;
};

TEST_F(SecretStoreTest, FileStoreCreatesPrivateKeyOnFirstSealAndPersists) {
  auto store = newFileSecretStore(keyFile_, "1000");
  // Opening with no master key yet is a blob from elsewhere, and creates nothing.
  auto other = newMemorySecretStore("1000")->seal("x");
  ASSERT_TRUE(other);
  auto early = store->open(*other);
  ASSERT_FALSE(early);
  EXPECT_TRUE(errorIs(early.error(), errSecretForeign));
  EXPECT_FALSE(fs::exists(keyFile_));

  auto blob = store->seal("sk-secret-value");
  ASSERT_TRUE(blob) << blob.error().message();
  EXPECT_EQ(blob->find("sk-secret-value"), std::string::npos);
  EXPECT_EQ(modeOf(keyFile_), 0600u);
  EXPECT_EQ(modeOf(keyFile_.parent_path()), 0700u);
  EXPECT_EQ(fs::file_size(keyFile_), 32u);

  // A later run (a new store on the same key file) opens it.
  auto again = newFileSecretStore(keyFile_, "1000")->open(*blob);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, "sk-secret-value");
}

TEST_F(SecretStoreTest, ConcurrentFirstUseAgreesOnOneMasterKey) {
  // Several stores (as several processes would) seal at once with no key file yet: all must end up
  // with the same master key, or some of the blobs would be unreadable later.
  std::vector<std::string> blobs(8);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] { blobs[t] = newFileSecretStore(keyFile_, "1000")->seal("v").value_or(""); });
    }
  }
  auto later = newFileSecretStore(keyFile_, "1000");
  for (const auto& b : blobs) EXPECT_EQ(later->open(b).value_or("failed"), "v");
  EXPECT_EQ(std::distance(fs::directory_iterator(keyFile_.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SecretStoreTest, OpenFailuresAreClassified) {
  auto store = newMemorySecretStore("1000");
  auto blob = store->seal("hello");
  ASSERT_TRUE(blob);
  std::string flipped = *blob;
  flipped[flipped.size() / 2] ^= 0x01;
  std::string badVersion = *blob;
  badVersion[4] = 9;

  struct Case {
    const char* name;
    std::shared_ptr<SecretStore> opener;
    std::string blob;
    const Error* want;
  };
  const Case cases[] = {
      {"another master key", newMemorySecretStore("1000"), *blob, &errSecretForeign},
      {"altered byte", store, flipped, &errSecretCorrupt},
      {"unknown version", store, badVersion, &errSecretCorrupt},
      {"truncated", store, blob->substr(0, 20), &errSecretCorrupt},
      {"not a blob", store, "plain text key", &errSecretCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.opener->open(c.blob);
    ASSERT_FALSE(r);
    EXPECT_TRUE(errorIs(r.error(), *c.want)) << r.error().message();
  }
  EXPECT_EQ(store->open(*blob).value_or(""), "hello");
}

TEST_F(SecretStoreTest, BlobIsBoundToTheUser) {
  auto mine = newFileSecretStore(keyFile_, "1000");
  auto blob = mine->seal("hello");
  ASSERT_TRUE(blob);
  auto r = newFileSecretStore(keyFile_, "1001")->open(*blob);
  ASSERT_FALSE(r);
  EXPECT_TRUE(errorIs(r.error(), errSecretCorrupt) || errorIs(r.error(), errSecretForeign));
}

TEST_F(SecretStoreTest, UnusableKeyFileIsNeverReplaced) {
  auto blob = newFileSecretStore(keyFile_, "1000")->seal("hello");
  ASSERT_TRUE(blob);
  const fs::path saved = dir_ / "saved.key";
  fs::copy_file(keyFile_, saved);

  struct Case {
    const char* name;
    std::function<void()> breakIt;
  };
  const Case cases[] = {
      // Reading a folder fails the way an I/O error would.
      {"unreadable", [&] { fs::remove(keyFile_); fs::create_directory(keyFile_); }},
      {"wrong size", [&] { fs::remove_all(keyFile_); std::ofstream(keyFile_) << "short"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakIt();
    auto store = newFileSecretStore(keyFile_, "1000");
    auto r = store->open(*blob);
    ASSERT_FALSE(r);
    EXPECT_FALSE(errorIs(r.error(), errSecretForeign)) << r.error().message();
    EXPECT_FALSE(errorIs(r.error(), errSecretCorrupt)) << r.error().message();
    EXPECT_FALSE(store->seal("new"));
    // Put the real key back: the old blob opens again.
    fs::remove_all(keyFile_);
    fs::copy_file(saved, keyFile_);
    EXPECT_EQ(newFileSecretStore(keyFile_, "1000")->open(*blob).value_or(""), "hello");
  }
}

}  // namespace
}  // namespace lw
