#include "testing/log_capture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/log.h"
#include "platform/stderr_redirect.h"

namespace lw::testing {

std::string makeTempDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  char* d = mkdtemp(tmpl.data());
  return d ? std::string(d) : std::string("/tmp");
}

int countOf(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
  return n;
}

namespace {
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
}  // namespace

LogCapture::LogCapture() {
  dir_ = makeTempDir("lwlog");
  errPath_ = dir_ + "/stderr.txt";
  redirect_ = std::make_unique<StderrToFile>(errPath_);
  resetLogForTesting();
  openLog(dir_);
}

LogCapture::~LogCapture() = default;

std::string LogCapture::text() const {
  std::fflush(stderr);
  return slurp(errPath_) + slurp(dir_ + "/lumaweave-native.log");
}

}  // namespace lw::testing
