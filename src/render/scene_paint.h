// The renderer's scene painting entry. Until the full scene painter lands, Renderer::RenderScene paints
// through a replaceable painter slot whose default is a STAND-IN: every covered pixel of every visible
// surface plan is coloured by the pixel router for the surface's effect assignment, weighted by the plan's
// mask, brightness and opacity. Pictures, videos, output corrections and the effect context are the later
// painter's.
#pragma once

#include <chrono>
#include <functional>

#include "project/project.h"

namespace lw {

class Renderer;
struct Frame;

using ScenePainter = std::function<void(Renderer&, const Scene&, Frame&, std::chrono::system_clock::time_point clockAt,
                                        double t, double inten)>;

// Replaces the painter (tests, the full painter at start-up); an empty one restores the stand-in.
void setScenePainter(ScenePainter p);

// The stand-in painter itself.
void paintSceneByRouter(Renderer& r, const Scene& sc, Frame& f, std::chrono::system_clock::time_point clockAt,
                        double t, double inten);

}  // namespace lw
