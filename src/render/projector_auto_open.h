// Reopens the projector window at start-up when it was open at the last close.
#pragma once

namespace lw {

// Stand-in until the projector window exists: nothing opens.
void autoOpenProjector();

}  // namespace lw
