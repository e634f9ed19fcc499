#pragma once
// Small floor-plan files made by the tests themselves.
#include <cairo-pdf.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelk::fixtures {

// A picture whose top-left quarter is red and the rest blue, with alpha 128 in the top right.
inline GdkPixbuf* quarterPicture(int width, int height, bool withAlpha) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, withAlpha, 8, width, height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      guint8* p = pixels + y * stride + x * channels;
      const bool top = y < height / 2, left = x < width / 2;
      p[0] = top && left ? 255 : 0;
      p[1] = 0;
      p[2] = top && left ? 0 : 255;
      if (withAlpha) p[3] = top && !left ? 128 : 255;
    }
  return pixbuf;
}

inline std::vector<std::uint8_t> encodedPicture(int width, int height, const char* format,
                                                bool withAlpha = false) {
  GdkPixbuf* pixbuf = quarterPicture(width, height, withAlpha);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, &error, nullptr);
  g_object_unref(pixbuf);
  if (!ok) throw std::runtime_error(std::string("fixture encoding failed: ") + format);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  return bytes;
}

// A PDF whose pages have the given sizes in points, each filled black on its left half.
inline void writePdf(const std::filesystem::path& path,
                     const std::vector<std::pair<double, double>>& pages) {
  cairo_surface_t* surface =
      cairo_pdf_surface_create(path.c_str(), pages.front().first, pages.front().second);
  cairo_t* cr = cairo_create(surface);
  for (const auto& [w, h] : pages) {
    cairo_pdf_surface_set_size(surface, w, h);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w / 2, h);
    cairo_fill(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace pelk::fixtures
