// The webcam live view: the control window's preview shows what the camera sees, zoomed with the wheel
// around the mouse, panned by dragging and reset by a double click. The same conversion without zoom
// gives background loops a small picture of the camera's newest frame. Every picture is a fresh 640 x
// 360 frame into which the newest colour image is fitted whole (black bars) or, zoomed, a part of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "render/frame.h"

namespace lw {

struct WindowEvent;

inline constexpr int kLiveW = 640, kLiveH = 360;

extern std::atomic<bool> liveCamOn;
extern std::atomic<bool> liveCamOwnsSession;

// The picture and the camera frame counter read with it; none and 0 without a session or a usable frame.
std::pair<std::optional<Frame>, std::int64_t> camLiveFrameZoomSeq(double zoom, double cx, double cy);
std::optional<Frame> camLiveFrameZoom(double zoom, double cx, double cy);
std::optional<Frame> camLiveFrame();
std::optional<Frame> camLiveFrameView();
std::pair<std::optional<Frame>, std::int64_t> camLiveFrameViewSeq();

struct LiveZoom {
  double zoom = 1, cx = 0.5, cy = 0.5;
};
LiveZoom liveZoomGet();
void liveZoomClamp();
// Zooms by factor keeping the point (fractions of the visible picture) fixed; the resulting zoom.
double liveZoomAt(double factor, double px, double py);
void liveZoomPanBy(double dx, double dy);
void liveZoomReset();
// A wheel turn at (mx, my) over the preview rectangle; true when handled.
bool liveZoomWheel(int delta, int mx, int my, int left, int top, int width, int height);
void livePanBegin(int x, int y);
void livePanEnd();
bool livePanMove(int x, int y, double clientW, double clientH);

// The preview's mouse while the live view is on: left button drags, a double click resets the zoom, the
// wheel zooms. True when the preview should repaint.
bool liveViewMouse(const WindowEvent& ev, int clientW, int clientH);

// Switches the live view on or off (a background task's body).
void toggleLiveCam();
// A measuring job takes the camera: the view goes off without touching the zoom.
void liveViewHandOver();

// Clears the preview's hover highlight (the control window fills it; empty: nothing).
void setLiveViewHoverClear(std::function<void()> clear);

inline constexpr const char* kLiveViewOnMsg =
    "Webcam live view on: the small preview shows what the camera sees. The projector keeps showing the show. Press "
    "the button again to go back. Mouse wheel over the preview zooms in to inspect, drag pans, double-click zooms "
    "back out.";
inline constexpr const char* kLiveViewOffMsg = "Webcam live view off. The preview shows the show again.";

}  // namespace lw
