/*
 * Loads a PDF with poppler and lists its pages' media box sizes in page order; a missing, locked
 * or broken document comes back as not readable.
 */
#include "platform/pdf_inspect.hpp"

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

namespace pelk {

PdfDocumentInfo inspectPdf(const std::filesystem::path& pdf) {
  PdfDocumentInfo info;
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf.string()));
  if (!document || document->is_locked()) return info;
  for (int i = 0; i < document->pages(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    // One page that fails to load discards the sizes already gathered.
    if (!page) return {};
    const poppler::rectf box = page->page_rect(poppler::media_box);
    info.pages.push_back({box.width(), box.height()});
  }
  info.readable = true;
  return info;
}

}  // namespace pelk
