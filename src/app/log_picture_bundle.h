// The small room pictures a manual log send may carry: picked from the data folder, shrunk to JPEG and
// bundled under a size budget.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace lw {

inline constexpr int kLogImageMax = 5;
inline constexpr int kLogImageSide = 640;
inline constexpr int kLogImageQuality = 55;
inline constexpr std::size_t kLogImageBudget = 500'000;  // Base64 characters over all records

// One photo record (JSON keys h, jpeg_b64, name, w).
struct logImage {
  std::string name;
  int w = 0;
  int h = 0;
  std::string jpegB64;
};

struct ShrunkJPEG {
  std::string jpeg;
  int width = 0;
  int height = 0;
};

bool fileOK(const std::filesystem::path& path);
// The last path, in byte order, of the files matching a shell-style pattern in one folder.
std::pair<std::filesystem::path, bool> newestByName(const std::filesystem::path& pattern);
std::vector<std::filesystem::path> logImageCandidates(const std::filesystem::path& dataDir);
// Decodes the picture, samples it (nearest neighbour) to a longest side of at most `side` and encodes it.
Result<ShrunkJPEG> logShrinkJPEG(const std::filesystem::path& path, int side, int quality);
// The records in candidate order and their total Base64 length.
std::pair<std::vector<logImage>, std::size_t> logImageBundle(const std::filesystem::path& dataDir);

}  // namespace lw
