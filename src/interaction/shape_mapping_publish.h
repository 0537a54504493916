// Publishes the saved shape-mapping document to the show at start-up.
#pragma once

namespace lw {

// Stand-in until the shape-mapping canvas exists: there is no document to publish.
void hmStartupPublish();

}  // namespace lw
