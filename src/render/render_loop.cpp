#include "render/render_loop.h"

namespace lw {

void renderLoop(Signal& quit) { quit.wait(); }

}  // namespace lw
