// The focus highlight: one surface lit alone in white so the user can see which real object it is.
#pragma once

#include <string>

namespace lw {

class Renderer;
struct Frame;

// Clears the frame and writes the final mask of the first plan (in plan order) whose surface id is id
// into all four bytes of its pixels. False, with the frame left black, when no plan carries that id.
bool renderFocusWhite(Renderer& r, Frame& f, const std::string& id);

}  // namespace lw
