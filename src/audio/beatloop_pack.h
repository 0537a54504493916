// The beat-loop pack: a manifest on the content host lists loop files with their sizes and SHA-256
// digests, and the sync brings the content folder up to date with it, adding or replacing only verified
// files through atomic writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/task.h"

namespace lw {

inline constexpr const char* kBeatLoopPackHost = "content.lumaweave.net";
inline constexpr std::int64_t kBeatLoopManifestLimit = 1048576;
inline constexpr std::int64_t kBeatLoopFileLimit = 67108864;

// One loop of the manifest: the file id + ".mp4", its size and its digest.
struct BeatLoopItem {
  std::string ID;
  std::int64_t Bytes = 0;
  std::string SHA256;
};
template <class IO>
void jsonFields(IO& io, BeatLoopItem& i) {
  io("id", i.ID);
  io("bytes", i.Bytes);
  io("sha256", i.SHA256);
}

// The manifest; keys not listed are ignored.
struct beatLoopManifest {
  std::string Pack;
  std::vector<BeatLoopItem> Items;
};
template <class IO>
void jsonFields(IO& io, beatLoopManifest& m) {
  io("pack", m.Pack);
  io("items", m.Items);
}

// The manifest from its body (at most 1 MiB).
Result<beatLoopManifest> decodeBeatLoopManifest(std::string_view body);

// The built-in manifest addresses.
std::vector<std::string> beatLoopManifests();

using PackDownload = std::function<Result<std::string>(const CancelToken&, const std::string& address, std::int64_t limit)>;

Status beatLoopSync(const CancelToken& ctx, const std::filesystem::path& contentDir, const std::string& manifest,
                    const PackDownload& download);
// Every built-in manifest in turn; each failure is logged and the next manifest still runs.
void beatLoopsAutoRun(const CancelToken& ctx, const std::filesystem::path& contentDir,
                      const PackDownload& download = {});

// The lowercase hex SHA-256 of the file, or "" when it cannot be read.
std::string shaOfFile(const std::filesystem::path& path);

}  // namespace lw
