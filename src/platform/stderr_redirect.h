// Sends the process's standard error to a file for the object's life (tests capture the log this way).
#pragma once

#include <string>

namespace lw {

class StderrToFile {
 public:
  explicit StderrToFile(const std::string& path);  // created or truncated, 0600
  ~StderrToFile();
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace lw
