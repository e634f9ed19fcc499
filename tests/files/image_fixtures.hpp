#pragma once
// Small floor-plan files made by the tests themselves.
#include <cairo-pdf.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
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

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A black-and-white PNG (one bit a pixel) whose left half is black, its pixel data stored
// without compression: a large scan made in moments, and about as large as its pixels.
inline std::vector<std::uint8_t> halfBlackBilevelPng(std::uint32_t width, std::uint32_t height) {
  const std::size_t rowBytes = 1 + (width + 7) / 8;
  std::vector<std::uint8_t> row(rowBytes, 0);  // filter byte 0, then the bits, white = 1
  for (std::uint32_t x = width / 2; x < width; ++x) row[1 + x / 8] |= std::uint8_t(0x80 >> (x % 8));
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;  // Adler-32 of the raw rows
  const std::size_t raw = rowBytes * height;
  for (std::size_t done = 0; done < raw;) {
    const std::size_t n = std::min<std::size_t>(65535, raw - done);
    z.push_back(done + n == raw ? 1 : 0);  // a stored block, the last one marked
    z.push_back(std::uint8_t(n));
    z.push_back(std::uint8_t(n >> 8));
    z.push_back(std::uint8_t(~n));
    z.push_back(std::uint8_t(~n >> 8));
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t byte = row[(done + i) % rowBytes];
      z.push_back(byte);
      a = (a + byte) % 65521;
      b = (b + a) % 65521;
    }
    done += n;
  }
  for (std::uint32_t v = (b << 16) | a, i = 0; i < 4; ++i) z.push_back(std::uint8_t(v >> (24 - 8 * i)));

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    for (int i = 0; i < 4; ++i) png.push_back(std::uint8_t(data.size() >> (24 - 8 * i)));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const std::uint32_t crc = crc32(png.data() + start, png.size() - start);
    for (int i = 0; i < 4; ++i) png.push_back(std::uint8_t(crc >> (24 - 8 * i)));
  };
  std::vector<std::uint8_t> header;
  for (std::uint32_t v : {width, height})
    for (int i = 0; i < 4; ++i) header.push_back(std::uint8_t(v >> (24 - 8 * i)));
  header.insert(header.end(), {1, 0, 0, 0, 0});  // one bit of grey, not interlaced
  chunk("IHDR", header);
  chunk("IDAT", z);
  chunk("IEND", {});
  return png;
}

// A one-pixel GIF.
inline std::vector<std::uint8_t> onePixelGif() {
  return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
          0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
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
