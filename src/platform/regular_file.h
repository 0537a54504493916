// Reading a file the user named, only when it is a regular file: a symbolic link is followed, but a
// device, FIFO, socket or folder is refused before anything is read from it (and without blocking).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/error.h"

namespace lw {

extern const Error errNotRegularFile;  // "not a regular file"

class RegularFile {
 public:
  // Fails with "stat <path>: <reason>" when the path cannot be examined, with errNotRegularFile for any other
  // kind of file (also one swapped in between the check and the opening), or with the open error.
  static Result<RegularFile> open(const std::filesystem::path& path);

  RegularFile(RegularFile&&) noexcept;
  RegularFile& operator=(RegularFile&&) noexcept;
  ~RegularFile();

  std::int64_t size() const { return size_; }
  std::int64_t mtimeNs() const { return mtimeNs_; }

  // The whole content, reading at most one byte beyond cap; "file exceeds <cap> bytes" for a larger file.
  Result<std::vector<std::uint8_t>> readAll(std::uintmax_t cap);

 private:
  RegularFile(int fd, std::filesystem::path path, std::int64_t size, std::int64_t mtimeNs)
      : fd_(fd), path_(std::move(path)), size_(size), mtimeNs_(mtimeNs) {}
  int fd_ = -1;
  std::filesystem::path path_;
  std::int64_t size_ = 0;
  std::int64_t mtimeNs_ = 0;
};

}  // namespace lw
