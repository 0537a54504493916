#include "project/scene_order.h"

#include <algorithm>

namespace lw {

bool moveScene(Project& p, long long from, long long to) {
  if (!p.scenes || p.scenes->empty()) return false;
  auto& v = *p.scenes;
  const long long last = static_cast<long long>(v.size()) - 1;
  if (from < 0 || from > last) return false;
  to = std::clamp(to, 0LL, last);
  if (from == to) return false;
  Scene moved = std::move(v[static_cast<std::size_t>(from)]);
  v.erase(v.begin() + from);
  v.insert(v.begin() + to, std::move(moved));
  return true;
}

}  // namespace lw
