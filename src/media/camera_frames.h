// Raw camera frames into top-down B, G, R bytes: packed YUYV (4:2:2) and NV12 (4:2:0) with the
// limited-range BT.601 integer matrix UVC cameras use, 24-bit BGR rows, and MJPEG through the picture
// decoder. Rows are read bytesPerLine apart, so padded rows come out straight.
#pragma once

#include <cstdint>
#include <span>

#include "base/error.h"
#include "media/video/video_convert.h"  // ycbcr601ToBGR

namespace lw {

// Each fills bgr (3·w·h bytes). Errors: sizes that do not fit the data.
Status yuyvToBGR(std::span<const std::uint8_t> data, int w, int h, int bytesPerLine, std::uint8_t* bgr);
Status nv12ToBGR(std::span<const std::uint8_t> data, int w, int h, int bytesPerLine, std::uint8_t* bgr);
Status bgr24Rows(std::span<const std::uint8_t> data, int w, int h, int bytesPerLine, std::uint8_t* bgr);
// Decodes one MJPEG frame, which must have the size w x h (frames without Huffman tables use the
// standard tables).
Status mjpegToBGR(std::span<const std::uint8_t> data, int w, int h, std::uint8_t* bgr);

}  // namespace lw
