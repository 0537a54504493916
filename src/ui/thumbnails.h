// Effect thumbnails for the hover preview of drop-down rows. A request answers the cached picture of that
// effect or nothing; in the latter case one background render starts (never more than one at a time) and
// the control window repaints when it is done. An effect whose render failed is remembered and not
// rendered again, so a faulty effect under the mouse costs one render and one log line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "render/frame.h"

namespace lw {

// Renders an effect's thumbnail: id, colour as hex text (empty: the effect's default), width, height.
using FxThumbRenderer = std::function<Frame(const std::string& id, const std::string& colour, int w, int h)>;
// Installed at start-up by the effect catalogue; without one every request answers nothing.
void setFxThumbRenderer(FxThumbRenderer r);
// Runs after a render finished (default: repaint the control window). Any thread.
void setThumbReadyHook(std::function<void()> hook);

std::shared_ptr<const Frame> fxThumbRequest(const std::string& id, int w, int h);

// Tests: wait until no render runs; forget the cache, the failures, the renderer and the hook.
bool waitThumbIdleForTesting(Clock::Duration d);
void resetThumbsForTesting();

}  // namespace lw
