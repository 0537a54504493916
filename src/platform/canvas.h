// 2D drawing on our own BGRA frame memory (Cairo image surface in RGB24 form, which has the same
// B, G, R, x bytes), text through Pango with DejaVu Sans as the UI font. Both window backends paint with
// this same code, so a headless screenshot equals a real one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/window_system.h"

namespace lw {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct FontSpec {
  std::string family = "DejaVu Sans";
  double pixelSize = 14;
  bool bold = false;
};

struct TextExtent {
  int width = 0;
  int height = 0;
};

enum class TextAlign { Left, Center, Right };

class Canvas {
 public:
  // Draws into width x height pixels at `pixels` (stride 4 x width); the memory outlives the canvas.
  Canvas(std::uint8_t* pixels, int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return w_; }
  int height() const { return h_; }

  void clear(Rgb c);
  void fillRect(double x, double y, double w, double h, Rgb c);
  void strokeRect(double x, double y, double w, double h, double lineWidth, Rgb c);
  void fillRoundRect(double x, double y, double w, double h, double radius, Rgb c);
  void strokeRoundRect(double x, double y, double w, double h, double radius, double lineWidth, Rgb c);
  void line(double x1, double y1, double x2, double y2, double lineWidth, Rgb c);
  void pushClip(double x, double y, double w, double h);  // intersected with the current clip
  void popClip();

  TextExtent measureText(std::string_view text, const FontSpec& font);
  // Text with its top-left corner at x, y.
  void drawText(double x, double y, std::string_view text, const FontSpec& font, Rgb c);
  // One line inside a box: aligned horizontally, centred vertically, cut with "…" when too wide.
  void drawTextInBox(double x, double y, double w, double h, std::string_view text, const FontSpec& font, Rgb c,
                     TextAlign align);
  // Stretches a picture into a rectangle (nearest neighbour).
  void drawImage(const BgraView& img, double x, double y, double w, double h);

  // Text laid out inside a box and clipped to it: either one line (newlines shown as spaces) or broken at
  // words to the box's width; with `ellipsis` the last line that fits is cut with "…"; `vcenter` centres
  // a single line vertically (else the text starts at the top).
  struct TextBox {
    bool wrap = false;
    bool ellipsis = false;
    bool vcenter = false;
    TextAlign align = TextAlign::Left;
  };
  void drawTextBox(double x, double y, double w, double h, std::string_view text, const FontSpec& font, Rgb c,
                   const TextBox& box);
  // Height of the text broken at words to the width, as drawTextBox lays it out; 0 for an empty text.
  int measureWrapped(std::string_view text, const FontSpec& font, double width);

  void flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  int w_, h_;
};

// Tests: sees every text a canvas is asked to draw (an empty function stops it).
void setCanvasTextWatch(std::function<void(std::string_view)> watch);

// Writes BGRA pixels as an 8-bit RGB PNG file.
Status writePng(const BgraView& img, const std::string& path);

}  // namespace lw
