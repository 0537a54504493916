#pragma once

namespace lw {

// Process entry: window-less modes, start-up, the message loop and shutdown.
int appMain(int argc, char** argv);

}  // namespace lw
