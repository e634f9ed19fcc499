#pragma once
#include <filesystem>
#include <vector>

namespace pelk {

// What a PDF reader finds in a document: whether it reads, and each page's media box in points.
struct PdfPageSize {
  double widthPt = 0.0;
  double heightPt = 0.0;
};
struct PdfDocumentInfo {
  bool readable = false;
  std::vector<PdfPageSize> pages;
};

PdfDocumentInfo inspectPdf(const std::filesystem::path& pdf);

}  // namespace pelk
