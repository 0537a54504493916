#include "mapping/zezi_inverse.h"

namespace lw {

std::shared_ptr<const scanInverse> zeziInverseFor(const MapCfg&, const std::vector<Surface>&, std::int64_t,
                                                  std::int64_t) {
  return nullptr;
}

}  // namespace lw
