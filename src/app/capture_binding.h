// The application's side of the capture presentation: the live identity of the projector output, the
// binding of an app rig lease to it, the pattern requests shown through the global pattern state, the
// paint confirmations from the projector window and the current pair. Bind, request, pair and unbind run
// on the GUI thread, as does the projector's paint; the binding's watcher only queues the unbinding.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "base/clock.h"
#include "base/error.h"
#include "camera/capture_presentation.h"
#include "render/frame.h"
#include "render/show_output.h"

namespace lw {

struct appCaptureLease;

struct CaptureBinding {
  std::shared_ptr<capturePresentation> gate;
  std::shared_ptr<appCaptureLease> lease;
  // The following fields are protected by the presentation lock.
  PatternToken token;                   // of the pattern last committed through this binding
  std::shared_ptr<const Frame> image;   // the binding's own copy of it
};

// The identity of the live projector output; the caller holds the presentation lock.
Result<captureRenderIdentity> captureRenderIdentityLocked();
Result<std::shared_ptr<CaptureBinding>> bindCapturePresentation(const std::shared_ptr<appCaptureLease>& lease);
Status requestCapturePattern(const std::shared_ptr<CaptureBinding>& b, const Frame* picture, const PatternToken& tok);
// The projector painted a frame carrying tok at time at; the caller holds the presentation lock.
void capturePaintLocked(Clock::TimePoint at, const PatternToken& tok);
Result<capturePresentedPair> capturePairCurrent(const std::shared_ptr<CaptureBinding>& b,
                                                std::chrono::nanoseconds settle, std::uint64_t afterLeft,
                                                std::uint64_t afterRight, std::chrono::nanoseconds maxAge);
// The projector window opened or closed: every earlier identity stops matching and the binding's rig stops.
void invalidateCaptureProjector();
void clearCapturePresentation(const std::shared_ptr<CaptureBinding>& b);
std::shared_ptr<CaptureBinding> currentCaptureBinding();
void resetCaptureProjectorForTesting();

}  // namespace lw
