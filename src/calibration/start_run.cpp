#include "calibration/start_run.h"

#include <mutex>

namespace lw {
namespace {
std::mutex mu;
std::string& value() {
  static std::string v;
  return v;
}
}  // namespace

void setStartRunName(std::string name) {
  std::lock_guard lock(mu);
  value() = std::move(name);
}

std::string startRunName() {
  std::lock_guard lock(mu);
  return value();
}

}  // namespace lw
