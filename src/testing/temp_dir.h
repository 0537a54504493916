// A fresh folder under the system's temporary folder for one test, removed with everything in it at the
// end of the test.
#pragma once

#include <filesystem>
#include <string_view>

namespace lw::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes bytes to path, creating its folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// The whole content of path; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace lw::testing
