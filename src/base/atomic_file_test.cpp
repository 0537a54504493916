#include "base/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace lw {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lw-atomic-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    setRenameRetrySleepForTest(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path at(const std::string& name) const { return dir_ / name; }

  static void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::optional<std::string> get(const fs::path& p) {
    auto r = readFileBytes(p);
    if (!r) return std::nullopt;
    return *r;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static unsigned modeOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, WriteIntoMissingFolderFailsAndLeavesNothing) {
  auto r = writeFileAtomic(at("no-such-dir") / "f.json", "x");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("no-such-dir"), std::string::npos) << r.error().message();
  EXPECT_TRUE(names().empty());
}

TEST_F(AtomicFileTest, BackupKeepsLastNonEmptyContent) {
  struct Step {
    std::string write;
    std::optional<std::string> bak;  // expected .bak content afterwards; nullopt = no .bak
  };
  const Step steps[] = {
      {"one", std::nullopt},  // the first write has nothing to back up
      {"two", "one"},
      {"", "two"},            // writing empty content still keeps the old content
      {"three", "two"},       // an empty old file leaves the existing .bak alone
      {"four", "three"},
  };
  fs::path p = at("settings.json");
  for (const auto& s : steps) {
    SCOPED_TRACE("write " + s.write);
    ASSERT_TRUE(writeFileAtomic(p, s.write));
    EXPECT_EQ(get(p), s.write);
    EXPECT_EQ(get(at("settings.json.bak")), s.bak);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"settings.json", "settings.json.bak"}));  // no stray temporaries
}

TEST_F(AtomicFileTest, PrivateWritesAreOwnerOnlyWhateverTheUmask) {
  mode_t old = ::umask(0);
  fs::path p = at("key.bin");
  bool ok1 = bool(writeFileAtomicPrivate(p, "first"));
  bool ok2 = bool(writeFileAtomicPrivate(p, "second"));
  // A plain write over a private file keeps it private.
  bool ok3 = bool(writeFileAtomic(p, "third"));
  bool ok4 = bool(writeFileAtomic(at("plain.txt"), "x"));
  ::umask(old);
  ASSERT_TRUE(ok1 && ok2 && ok3 && ok4);
  EXPECT_EQ(modeOf(p), 0600u);
  EXPECT_EQ(modeOf(at("key.bin.bak")), 0600u);
  EXPECT_EQ(get(at("key.bin.bak")), "second");
  EXPECT_EQ(modeOf(at("plain.txt")), 0666u);
}

TEST_F(AtomicFileTest, ReadFallsBackToBackup) {
  struct Case {
    const char* name;
    std::optional<std::string> main, bak;
    std::optional<std::string> want;  // nullopt = error expected
    bool notExist;                    // the error is "file does not exist"
  };
  const Case cases[] = {
      {"main wins", "main", "bak", "main", false},
      {"missing main", std::nullopt, "bak", "bak", false},
      {"empty main", "", "bak", "bak", false},
      {"empty main and bak", "", "", std::nullopt, true},
      {"empty main, no bak", "", std::nullopt, std::nullopt, true},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = at("f.json");
    std::error_code ec;
    fs::remove(p, ec);
    fs::remove(at("f.json.bak"), ec);
    if (c.main) put(p, *c.main);
    if (c.bak) put(at("f.json.bak"), *c.bak);
    put(at("f.json.tmp"), "stale");

    auto r = readFileAtomic(p);
    if (c.want) {
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(*r, *c.want);
      EXPECT_FALSE(fs::exists(at("f.json.tmp"))) << "a successful read removes the stale .tmp";
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(errorIs(r.error(), errNotExist), c.notExist) << r.error().message();
      EXPECT_TRUE(fs::exists(at("f.json.tmp")));
    }
  }
}

TEST_F(AtomicFileTest, SuccessfulReadRemovesEveryLeftoverTemporaryFileButLiveOnes) {
  put(at("f.json"), "main");
  const char* gone[] = {"f.json.tmp", "f.json.123.tmp", "f.json.4294967295.tmp", "f.json.bak.77.tmp"};
  const char* kept[] = {"f.json.x1.tmp", "f.json.12.tmp.old", "g.json.5.tmp", "f.jsonx.5.tmp", "f.json.bak"};
  for (const char* n : gone) put(at(n), "partial");
  for (const char* n : kept) put(at(n), "other");
  // A save in progress holds its temporary file locked: it must survive.
  put(at("f.json.555.tmp"), "writing");
  int held = ::open(at("f.json.555.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_EQ(readFileAtomic(at("f.json")).value_or(""), "main");
  ::close(held);
  for (const char* n : gone) EXPECT_FALSE(fs::exists(at(n))) << n;
  for (const char* n : kept) EXPECT_TRUE(fs::exists(at(n))) << n;
  EXPECT_TRUE(fs::exists(at("f.json.555.tmp")));

  // A read that finds nothing removes nothing.
  put(at("none.json.9.tmp"), "partial");
  EXPECT_FALSE(readFileAtomic(at("none.json")));
  EXPECT_TRUE(fs::exists(at("none.json.9.tmp")));
}

TEST_F(AtomicFileTest, ReadOfUnreadableMainReturnsItsError) {
  ASSERT_TRUE(fs::create_directory(at("d.json")));  // opening works, reading a folder fails
  auto r = readFileAtomic(at("d.json"));
  ASSERT_FALSE(r);
  EXPECT_FALSE(errorIs(r.error(), errNotExist));
  put(at("d.json.bak"), "saved");
  EXPECT_EQ(readFileAtomic(at("d.json")).value_or(""), "saved");
}

// A tiny record decoder: "key=value" lines, complete only when the last line is "end". Fields are
// set as they are read, so a truncated file leaves some set, as a real streaming decoder would.
struct Rec {
  std::string name;
  int count = 0;
};

Status decodeRec(Rec& r, std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::string line;
  while (std::getline(in, line)) {
    if (line == "end") return {};
    if (line.starts_with("name=")) r.name = line.substr(5);
    if (line.starts_with("count=")) r.count = std::stoi(line.substr(6));
  }
  return fail("unexpected end of input");
}

TEST_F(AtomicFileTest, ReadJSONAtomicUsesBackupOnlyForUndecodableMain) {
  struct Case {
    const char* name;
    std::optional<std::string> main, bak;
    bool ok, usedBak;
    std::string wantName;
    int wantCount;
  };
  const Case cases[] = {
      {"good main", "name=a\ncount=2\nend\n", "name=b\nend\n", true, false, "a", 2},
      // The truncated main set count=5; the backup has no count, and the 5 must not survive.
      {"truncated main, good bak", "name=a\ncount=5\n", "name=b\nend\n", true, true, "b", 0},
      {"truncated main, no bak", "name=a\ncount=5\n", std::nullopt, false, false, "", 0},
      {"truncated main, empty bak", "name=a\n", "", false, false, "", 0},
      {"missing main, good bak", std::nullopt, "name=b\nend\n", true, false, "b", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = at("r.json");
    std::error_code ec;
    fs::remove(p, ec);
    fs::remove(at("r.json.bak"), ec);
    if (c.main) put(p, *c.main);
    if (c.bak) put(at("r.json.bak"), *c.bak);

    Rec rec;
    auto r = readJSONAtomic(
        p, [&](std::string_view b) { return decodeRec(rec, b); }, [&] { rec = Rec{}; });
    ASSERT_EQ(r.has_value(), c.ok) << (r ? "" : r.error().message());
    if (!c.ok) {
      EXPECT_EQ(r.error().message(), "unexpected end of input");
      continue;
    }
    EXPECT_EQ(*r, c.usedBak);
    EXPECT_EQ(rec.name, c.wantName);
    EXPECT_EQ(rec.count, c.wantCount);
  }
}

TEST_F(AtomicFileTest, ByteOrderMarkIsNotContent) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::optional<std::string> main, bak;
    std::string want;
    bool usedBak;
  };
  const Case cases[] = {
      {"main with mark", bom + "name=a\nend\n", std::nullopt, "a", false},
      {"bak with mark after an undecodable main", "name=a\n", bom + "name=b\nend\n", "b", true},
      {"only a mark: the copy is used", bom, "name=c\nend\n", "c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(at("m.json"), ec);
    fs::remove(at("m.json.bak"), ec);
    if (c.main) put(at("m.json"), *c.main);
    if (c.bak) put(at("m.json.bak"), *c.bak);
    Rec rec;
    auto r = readJSONAtomic(
        at("m.json"), [&](std::string_view b) { return decodeRec(rec, b); }, [&] { rec = Rec{}; });
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, c.usedBak);
    EXPECT_EQ(rec.name, c.want);
  }
  // A mark inside the content stays.
  put(at("inner"), "x" + bom);
  EXPECT_EQ(readFileAtomic(at("inner")).value_or(""), "x" + bom);
}

TEST_F(AtomicFileTest, RenameRetriesWhileTargetIsHeld) {
  // A folder at the target makes the rename fail like a file held open elsewhere; the "holder" lets
  // go once the retries have waited 100 ms in total (or never).
  struct Case {
    int holdMs;
    bool ok;
    std::vector<int> waits;
  };
  const Case cases[] = {
      {100, true, {10, 20, 30, 40}},
      {1000, false, {10, 20, 30, 40, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holdMs);
    fs::path target = at("held.json");
    ASSERT_TRUE(fs::create_directory(target));
    put(at("src"), "new");
    std::vector<int> waits;
    int waited = 0;
    setRenameRetrySleepForTest([&](std::chrono::milliseconds d) {
      waits.push_back(static_cast<int>(d.count()));
      waited += static_cast<int>(d.count());
      if (waited >= c.holdMs) fs::remove(target);
    });
    auto r = renameRetry(at("src"), target);
    EXPECT_EQ(r.has_value(), c.ok);
    EXPECT_EQ(waits, c.waits);
    if (c.ok) {
      EXPECT_EQ(get(target), "new");
    }
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::remove(at("src"), ec);
  }
}

TEST_F(AtomicFileTest, FailedRenameRemovesTemporaryFile) {
  setRenameRetrySleepForTest([](std::chrono::milliseconds) {});
  ASSERT_TRUE(fs::create_directory(at("held.json")));
  EXPECT_FALSE(writeFileAtomic(at("held.json"), "data"));
  EXPECT_EQ(names(), std::vector<std::string>{"held.json"});
}

TEST_F(AtomicFileTest, ConcurrentWritersNeverShareATemporaryFile) {
  fs::path p = at("shared.json");
  std::vector<std::string> written;
  for (int t = 0; t < 8; ++t) written.push_back("writer " + std::to_string(t) + std::string(4096, 'a' + t));
  std::vector<std::jthread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        if (!writeFileAtomic(p, written[t])) failures++;
      }
    });
  }
  threads.clear();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_NE(std::find(written.begin(), written.end(), get(p).value_or("")), written.end());
  EXPECT_NE(std::find(written.begin(), written.end(), get(at("shared.json.bak")).value_or("")), written.end());
  EXPECT_EQ(names(), (std::vector<std::string>{"shared.json", "shared.json.bak"}));
}

TEST_F(AtomicFileTest, Sha256Digests) {
  struct Case {
    std::string bytes;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Many 32 KiB blocks and a partial last one.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    put(at("blob"), c.bytes);
    EXPECT_EQ(sha256File(at("blob")).value_or("error"), c.hex);
    EXPECT_EQ(buildFileSHA256(at("blob")).value_or("error"), c.hex);
    std::istringstream in(c.bytes);
    EXPECT_EQ(buildStreamSHA256(in).value_or("error"), c.hex);
  }
  auto missing = sha256File(at("missing"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(errorIs(missing.error(), errNotExist));
}

}  // namespace
}  // namespace lw
