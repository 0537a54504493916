// Replays the kept inputs of every fuzz target through its entry point, so an input that once failed keeps
// passing in the ordinary sanitizer build.
//
//   lw_fuzz_replay                    every target over its seed folders and kept inputs
//   lw_fuzz_replay NAME               one target over the same
//   lw_fuzz_replay NAME FILE...       one target over the given files (to look at a new failing input)
//
// A sanitizer report ends the process; the input being run is printed first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

#define LW_FUZZ_ENTRY(name, kept, seeds) extern "C" int lwFuzz_##name(const std::uint8_t* data, std::size_t size);
#include "fuzz_targets.inc"
#undef LW_FUZZ_ENTRY

namespace {

struct Target {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
  const char* kept;   // the target's kept inputs; may be missing while there are none
  const char* seeds;  // ';'-separated folders, all present
};

const Target kTargets[] = {
#define LW_FUZZ_ENTRY(name, kept, seeds) {#name, lwFuzz_##name, kept, seeds},
#include "fuzz_targets.inc"
#undef LW_FUZZ_ENTRY
};

bool runFile(const Target& t, const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "%s: cannot read %s\n", t.name, file.c_str());
    return false;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "%s: %s\n", t.name, file.c_str());
  // A copy of exactly the input's size, so reading one byte too far is caught.
  std::vector<std::uint8_t> exact(bytes);
  t.run(exact.empty() ? nullptr : exact.data(), exact.size());
  return true;
}

void addFiles(const fs::path& folder, std::vector<fs::path>& files) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
}

bool replay(const Target& t) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (fs::is_directory(t.kept, ec)) addFiles(t.kept, files);
  std::string_view rest = t.seeds;
  while (!rest.empty()) {
    auto semi = rest.find(';');
    fs::path folder(std::string(rest.substr(0, semi)));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    if (!fs::is_directory(folder, ec)) {
      std::fprintf(stderr, "%s: the seed folder %s is missing\n", t.name, folder.c_str());
      return false;
    }
    addFiles(folder, files);
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    if (!runFile(t, file)) return false;
  }
  std::printf("%s: %zu inputs replayed\n", t.name, files.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    bool ok = true;
    for (const Target& t : kTargets) ok = replay(t) && ok;
    return ok ? 0 : 1;
  }
  const Target* t = std::find_if(std::begin(kTargets), std::end(kTargets),
                                 [&](const Target& x) { return std::string_view(x.name) == argv[1]; });
  if (t == std::end(kTargets)) {
    std::fprintf(stderr, "no fuzz target named %s; the targets are:", argv[1]);
    for (const Target& x : kTargets) std::fprintf(stderr, " %s", x.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (argc == 2) return replay(*t) ? 0 : 1;
  for (int i = 2; i < argc; ++i) {
    if (!runFile(*t, argv[i])) return 1;
  }
  return 0;
}
