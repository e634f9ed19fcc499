/*
 * Draws shapes and wrapped text with cairo and Pango into one in-memory image whose pixels can
 * also be reached directly. The drawing calls share one cairo context and one layout, so each sets
 * its own colour, line or text settings first. Direct access through `pixels()` needs `flush`
 * before it and, after writing, `markDirty`, or cairo may work from stale contents.
 */
#include "platform/page_raster.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <stdexcept>
#include <string>

#include "platform/utf8.hpp"

namespace pelk {

// The interface's stand-in for the report's typeface, with close metrics.
constexpr const char* kRasterFontFamily = "Open Sans";

struct PageRaster::Surface {
  cairo_surface_t* image = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  // Clips pushed and not yet popped; the save and restore inside `text` balance themselves and are
  // not counted.
  int clipDepth = 0;
};

namespace {

// Takes 0xRRGGBB: 0xFF8000 gives red 1.0, green 128/255 and blue 0; bits above the low 24 are
// ignored.
void setColour(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, double((rgb >> 16) & 0xFF) / 255.0, double((rgb >> 8) & 0xFF) / 255.0,
                       double(rgb & 0xFF) / 255.0);
}

// The layout set up for a text wrapped to `w` pixels; `h` > 0 limits it to the lines that fit,
// the last shown one ellipsised when text is left out.
void prepareLayout(PangoLayout* layout, std::string_view utf8, int w, int h,
                   const RasterTextStyle& style) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kRasterFontFamily);
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font, PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(font, double(style.sizePx) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_width(layout, w > 0 ? w * PANGO_SCALE : 0);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_ellipsize(layout, h > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  // Pango reads a negative height as a number of lines per paragraph, not as pixels, and heeds it
  // only when ellipsizing, so here -1 keeps all lines.
  pango_layout_set_height(layout, h > 0 ? h * PANGO_SCALE : -1);
  const std::string text = replaceInvalidUtf8(utf8);
  pango_layout_set_text(layout, text.data(), int(text.size()));
}

}  // namespace

PageRaster::PageRaster(int width, int height) : surface(std::make_unique<Surface>()) {
  Surface& s = *surface;
  s.image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // `pixels()` presents the image as one unbroken run, so rows must have no padding: width 100
  // needs a stride of exactly 400 bytes. A throwing constructor skips the destructor, so each
  // failure path frees what it made.
  if (cairo_surface_status(s.image) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_stride(s.image) != width * 4) {
    cairo_surface_destroy(s.image);
    throw std::runtime_error("Cannot create the page raster");
  }
  s.cr = cairo_create(s.image);
  s.layout = pango_cairo_create_layout(s.cr);
  if (cairo_status(s.cr) != CAIRO_STATUS_SUCCESS || !s.layout) {
    if (s.layout) g_object_unref(s.layout);
    cairo_destroy(s.cr);
    cairo_surface_destroy(s.image);
    throw std::runtime_error("Cannot create the page raster");
  }
  // Grey antialiasing without hinting: the same pixels whatever the desktop's font settings.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(s.layout), options);
  cairo_font_options_destroy(options);
  // The layout existed before its context got these options, so it must be told to drop whatever
  // it worked out from the old ones.
  pango_layout_context_changed(s.layout);
}

PageRaster::~PageRaster() {
  g_object_unref(surface->layout);
  cairo_destroy(surface->cr);
  cairo_surface_destroy(surface->image);
}

int PageRaster::width() const { return cairo_image_surface_get_width(surface->image); }
int PageRaster::height() const { return cairo_image_surface_get_height(surface->image); }

std::span<std::uint32_t> PageRaster::pixels() {
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface->image));
  return {data, std::size_t(width()) * std::size_t(height())};
}

std::span<const std::uint32_t> PageRaster::pixels() const {
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface->image));
  return {data, std::size_t(width()) * std::size_t(height())};
}

void PageRaster::flush() { cairo_surface_flush(surface->image); }
void PageRaster::markDirty() { cairo_surface_mark_dirty(surface->image); }

void PageRaster::fillRect(int x, int y, int w, int h, std::uint32_t rgb) {
  cairo_t* cr = surface->cr;
  setColour(cr, rgb);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void PageRaster::line(RasterPoint a, RasterPoint b, float widthPx, std::uint32_t rgb) {
  cairo_t* cr = surface->cr;
  setColour(cr, rgb);
  cairo_set_line_width(cr, widthPx);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Half a pixel moves whole coordinates to pixel centres: a horizontal line of width 1 at y 20
  // runs along 20.5 and covers row 20, not half of rows 19 and 20.
  cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
  cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
  cairo_stroke(cr);
}

void PageRaster::polygon(std::span<const RasterPoint> points, float widthPx, std::uint32_t rgb) {
  if (points.empty()) return;
  cairo_t* cr = surface->cr;
  setColour(cr, rgb);
  cairo_set_line_width(cr, widthPx);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
  cairo_close_path(cr);
  cairo_stroke(cr);
}

// Cairo intersects a new clip with the current one, so nesting only narrows: x 0 to 100, then 50
// to 150, leaves 50 to 100.
void PageRaster::pushClip(int x, int y, int w, int h) {
  cairo_t* cr = surface->cr;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  ++surface->clipDepth;
}

void PageRaster::popClip() {
  // A restore without a matching save would put the context into a lasting error state and stop
  // all later drawing.
  if (surface->clipDepth == 0) return;
  cairo_restore(surface->cr);
  --surface->clipDepth;
}

void PageRaster::text(std::string_view utf8, int x, int y, int w, int h,
                      const RasterTextStyle& style) {
  if (utf8.empty() || w <= 0 || h <= 0) return;
  cairo_t* cr = surface->cr;
  prepareLayout(surface->layout, utf8, w, h, style);
  // Pango lays out at least one line even when `h` is too small for it, so the box clip cuts off
  // what sticks out.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  setColour(cr, style.rgb);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, surface->layout);
  cairo_restore(cr);
}

int PageRaster::textHeight(std::string_view utf8, int w, const RasterTextStyle& style) {
  if (utf8.empty()) return 0;
  // Height 0 lifts the line limit, so the result is the full wrapped height, which `text` may cut
  // in a shorter box.
  prepareLayout(surface->layout, utf8, w, 0, style);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(surface->layout, &width, &height);
  return height;
}

}  // namespace pelk
