#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace pelk {

// One text block's look: the em height in pixels, bold (700) or normal (400), colour 0xRRGGBB.
struct RasterTextStyle {
  float sizePx = 16.0f;
  bool bold = false;
  std::uint32_t rgb = 0;
};

struct RasterPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// An opaque RGB raster in memory that draws text, lines and fills: one 32-bit word 0x00RRGGBB
// per pixel (the top byte unused), rows from the top, `width` words per row. Coordinates are
// pixels from the top-left corner; a line from (x0, y0) to (x1, y1) runs between the centres of
// those pixels with round ends. Text is antialiased, word-wrapped in its box and clipped to it;
// a box too small for the text ends its last shown line with an ellipsis. Texts are UTF-8 (bytes
// that are not become U+FFFD) and never read as markup.
//
// Drawing calls and direct pixel access share the memory: call `flush` before touching
// `pixels()` after drawing, and `markDirty` after writing them.
struct PageRaster {
  // Throws std::runtime_error when the surface cannot be made.
  PageRaster(int width, int height);
  ~PageRaster();
  PageRaster(const PageRaster&) = delete;
  PageRaster& operator=(const PageRaster&) = delete;

  int width() const;
  int height() const;
  std::span<std::uint32_t> pixels();
  std::span<const std::uint32_t> pixels() const;
  void flush();
  void markDirty();

  void fillRect(int x, int y, int w, int h, std::uint32_t rgb);
  void line(RasterPoint a, RasterPoint b, float widthPx, std::uint32_t rgb);
  // The closed outline through the points.
  void polygon(std::span<const RasterPoint> points, float widthPx, std::uint32_t rgb);
  // Later drawing stays inside the rectangle until the matching popClip.
  void pushClip(int x, int y, int w, int h);
  void popClip();

  void text(std::string_view utf8, int x, int y, int w, int h, const RasterTextStyle& style);
  // The height the text takes when wrapped to `w` pixels; 0 for an empty text.
  int textHeight(std::string_view utf8, int w, const RasterTextStyle& style);

  struct Surface;
  std::unique_ptr<Surface> surface;
};

}  // namespace pelk
