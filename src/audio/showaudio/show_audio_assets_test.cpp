#include "audio/showaudio/show_audio_assets.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/atomic_file.h"

namespace lw {
namespace {

std::string sha256(const std::string& bytes) {
  std::istringstream in(bytes);
  auto d = buildStreamSHA256(in);
  return d ? *d : "";
}

// Reads, pins and decodes one shipped recording as the runtime does; "" when it verifies.
std::string verify(std::string_view dir, const showAudioAssetSpec& spec, const std::string& id) {
  auto wav = readEmbeddedWAV(readShowAudioEmbedded, std::string(dir) + spec.file);
  if (!wav) return spec.file + ": " + wav.error().message();
  const std::string got = sha256(*wav);
  if (got != spec.sha) return spec.file + ": digest " + got;
  auto pcm = showAudioDecodeWAV(id, *wav, 0, spec.frames);
  if (!pcm) return spec.file + ": " + pcm.error().message();
  return "";
}

TEST(ShowAudioAssets, EveryShippedRecordingVerifiesAgainstItsPin) {
  ASSERT_EQ(showAudioMusicSpecs().size(), 4u);
  ASSERT_EQ(showAudioSFXSpecs().size(), 8u);
  for (const auto& [family, spec] : showAudioMusicSpecs()) EXPECT_EQ(verify(kShowAudioMusicDir, spec, family), "");
  for (const auto& [key, spec] : showAudioSFXSpecs()) {
    std::string id = key;
    id[id.find('/')] = '_';
    EXPECT_EQ(verify(kShowAudioSFXDir, spec, id), "");
    EXPECT_LE(spec.frames, 176400) << key;
    EXPECT_TRUE(showAudioSFXReviewed().contains(key)) << key;
    auto viaReader = showAudioSFXRead(spec.file);
    ASSERT_TRUE(viaReader) << key;
    EXPECT_EQ(sha256(*viaReader), spec.sha);
  }
  EXPECT_EQ(showAudioEmbeddedAssets().size(), 12u);
}

TEST(ShowAudioAssets, OneCharacterOffDigestIsRefused) {
  auto spec = showAudioMusicSpecs().at("ghost");
  spec.sha.back() = spec.sha.back() == '0' ? '1' : '0';
  EXPECT_NE(verify(kShowAudioMusicDir, spec, "ghost"), "");
}

TEST(ShowAudioAssets, MissingFileIsNotFound) {
  auto r = readEmbeddedWAV(readShowAudioEmbedded, "assets/showaudio/sfx/nothing.wav");
  ASSERT_FALSE(r);
  EXPECT_TRUE(errorIs(r.error(), errNotExist));
}

}  // namespace
}  // namespace lw
