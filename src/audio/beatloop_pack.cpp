#include "audio/beatloop_pack.h"

#include <sstream>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/json_record.h"
#include "base/log.h"
#include "effects/catalog/pack_fetch.h"
#include "render/beat_loop.h"

namespace lw {
namespace {

// True for "https://<pack host>/..." exactly: the scheme in any case, the host byte for byte, no port and
// no user part.
bool onPackHost(const std::string& address) {
  const auto sep = address.find("://");
  if (sep == std::string::npos) return false;
  std::string scheme = address.substr(0, sep);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string rest = address.substr(sep + 3);
  const std::string host = rest.substr(0, rest.find_first_of("/?#"));
  return scheme == "https" && host == kBeatLoopPackHost;
}

std::string shaOfBytes(const std::string& bytes) {
  std::istringstream in(bytes);
  auto d = buildStreamSHA256(in);
  return d ? *d : "";
}

}  // namespace

std::vector<std::string> beatLoopManifests() {
  return {std::string("https://") + kBeatLoopPackHost + "/lw-content/beat-loops-1/manifest.json"};
}

Result<beatLoopManifest> decodeBeatLoopManifest(std::string_view body) {
  if (static_cast<std::int64_t>(body.size()) > kBeatLoopManifestLimit) {
    return fail(Error(format("longer than %d bytes", kBeatLoopManifestLimit)));
  }
  beatLoopManifest m;
  if (Status st = json::unmarshal(body, m); !st) return fail(st.error());
  return m;
}

std::string shaOfFile(const std::filesystem::path& path) {
  auto d = buildFileSHA256(path);
  return d ? *d : "";
}

Status beatLoopSync(const CancelToken& ctx, const std::filesystem::path& contentDir, const std::string& manifest,
                    const PackDownload& download) {
  if (!onPackHost(manifest)) {
    return fail(Error(format("pack manifest address %q is not on %s - refused", manifest, kBeatLoopPackHost)));
  }
  auto body = download(ctx, manifest, kBeatLoopManifestLimit);
  if (!body) return fail(Error(format("pack manifest %s: %w", manifest, body.error()), body.error()));
  auto parsed = decodeBeatLoopManifest(*body);
  if (!parsed) return fail(Error(format("pack manifest %s did not parse: %w", manifest, parsed.error()), parsed.error()));
  const beatLoopManifest& m = *parsed;
  if (m.Pack.empty() || m.Items.empty()) return fail(Error(format("pack manifest %s names no pack or no loops", manifest)));
  const std::string base = manifest.substr(0, manifest.rfind('/') + 1);
  int fresh = 0, ready = 0;
  for (const BeatLoopItem& it : m.Items) {
    if (!isBeatLoopName(it.ID) || it.ID.find_first_of("/\\") != std::string::npos) {
      return fail(Error(format("pack %s item id %q is not a plain beat-loop name - refused", m.Pack, it.ID)));
    }
    if (it.Bytes < 1 || it.Bytes > kBeatLoopFileLimit) {
      return fail(Error(format("pack %s item %s declares %d bytes (limit %d) - refused", m.Pack, it.ID, it.Bytes,
                               kBeatLoopFileLimit)));
    }
    if (it.SHA256.size() != 64) return fail(Error(format("pack %s item %s has no sha256 - refused", m.Pack, it.ID)));
    const std::filesystem::path target = contentDir / (it.ID + ".mp4");
    std::error_code ec;
    const auto size = std::filesystem::file_size(target, ec);
    const bool present = !ec && static_cast<std::int64_t>(size) == it.Bytes && shaOfFile(target) == it.SHA256;
    if (!present) {
      auto bytes = download(ctx, base + it.ID + ".mp4", kBeatLoopFileLimit);
      if (!bytes) return fail(Error(format("pack %s item %s: %w", m.Pack, it.ID, bytes.error()), bytes.error()));
      if (shaOfBytes(*bytes) != it.SHA256) {
        return fail(Error(format("pack %s item %s: downloaded bytes do not match the manifest sha256 - not kept", m.Pack, it.ID)));
      }
      if (Status w = writeFileAtomic(target, *bytes); !w) {
        return fail(Error(format("pack %s item %s: could not save: %w", m.Pack, it.ID, w.error()), w.error()));
      }
      ++fresh;
    }
    ++ready;
  }
  if (fresh > 0) {
    logf("Beat loops pack %s: %d new loop(s) downloaded, %d/%d ready.", m.Pack, fresh, ready, m.Items.size());
  }
  return {};
}

void beatLoopsAutoRun(const CancelToken& ctx, const std::filesystem::path& contentDir, const PackDownload& download) {
  const PackDownload fetch = download ? download : [](const CancelToken& c, const std::string& a, std::int64_t l) {
    return hwFetchBytes(c, a, l);
  };
  for (const std::string& manifest : beatLoopManifests()) {
    if (Status st = beatLoopSync(ctx, contentDir, manifest, fetch); !st) {
      logf("Beat loops: %v (the content folder is unchanged; existing loops still work)", st.error());
    }
  }
}

}  // namespace lw
