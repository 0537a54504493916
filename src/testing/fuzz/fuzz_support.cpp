#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "testing/fuzz/fuzz_target.h"

namespace lw::fuzz {

namespace {

struct Folder {
  std::filesystem::path path;
  Folder() {
    auto base = std::filesystem::temp_directory_path();
    std::random_device rd;
    for (unsigned i = 0;; ++i) {
      path = base / ("lw-fuzz-" + std::to_string(rd()));
      std::error_code ec;
      if (std::filesystem::create_directory(path, ec)) break;
      if (i > 100) {
        std::fprintf(stderr, "fuzz: cannot make a temporary folder: %s\n", ec.message().c_str());
        std::abort();
      }
    }
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: check failed: %s\n", what);
  std::abort();
}

const std::filesystem::path& tempDir() {
  static Folder folder;
  return folder.path;
}

std::filesystem::path writeTemp(std::string_view name, std::string_view bytes) {
  auto p = tempDir() / name;
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f.flush()) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", p.c_str());
    std::abort();
  }
  return p;
}

}  // namespace lw::fuzz
