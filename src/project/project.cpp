#include "project/project.h"

namespace lw {

std::uint64_t RecordId::next() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

bool MapCfg::hasRetiredVehicleData() const {
  std::string_view s = car_scan.text;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return !s.empty() && s != "null";
}

bool uncalibratedShow(const Project* p) {
  if (p == nullptr || p->surfaceCount() == 0) return false;
  if (p->map.mode == "manual") {
    for (const Point& c : p->map.manual) {
      if (c[0] != 0 || c[1] != 0) return false;
    }
  }
  return p->pairCount() == 0;
}

}  // namespace lw
