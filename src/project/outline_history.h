// The outline history: the last 15 versions of a project's outlines, each a snapshot file, a thumbnail and
// one line of an index, in a folder per project under the data folder's "native-maps". A set of free
// functions over a folder path; every operation on a folder's files runs under that folder's mutex.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "project/history_image.h"
#include "project/custom_objects.h"

namespace lw {

inline constexpr std::size_t kOutlineHistoryKeep = 15;

struct outlineHistoryEntry {
  std::string ID;            // "oh-YYYYMMDD-HHMMSS-xxxxxx"
  std::int64_t At = 0;       // Unix seconds
  std::int64_t Order = 0;    // Unix nanoseconds; the sort key
  std::int64_t Count = 0;    // surfaces in the snapshot
  std::string Fingerprint;
  std::string File;          // snapshot file name
  std::string Thumb;         // thumbnail file name; empty when none was saved
  std::string Photo;         // room photo drawn under the thumbnail; empty when none
  Size2 Scene{};
  bool operator==(const outlineHistoryEntry&) const = default;
};

struct outlineHistoryIndex {
  std::int64_t Version = 0;
  std::vector<outlineHistoryEntry> Entries;  // newest first
};

// <dataDir>/native-maps/<project base name>.outline-history ("project" for an empty or "." base name).
std::filesystem::path outlineHistoryDir(const std::filesystem::path& dataDir, const std::filesystem::path& projectPath);

// SHA-256 (64 lower-case hex digits) of the set's compact encoding, or "invalid:" and the error text.
std::string outlineHistoryFingerprint(const customObjectSet& set);

// The folder's mutex (made on first use, keyed by the path as given).
std::mutex& outlineHistoryLock(const std::filesystem::path& folder);

// Pending skips: a recording of this folder and fingerprint consumes one and writes nothing.
std::string outlineHistorySkipKey(const std::filesystem::path& folder, const std::string& fingerprint);
void outlineHistorySkipNext(const std::filesystem::path& folder, const std::string& fingerprint);
bool outlineHistoryConsumeSkip(const std::filesystem::path& folder, const std::string& fingerprint);
void outlineHistoryCancelSkip(const std::filesystem::path& folder, const std::string& fingerprint);

// The index as stored, or a list rebuilt from the snapshot files when the index is missing, damaged or of
// another version. Takes no lock; callers hold the folder's mutex.
outlineHistoryIndex outlineHistoryReadIndex(const std::filesystem::path& folder);

// Copy of the entries, newest first (under the folder's mutex).
std::vector<outlineHistoryEntry> listOutlineHistory(const std::filesystem::path& folder);
Result<customObjectSet> loadOutlineHistorySet(const std::filesystem::path& folder, const std::string& id);
// Full path of the version's thumbnail; empty when the id is not listed or has none.
std::filesystem::path outlineHistoryThumbPath(const std::filesystem::path& folder, const std::string& id);

struct OutlineHistoryRecorded {
  bool recorded = false;
  outlineHistoryEntry entry;  // the new one, the existing newest one, or one holding only the fingerprint
};

// Records one version unless a pending skip or the newest entry's fingerprint says it is not new; prunes
// entries past the fifteenth once the new index is written.
Result<OutlineHistoryRecorded> recordOutlineHistory(const std::filesystem::path& folder, const RgbaImage* thumb,
                                                    const std::string& photoPath,
                                                    std::chrono::system_clock::time_point t,
                                                    const customObjectSet& set);

// A w x h picture (at least 8 x 8) of the outlines over the photo (scaled to fit, nearest neighbour) or
// over a dark background.
RgbaImage renderOutlineHistoryThumb(const RgbaImage* photo, int w, int h, const customObjectSet& set);

// RGBA colour of a surface class's outline; opaque white for an unknown class.
std::array<std::uint8_t, 4> histClassColor(const std::string& cls);
bool histFinite(double x);
// One thick line; endpoints are clamped to just outside the picture, pixels outside are never touched.
void drawLineHist(RgbaImage& img, std::array<std::uint8_t, 4> colour, int width, double x0, double y0, double x1,
                  double y1);

// "Oct 6 09:05:03.250 - 3 outlines", with " (outlines only)" and " (! from WxH)" marks.
std::string outlineHistoryLabel(const outlineHistoryEntry& e, Size2 current);

}  // namespace lw
