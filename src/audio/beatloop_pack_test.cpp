#include "audio/beatloop_pack.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/atomic_file.h"
#include "effects/catalog/pack_fetch.h"
#include "testing/fake_https.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::takeLogLines;

std::string sha(const std::string& bytes) {
  std::istringstream in(bytes);
  return buildStreamSHA256(in).value();
}

std::string item(const std::string& id, std::int64_t bytes, const std::string& digest) {
  return "{\"id\":\"" + id + "\",\"bytes\":" + std::to_string(bytes) + ",\"sha256\":\"" + digest + "\",\"note\":1}";
}

std::string manifestOf(const std::vector<std::string>& items, const std::string& pack = "Loops") {
  std::string s = "{\"pack\":\"" + pack + "\",\"items\":[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
  return s + "]}";
}

// Every invalid JSON text of the conformance suite is refused by the manifest reader.
TEST(BeatLoopManifest, InvalidJsonIsRefused) {
  const std::filesystem::path dir = LW_SHARED_DIR "/testdata/jsontestsuite/test_parsing";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int refused = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.path().filename().string().starts_with("n_")) continue;
    EXPECT_FALSE(decodeBeatLoopManifest(testing::readFile(e.path()))) << e.path().filename();
    ++refused;
  }
  EXPECT_GT(refused, 100);
  auto m = decodeBeatLoopManifest(testing::readFile(LW_SOURCE_DIR "/src/audio/testdata/manifests/one_item.json"));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->Items.size(), 1u);
  EXPECT_EQ(m->Items[0].Bytes, 3000);
}

class BeatLoopPack : public ::testing::Test {
 protected:
  testing::FakeHttpsServer srv{kBeatLoopPackHost};
  testing::TempDir dir;
  const std::string manifest = beatLoopManifests()[0];
  const std::string a = std::string(3000, 'a'), b = std::string(5000, 'b');
  PackDownload download = [this](const CancelToken& c, const std::string& addr, std::int64_t limit) {
    return hwFetchBytes(c, addr, limit, PackRoute{srv.caFile(), {srv.connectTo()}});
  };

  void SetUp() override {
    if (!srv.ok()) GTEST_SKIP() << srv.why();
    srv.set("/lw-content/beat-loops-1/immerground-a.mp4", {200, a, 0});
    srv.set("/lw-content/beat-loops-1/immerground-b.mp4", {200, b, 0});
    takeLogLines();
  }
  void serve(const std::string& body) { srv.set("/lw-content/beat-loops-1/manifest.json", {200, body, 0}); }
  Status sync() { return beatLoopSync({}, dir.path(), manifest, download); }
};

TEST_F(BeatLoopPack, FetchesVerifiesAndSecondRunDoesNothing) {
  serve(manifestOf({item("immerground-a", 3000, sha(a)), item("immerground-b", 5000, sha(b))}));
  ASSERT_TRUE(sync());
  EXPECT_EQ(testing::readFile(dir / "immerground-a.mp4"), a);
  EXPECT_EQ(testing::readFile(dir / "immerground-b.mp4"), b);
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{"Beat loops pack Loops: 2 new loop(s) downloaded, 2/2 ready."});
  const std::size_t asked = srv.paths().size();
  ASSERT_TRUE(sync());
  EXPECT_EQ(srv.paths().size(), asked + 1);  // only the manifest
  EXPECT_TRUE(takeLogLines().empty());
  // The digest decides, not the declared size: a file whose size differs is fetched and kept every run.
  serve(manifestOf({item("immerground-a", 3000, sha(a)), item("immerground-b", 1, sha(b))}));
  ASSERT_TRUE(sync());
  EXPECT_EQ(srv.paths().size(), asked + 3);
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{"Beat loops pack Loops: 1 new loop(s) downloaded, 2/2 ready."});
}

TEST_F(BeatLoopPack, TamperedBytesAreNotKept) {
  testing::writeFile(dir / "immerground-b.mp4", std::string(5000, 'x'));  // right size, other bytes
  serve(manifestOf({item("immerground-b", 5000, sha(b))}));
  ASSERT_TRUE(sync());
  EXPECT_EQ(testing::readFile(dir / "immerground-b.mp4"), b);  // replaced
  std::string upper = sha(a);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  serve(manifestOf({item("immerground-b", 5000, sha(b)), item("immerground-a", 3000, upper)}));
  for (int run = 0; run < 2; ++run) {
    Status st = sync();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), "pack Loops item immerground-a: downloaded bytes do not match the manifest sha256 - not kept");
    EXPECT_FALSE(std::filesystem::exists(dir / "immerground-a.mp4"));
  }
}

TEST_F(BeatLoopPack, RefusalsBeforeAnyRequest) {
  const std::string host = kBeatLoopPackHost;
  for (const std::string& addr : std::vector<std::string>{"http://" + host + "/m.json", "https://Content.Lumaweave.net/m.json",
                                  "https://" + host + ":443/m.json", "https://other.example/m.json", "nonsense"}) {
    Status st = beatLoopSync({}, dir.path(), addr, download);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), "pack manifest address \"" + addr + "\" is not on " + host + " - refused");
  }
  EXPECT_TRUE(srv.paths().empty());
}

TEST_F(BeatLoopPack, ManifestAndItemChecks) {
  const std::string good = sha(a);
  struct Case {
    std::string body;
    std::string err;  // empty: success
  } cases[] = {
      {manifestOf({item("/immerground-a", 3000, good)}),
       "pack Loops item id \"/immerground-a\" is not a plain beat-loop name - refused"},
      {manifestOf({item("immerground-a", 0, good)}), "pack Loops item immerground-a declares 0 bytes (limit 67108864) - refused"},
      {manifestOf({item("immerground-a", 67108865, good)}),
       "pack Loops item immerground-a declares 67108865 bytes (limit 67108864) - refused"},
      {manifestOf({item("immerground-a", 67108864, good)}), ""},
      {manifestOf({item("immerground-a", 3000, "abc")}), "pack Loops item immerground-a has no sha256 - refused"},
      {manifestOf({}), "pack manifest " + manifest + " names no pack or no loops"},
      {manifestOf({item("immerground-a", 3000, good)}, ""), "pack manifest " + manifest + " names no pack or no loops"},
  };
  for (const Case& c : cases) {
    serve(c.body);
    Status st = sync();
    EXPECT_EQ(st ? "" : st.error().message(), c.err) << c.body;
  }
  // A manifest one byte over 1 MiB does not parse, even when it is valid JSON.
  std::string big = manifestOf({item("immerground-a", 3000, good)});
  big += std::string(static_cast<std::size_t>(kBeatLoopManifestLimit) + 1 - big.size(), ' ');
  serve(big);
  Status st = sync();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message().rfind("pack manifest " + manifest + " did not parse: ", 0), 0u) << st.error().message();
}

TEST_F(BeatLoopPack, AutoRunLogsAFailureAndGoesOn) {
  srv.set("/lw-content/beat-loops-1/manifest.json", {404, "", 0});
  beatLoopsAutoRun({}, dir.path(), download);
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{"Beat loops: pack manifest " + manifest + ": " + manifest +
                                                     " answered 404 (the content folder is unchanged; existing loops "
                                                     "still work)"});
}

}  // namespace
}  // namespace lw
