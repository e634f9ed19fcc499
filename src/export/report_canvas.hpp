#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/report_pdf.hpp"
#include "platform/page_raster.hpp"

namespace pelk {

constexpr std::uint32_t reportRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

constexpr std::uint32_t kReportDark = reportRgb(34, 48, 62);  // the body text
constexpr int kReportLeft = 55;            // px, the content column's left edge
constexpr int kReportContentWidth = 990;   // px, to x 1045
constexpr int kReportFirstBlockY = 225;    // px, the first block after a header

inline constexpr const char* kReportPagesFailed = "Could not create report pages.";

// The report's drawing surface: one page raster at a time, the finished pages as run-length
// encoded RGB bytes, and the vertical cursor where the next flowing block goes.
struct ReportCanvas {
  // Throws std::runtime_error kReportPagesFailed when the page raster cannot be made.
  ReportCanvas();

  PageRaster raster;
  std::vector<std::string> pages;
  int32_t cursor = 55;  // px from the top of the page

  // A white page, the cursor at the top margin.
  void clear();
  // Word-wrapped in its box and clipped to it, an overlong last line ending in an ellipsis.
  void drawText(std::string_view text, int x, int y, int width, int height, float size,
                std::uint32_t rgb, bool bold);
  int measureTextHeight(std::string_view text, int width, float size, bool bold);
  // The mark and the subtitle; the cursor goes to the first block.
  void drawHeader(std::string_view subtitle);
  // A label and its value closed by a separator line; a row that would end below the page's
  // lowest row end goes to a new page headed by `heading`.
  void drawTableRow(std::string_view label, std::string_view value, std::string_view heading);
  // The footer with the page number, then the page is encoded and a blank one begins.
  void finishPage();
  // Direct writes of 0x00RRGGBB words into the page, rows of kReportPageWidth words: begin
  // lets the drawing so far reach the memory, end hands the written pixels back to it.
  std::span<std::uint32_t> beginPixelWrites();
  void endPixelWrites();
  // The colour of one pixel of the current page, 0xRRGGBB.
  std::uint32_t pixel(int x, int y);
};

}  // namespace pelk
