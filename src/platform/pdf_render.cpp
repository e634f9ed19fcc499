/*
 * Draws one PDF page with poppler into a tightly packed RGBA buffer. The media box sets the scale:
 * its longer side maps to the requested pixel count and the other side follows in proportion.
 * Poppler's premultiplied BGRA rows are then converted to straight-alpha RGBA one pixel at a time.
 * Failures throw, so a returned page is complete.
 */
#include "platform/pdf_render.hpp"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <memory>
#include <stdexcept>

namespace pelk {

RenderedPdfPage renderPdfPage(const std::filesystem::path& pdf, std::uint32_t pageIndex,
                              float longSidePixels, const char* pageOutOfRangeMessage) {
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf.string()));
  if (!document || document->is_locked()) throw std::runtime_error("The PDF document cannot be read.");
  const int pages = document->pages();
  if (pageIndex >= static_cast<std::uint32_t>(pages)) throw std::runtime_error(pageOutOfRangeMessage);
  std::unique_ptr<poppler::page> page(document->create_page(static_cast<int>(pageIndex)));
  if (!page) throw std::runtime_error("The PDF page cannot be read.");

  const poppler::rectf box = page->page_rect(poppler::media_box);
  const float w = static_cast<float>(box.width()), h = static_cast<float>(box.height());
  const float longSide = std::max(w, h);
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(longSide > 0.0f)) throw std::runtime_error("The PDF page has no size.");
  // Fractions are cut off: a 612 by 792 page at 1000 pixels gives 772 by 1000. A very thin page
  // can come out as 0 pixels wide, which the next check refuses.
  const auto targetW = static_cast<int>(w * longSidePixels / longSide);
  const auto targetH = static_cast<int>(h * longSidePixels / longSide);
  if (targetW < 1 || targetH < 1) throw std::runtime_error("The PDF page has no size.");

  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
  renderer.set_paper_color(0xffffffff);
  renderer.set_image_format(poppler::image::format_argb32);
  // Resolution in dots per inch of a 72-unit inch, so the long side lands on the pixel count;
  // the crop rectangle fixes the exact size whatever the rounding.
  const double dpi = 72.0 * longSidePixels / longSide;
  poppler::image image = renderer.render_page(page.get(), dpi, dpi, 0, 0, targetW, targetH);
  // The copy below reads targetW by targetH pixels, so a smaller image would be read past its end.
  if (!image.is_valid() || image.width() < targetW || image.height() < targetH)
    throw std::runtime_error("The PDF page cannot be rendered.");

  RenderedPdfPage out;
  out.width = static_cast<std::uint32_t>(targetW);
  out.height = static_cast<std::uint32_t>(targetH);
  out.pageCount = pages;
  out.rgba.resize(static_cast<std::size_t>(targetW) * targetH * 4);
  const char* data = image.const_data();
  for (int y = 0; y < targetH; ++y) {
    // Source rows are stepped by bytes_per_row, which may include padding; the output rows have
    // none.
    const auto* row = reinterpret_cast<const std::uint8_t*>(data + static_cast<std::size_t>(y) * image.bytes_per_row());
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * targetW * 4;
    for (int x = 0; x < targetW; ++x, row += 4, dst += 4) {
      // ARGB32 in native byte order is B, G, R, A in memory, premultiplied.
      const std::uint8_t a = row[3];
      // Undoes the alpha multiplication, with a / 2 added to round to nearest: c = 64 at a = 128
      // gives (16320 + 64) / 128 = 128. Zero alpha is handled apart to avoid dividing by zero, and
      // the cap covers a colour above its alpha.
      auto unpremultiply = [a](std::uint8_t c) {
        return a == 0 ? std::uint8_t(0) : static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
      };
      dst[0] = unpremultiply(row[2]);
      dst[1] = unpremultiply(row[1]);
      dst[2] = unpremultiply(row[0]);
      dst[3] = a;
    }
  }
  return out;
}

}  // namespace pelk
