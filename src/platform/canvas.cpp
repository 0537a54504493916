#include "platform/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "base/format.h"
#include "base/math_constants.h"

namespace lw {

struct Canvas::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  int clipDepth = 0;
};

namespace {
void setColor(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  if (r > w / 2) r = w / 2;
  if (r > h / 2) r = h / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void applyFont(PangoLayout* layout, const FontSpec& font) {
  PangoFontDescription* fd = pango_font_description_new();
  pango_font_description_set_family(fd, font.family.c_str());
  pango_font_description_set_weight(fd, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  double px = font.pixelSize > 0 && font.pixelSize < 1000 ? font.pixelSize : 14;
  pango_font_description_set_absolute_size(fd, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);
}
}  // namespace

Canvas::Canvas(std::uint8_t* pixels, int width, int height) : d_(std::make_unique<Impl>()), w_(width), h_(height) {
  d_->surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, width * 4);
  d_->cr = cairo_create(d_->surface);
  d_->layout = pango_cairo_create_layout(d_->cr);
  // Fixed rendering options: the same pixels whatever the display's font settings.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(d_->layout), fo);
  cairo_font_options_destroy(fo);
  pango_layout_context_changed(d_->layout);
}

Canvas::~Canvas() {
  flush();
  if (d_->layout) g_object_unref(d_->layout);
  cairo_destroy(d_->cr);
  cairo_surface_destroy(d_->surface);
}

void Canvas::flush() { cairo_surface_flush(d_->surface); }

void Canvas::clear(Rgb c) {
  cairo_save(d_->cr);
  cairo_reset_clip(d_->cr);
  setColor(d_->cr, c);
  cairo_paint(d_->cr);
  cairo_restore(d_->cr);
}

void Canvas::fillRect(double x, double y, double w, double h, Rgb c) {
  if (w <= 0 || h <= 0) return;
  setColor(d_->cr, c);
  cairo_rectangle(d_->cr, x, y, w, h);
  cairo_fill(d_->cr);
}

void Canvas::strokeRect(double x, double y, double w, double h, double lineWidth, Rgb c) {
  if (w <= 0 || h <= 0) return;
  setColor(d_->cr, c);
  cairo_set_line_width(d_->cr, lineWidth);
  cairo_rectangle(d_->cr, x + lineWidth / 2, y + lineWidth / 2, w - lineWidth, h - lineWidth);
  cairo_stroke(d_->cr);
}

void Canvas::fillRoundRect(double x, double y, double w, double h, double radius, Rgb c) {
  if (w <= 0 || h <= 0) return;
  setColor(d_->cr, c);
  roundRectPath(d_->cr, x, y, w, h, radius);
  cairo_fill(d_->cr);
}

void Canvas::strokeRoundRect(double x, double y, double w, double h, double radius, double lineWidth, Rgb c) {
  if (w <= 0 || h <= 0) return;
  setColor(d_->cr, c);
  cairo_set_line_width(d_->cr, lineWidth);
  roundRectPath(d_->cr, x + lineWidth / 2, y + lineWidth / 2, w - lineWidth, h - lineWidth, radius);
  cairo_stroke(d_->cr);
}

void Canvas::line(double x1, double y1, double x2, double y2, double lineWidth, Rgb c) {
  setColor(d_->cr, c);
  cairo_set_line_width(d_->cr, lineWidth);
  cairo_move_to(d_->cr, x1, y1);
  cairo_line_to(d_->cr, x2, y2);
  cairo_stroke(d_->cr);
}

void Canvas::pushClip(double x, double y, double w, double h) {
  cairo_save(d_->cr);
  ++d_->clipDepth;
  cairo_rectangle(d_->cr, x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
  cairo_clip(d_->cr);
}

void Canvas::popClip() {
  if (d_->clipDepth == 0) return;
  --d_->clipDepth;
  cairo_restore(d_->cr);
}

TextExtent Canvas::measureText(std::string_view text, const FontSpec& font) {
  applyFont(d_->layout, font);
  pango_layout_set_width(d_->layout, -1);
  pango_layout_set_ellipsize(d_->layout, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_text(d_->layout, text.data(), static_cast<int>(text.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(d_->layout, &w, &h);
  return {w, h};
}

namespace {
std::atomic<std::shared_ptr<const std::function<void(std::string_view)>>> gTextWatch;

void watchText(std::string_view text) {
  if (auto w = gTextWatch.load()) (*w)(text);
}
}  // namespace

void setCanvasTextWatch(std::function<void(std::string_view)> watch) {
  gTextWatch.store(watch ? std::make_shared<const std::function<void(std::string_view)>>(std::move(watch)) : nullptr);
}

void Canvas::drawText(double x, double y, std::string_view text, const FontSpec& font, Rgb c) {
  watchText(text);
  applyFont(d_->layout, font);
  pango_layout_set_width(d_->layout, -1);
  pango_layout_set_ellipsize(d_->layout, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_alignment(d_->layout, PANGO_ALIGN_LEFT);
  pango_layout_set_text(d_->layout, text.data(), static_cast<int>(text.size()));
  setColor(d_->cr, c);
  cairo_move_to(d_->cr, x, y);
  pango_cairo_show_layout(d_->cr, d_->layout);
}

void Canvas::drawTextInBox(double x, double y, double w, double h, std::string_view text, const FontSpec& font,
                           Rgb c, TextAlign align) {
  if (w <= 0 || h <= 0) return;
  watchText(text);
  applyFont(d_->layout, font);
  pango_layout_set_text(d_->layout, text.data(), static_cast<int>(text.size()));
  pango_layout_set_single_paragraph_mode(d_->layout, TRUE);
  pango_layout_set_width(d_->layout, static_cast<int>(w * PANGO_SCALE));
  pango_layout_set_ellipsize(d_->layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_alignment(d_->layout, align == TextAlign::Left     ? PANGO_ALIGN_LEFT
                                         : align == TextAlign::Center ? PANGO_ALIGN_CENTER
                                                                      : PANGO_ALIGN_RIGHT);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(d_->layout, &tw, &th);
  pushClip(x, y, w, h);
  setColor(d_->cr, c);
  cairo_move_to(d_->cr, x, y + (h - th) / 2);
  pango_cairo_show_layout(d_->cr, d_->layout);
  popClip();
  pango_layout_set_single_paragraph_mode(d_->layout, FALSE);
}

void Canvas::drawImage(const BgraView& img, double x, double y, double w, double h) {
  if (!img.pixels || w < 1 || h < 1 || !blitOK(img.width, img.height, img.size, 1, 1)) return;
  const int dw = static_cast<int>(w), dh = static_cast<int>(h);
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(dw) * dh * 4);
  stretchBgra(img, scaled.data(), dw, dh);
  cairo_surface_t* src = cairo_image_surface_create_for_data(scaled.data(), CAIRO_FORMAT_RGB24, dw, dh, dw * 4);
  cairo_set_source_surface(d_->cr, src, static_cast<int>(x), static_cast<int>(y));
  cairo_pattern_set_filter(cairo_get_source(d_->cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(d_->cr, static_cast<int>(x), static_cast<int>(y), dw, dh);
  cairo_fill(d_->cr);
  cairo_surface_destroy(src);
}

void Canvas::drawTextBox(double x, double y, double w, double h, std::string_view text, const FontSpec& font, Rgb c,
                         const TextBox& box) {
  if (w <= 0 || h <= 0 || text.empty()) return;
  watchText(text);
  PangoLayout* lay = d_->layout;
  applyFont(lay, font);
  pango_layout_set_text(lay, text.data(), static_cast<int>(text.size()));
  pango_layout_set_single_paragraph_mode(lay, box.wrap ? FALSE : TRUE);
  pango_layout_set_wrap(lay, PANGO_WRAP_WORD_CHAR);
  // One line without ellipsis is never broken: it is placed by hand and cut by the clip.
  const bool free = !box.wrap && !box.ellipsis;
  pango_layout_set_width(lay, free ? -1 : static_cast<int>(w * PANGO_SCALE));
  pango_layout_set_height(lay, box.wrap && box.ellipsis ? static_cast<int>(h * PANGO_SCALE) : -1);
  pango_layout_set_ellipsize(lay, box.ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  pango_layout_set_alignment(lay, box.align == TextAlign::Left     ? PANGO_ALIGN_LEFT
                                  : box.align == TextAlign::Center ? PANGO_ALIGN_CENTER
                                                                   : PANGO_ALIGN_RIGHT);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(lay, &tw, &th);
  pushClip(x, y, w, h);
  setColor(d_->cr, c);
  double tx = x;
  if (free && box.align == TextAlign::Center) tx = x + (w - tw) / 2;
  if (free && box.align == TextAlign::Right) tx = x + w - tw;
  cairo_move_to(d_->cr, tx, box.vcenter && !box.wrap ? y + (h - th) / 2 : y);
  pango_cairo_show_layout(d_->cr, lay);
  popClip();
  pango_layout_set_height(lay, -1);
  pango_layout_set_single_paragraph_mode(lay, FALSE);
}

int Canvas::measureWrapped(std::string_view text, const FontSpec& font, double width) {
  if (text.empty() || width <= 0) return 0;
  PangoLayout* lay = d_->layout;
  applyFont(lay, font);
  pango_layout_set_text(lay, text.data(), static_cast<int>(text.size()));
  pango_layout_set_wrap(lay, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(lay, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_height(lay, -1);
  pango_layout_set_ellipsize(lay, PANGO_ELLIPSIZE_NONE);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(lay, &tw, &th);
  return th;
}

Status writePng(const BgraView& img, const std::string& path) {
  if (!img.pixels || !blitOK(img.width, img.height, img.size, 1, 1)) return fail("write png: empty picture");
  std::vector<std::uint8_t> copy(img.pixels, img.pixels + static_cast<std::size_t>(img.width) * img.height * 4);
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_RGB24, img.width, img.height, img.width * 4);
  cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) return fail(format("write png %s: %s", path, cairo_status_to_string(st)));
  return {};
}

}  // namespace lw
