#include "audio/showaudio/show_audio_wav.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>

namespace lw {
namespace {

std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string chunk(std::string_view id, std::string_view body, bool pad = true) {
  std::string c = std::string(id) + le32(static_cast<std::uint32_t>(body.size())) + std::string(body);
  if (pad && body.size() % 2) c += '\0';
  return c;
}
std::string fmt(std::uint16_t channels = 2, std::uint32_t rate = 44100, std::uint16_t bits = 16) {
  const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
  return chunk("fmt ", le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits));
}
// frames stereo frames, frame i = (i, -i).
std::string data(int frames) {
  std::string d;
  for (int i = 0; i < frames; ++i) d += le16(static_cast<std::uint16_t>(i)) + le16(static_cast<std::uint16_t>(-i));
  return chunk("data", d);
}
std::string riff(const std::string& chunks, int sizeDelta = 0) {
  return "RIFF" + le32(static_cast<std::uint32_t>(chunks.size() + 4 + sizeDelta)) + "WAVE" + chunks;
}

std::string gzip(std::string_view raw) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, raw.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The whole path a built-in recording takes: unpack, then decode under the id with loop 0..loopEnd.
std::string verdict(const std::string& gz, const std::string& id = "ghost", int loopEnd = 4) {
  auto wav = unpackEmbeddedWAV(gz);
  if (!wav) return wav.error().message();
  auto pcm = showAudioDecodeWAV(id, *wav, 0, loopEnd);
  return pcm ? "ok" : pcm.error().message();
}

std::string sized(std::size_t unpacked) {
  std::string raw = "RIFF" + le32(0) + "WAVE";
  raw.resize(unpacked, '\0');
  return gzip(raw);
}

TEST(ShowAudioWAV, VerdictTable) {
  const std::string bad = "invalid reviewed show audio WAV";
  const std::string good = riff(fmt() + data(4));
  struct Case {
    const char* name;
    std::string gz;
    std::string want;
    std::string id = "ghost";
    int loopEnd = 4;
  } cases[] = {
      {"canonical", gzip(good), "ok"},
      {"longer than the loop", gzip(good), "ok", "ghost", 3},
      {"odd chunk with its pad byte", gzip(riff(fmt() + chunk("junk", "abc") + data(4))), "ok"},
      {"odd last chunk without pad byte", gzip(riff(fmt() + data(4) + chunk("junk", "abc", false))), bad},
      {"LIST chunk skipped", gzip(riff(fmt() + chunk("LIST", "INFOxxxx") + data(4))), "ok"},
      {"trailing byte", gzip(good + "x"), bad},
      {"trailing byte counted in RIFF", gzip(riff(fmt() + data(4) + "x")), bad},
      {"RIFF size +1", gzip(riff(fmt() + data(4), 1)), bad},
      {"RIFF size -1", gzip(riff(fmt() + data(4), -1)), bad},
      {"mono", gzip(riff(fmt(1) + data(4))), bad},
      {"48 kHz", gzip(riff(fmt(2, 48000) + data(4))), bad},
      {"24-bit", gzip(riff(fmt(2, 44100, 24) + data(4))), bad},
      {"6-byte data chunk", gzip(riff(fmt() + chunk("data", "abcdef"))), bad},
      {"empty data (44 bytes)", gzip(riff(fmt() + chunk("data", ""))), bad},
      {"second data chunk", gzip(riff(fmt() + data(4) + data(4))), bad},
      {"second fmt chunk", gzip(riff(fmt() + fmt() + data(4))), bad},
      {"no fmt chunk", gzip(riff(chunk("pad ", "12345678") + data(4))), bad},
      {"loop end one frame past the end", gzip(good), bad, "ghost", 5},
      {"id with a slash", gzip(good), bad, "ghost/arrive"},
      {"two gzip members", gzip(good) + gzip(good), "trailing embedded WAV data"},
      {"16,777,216 unpacked bytes", sized(16777216), bad},  // passes the unpacker, not the 11 MiB decoder
      {"16,777,217 unpacked bytes", sized(16777217), "embedded WAV exceeds limit"},
      {"11 bytes", gzip(good.substr(0, 11)), "invalid embedded WAV header"},
      {"RIFX", gzip("RIFX" + good.substr(4)), "invalid embedded WAV header"},
      {"not gzip", good, "gzip: incorrect header check"},
      {"cut gzip", gzip(good).substr(0, 20), "gzip: unexpected EOF"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.gz, c.id, c.loopEnd), c.want) << c.name;
}

TEST(ShowAudioWAV, ExactLimitPassesTheUnpacker) {
  auto wav = unpackEmbeddedWAV(sized(16777216));
  ASSERT_TRUE(wav) << wav.error().message();
  EXPECT_EQ(wav->size(), 16777216u);
}

TEST(ShowAudioWAV, CorruptChecksumIsAReadError) {
  std::string gz = gzip(riff(fmt() + data(4)));
  gz[gz.size() - 6] ^= 1;  // a CRC-32 byte of the trailer
  EXPECT_EQ(verdict(gz), "gzip: incorrect data check");
}

TEST(ShowAudioWAV, DecodeFillsThePCM) {
  auto pcm = showAudioDecodeWAV("ghost_arrive", riff(fmt() + data(4)), 0, 3);
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->ID, "ghost_arrive");
  EXPECT_EQ(pcm->Samples, (std::vector<std::int16_t>{0, 0, 1, -1, 2, -2, 3, -3}));
  EXPECT_EQ(pcm->LoopStart, 0);
  EXPECT_EQ(pcm->LoopEnd, 3);
}

TEST(ShowAudioWAV, ReadEmbeddedWAVAddsGzAndKeepsReadErrors) {
  std::map<std::string, std::string, std::less<>> files{{"a/x.wav.gz", gzip(riff(fmt() + data(4)))}};
  EmbeddedFileReader fs = [&](std::string_view p) -> Result<std::string> {
    auto it = files.find(p);
    if (it == files.end()) return std::unexpected(errNotExist);
    return it->second;
  };
  EXPECT_TRUE(readEmbeddedWAV(fs, "a/x.wav"));
  auto missing = readEmbeddedWAV(fs, "a/y.wav");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(errorIs(missing.error(), errNotExist));
}

}  // namespace
}  // namespace lw
