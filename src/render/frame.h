// The picture the renderer paints, the player composes and the projector shows: B, G, R and a fourth byte
// per pixel, rows top-down with no gap between them. Output sizes are bounded so that every size
// computation stays far from overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lw {

inline constexpr std::int64_t kMaxFrameW = 7680;
inline constexpr std::int64_t kMaxFrameH = 4320;

// Types other subsystems attach to a frame; the frame only refers to them.
struct opalineRenderLease;
struct opalineComposedReceipt;
struct roomFXGPUFrameData;

struct Frame {
  std::shared_ptr<const opalineRenderLease> opalineLease;
  std::shared_ptr<const opalineComposedReceipt> opalineComposed;
  std::vector<std::string> renderedFX;  // effect ids painted into this frame, first-painted order
  std::int64_t W = 0;
  std::int64_t H = 0;
  std::vector<std::uint8_t> Pix;  // 4·W·H bytes: B, G, R, x
  std::shared_ptr<const roomFXGPUFrameData> roomFXGPU;
};

// Byte count 4·w·h of a frame of that size, or none when w or h is negative or above the output bounds.
std::optional<std::size_t> frameBytes(std::int64_t w, std::int64_t h);

// Sets every byte of the frame to 0, on the row workers for a large frame.
void clearFrame(Frame& f);

// A black frame (fourth byte 0). A size outside 0..kMaxFrameW x 0..kMaxFrameH gives an empty 0 x 0 frame.
Frame newFrame(std::int64_t w, std::int64_t h);

}  // namespace lw
