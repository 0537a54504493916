// Copying a project's pictures and personal videos into the data folder's shared content folder, so the
// show still finds them when the project's own folder is cleaned up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace lw {

// The shared content folder of this run: empty until a copy has finished. Safe from any thread.
std::filesystem::path sharedContentDir();
void setSharedContentDir(const std::filesystem::path& dir);

struct CopyPicturesResult {
  bool ran = false;  // false when the source was empty or a folder could not be made or listed
  int copied = 0;
  int already = 0;
  int failed = 0;  // qualifying files that could not be copied completely
  std::uint64_t bytes = 0;
};

// Whether a file name is a picture (.png, .jpg, .jpeg, .gif, any case) or a video (isVideo).
bool pictureOrVideoName(const std::string& name, const std::function<bool(const std::string&)>& isVideo);

// Copies the qualifying regular files of source (not its sub-folders) into dest, each through a temporary
// file and a rename; a file of the same name and size already in dest is left alone. On completion dest
// becomes the shared content folder. Everything is reported through the log.
CopyPicturesResult copyPicturesInto(const std::filesystem::path& source, const std::filesystem::path& dest,
                                    const std::function<bool(const std::string&)>& isVideo);

}  // namespace lw
