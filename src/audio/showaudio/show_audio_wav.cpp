#include "audio/showaudio/show_audio_wav.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace lw {

namespace {

std::string gzipError(const z_stream& z, int rc) {
  return std::string("gzip: ") + (z.msg ? z.msg : (rc == Z_BUF_ERROR ? "unexpected EOF" : "stream error"));
}

std::uint32_t le32(std::string_view b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(std::string_view b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

Result<std::string> unpackEmbeddedWAV(std::string_view gz) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fail("gzip: cannot start the reader");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  std::string out;
  const std::size_t cap = kEmbeddedWAVLimit + 1;
  std::string readErr;
  bool ended = false;
  while (out.size() < cap) {
    const std::size_t chunk = std::min<std::size_t>(cap - out.size(), 1u << 20);
    const std::size_t before = out.size();
    out.resize(before + chunk);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = static_cast<uInt>(chunk);
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.resize(before + chunk - z.avail_out);
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (rc != Z_OK) {
      readErr = gzipError(z, rc);
      break;
    }
    if (z.avail_in == 0 && z.avail_out != 0) {
      readErr = "gzip: unexpected EOF";
      break;
    }
  }
  const std::size_t left = z.avail_in;
  const int closeRc = inflateEnd(&z);
  if (!readErr.empty()) return fail(readErr);
  if (closeRc != Z_OK) return fail("gzip: cannot close the reader");
  if (out.size() > kEmbeddedWAVLimit) return fail("embedded WAV exceeds limit");
  if (ended && left > 0) return fail("trailing embedded WAV data");
  if (out.size() < 12 || out.compare(0, 4, "RIFF") != 0 || out.compare(8, 4, "WAVE") != 0) {
    return fail("invalid embedded WAV header");
  }
  return out;
}

Result<std::string> readEmbeddedWAV(const EmbeddedFileReader& fs, std::string_view path) {
  auto gz = fs(std::string(path) + ".gz");
  if (!gz) return std::unexpected(gz.error());
  return unpackEmbeddedWAV(*gz);
}

Result<showAudioPCM> showAudioDecodeWAV(std::string id, std::string_view b, int loopStart, int loopEnd) {
  auto refuse = [] { return fail("invalid reviewed show audio WAV"); };
  const std::size_t n = b.size();
  if (n < 44 || n > (11u << 20)) return refuse();
  if (b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE" || std::size_t{le32(b, 4)} + 8 != n) return refuse();
  bool fmtSeen = false;
  std::string_view data;
  bool dataSeen = false;
  std::size_t pos = 12;
  while (pos <= n && n - pos >= 8) {
    const std::string_view ckID = b.substr(pos, 4);
    const std::size_t size = le32(b, pos + 4);
    const std::size_t body = pos + 8;
    if (size > n - body) return refuse();
    if (ckID == "data") {
      if (dataSeen || size % 4 != 0) return refuse();
      dataSeen = true;
      data = b.substr(body, size);
    } else if (ckID == "fmt ") {
      if (fmtSeen || size < 16) return refuse();
      if (le16(b, body) != 1 || le16(b, body + 2) != 2 || le32(b, body + 4) != 44100 ||
          le32(b, body + 8) != 176400 || le16(b, body + 12) != 4 || le16(b, body + 14) != 16) {
        return refuse();
      }
      fmtSeen = true;
    }
    pos = body + size + (size & 1);
  }
  if (pos != n || !fmtSeen || data.empty()) return refuse();
  showAudioPCM p;
  p.ID = std::move(id);
  p.Samples.resize(data.size() / 2);
  for (std::size_t i = 0; i < p.Samples.size(); ++i) p.Samples[i] = static_cast<std::int16_t>(le16(data, 2 * i));
  p.LoopStart = loopStart;
  p.LoopEnd = loopEnd;
  if (!p.validate()) return refuse();
  return p;
}

}  // namespace lw
