// Captures what the program logs during a test: standard error goes to a file for the capture's life
// and the log is opened in a temporary folder; text() returns both.
#pragma once

#include <memory>
#include <string>

namespace lw {
class StderrToFile;
}

namespace lw::testing {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const;
  const std::string& folder() const { return dir_; }

 private:
  std::string dir_;
  std::string errPath_;
  std::unique_ptr<StderrToFile> redirect_;
};

// A fresh temporary folder under /tmp.
std::string makeTempDir(const char* prefix);

// Count of non-overlapping occurrences of needle in hay.
int countOf(const std::string& hay, const std::string& needle);

}  // namespace lw::testing
