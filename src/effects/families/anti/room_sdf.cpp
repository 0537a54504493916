#include "effects/families/anti/room_sdf.h"

namespace lw {

std::shared_ptr<const roomSDF> BuildRoomSDF(const depthMap*, int nx, int ny, int nz) {
  auto s = std::make_shared<roomSDF>();
  s->nx = nx > 0 ? nx : 0;
  s->ny = ny > 0 ? ny : 0;
  s->nz = nz > 0 ? nz : 0;
  s->d.assign(static_cast<std::size_t>(s->nx) * static_cast<std::size_t>(s->ny) * static_cast<std::size_t>(s->nz), 1.0f);
  return s;
}

}  // namespace lw
