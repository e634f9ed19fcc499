/*
 * Lays a report out from top to bottom on one reused raster and stores each finished page as a
 * run-length-encoded string in `pages`. Table rows start at `cursor` and move it down; a row that
 * does not fit finishes the page and repeats the header on the next. Code here that touches the
 * pixel memory directly flushes the raster first. The page being drawn enters `pages` only through
 * finishPage, so the last page needs that call too.
 */
#include "export/report_canvas.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "export/run_length.hpp"

namespace pelk {
namespace {

constexpr std::uint32_t kWhite = reportRgb(255, 255, 255);
constexpr std::uint32_t kMarkColour = reportRgb(19, 135, 121);
constexpr std::uint32_t kSeparatorColour = reportRgb(229, 234, 239);
constexpr std::uint32_t kFooterColour = reportRgb(110, 120, 130);
constexpr const char* kMark = "PELK";
constexpr int kTopMargin = 55;
constexpr int kLowestRowEnd = 1410;
constexpr int kMinRowHeight = 82;
constexpr int kRowPadding = 12;
constexpr int kLabelWidth = 490;
constexpr int kValueX = 565;
constexpr int kValueWidth = 480;
constexpr std::size_t kPageRgbBytes = std::size_t(kReportPageWidth) * kReportPageHeight * 3;

}  // namespace

// The function try block also covers the construction of `raster`, which a try inside the body
// could not catch.
ReportCanvas::ReportCanvas() try : raster(kReportPageWidth, kReportPageHeight) {
  clear();
} catch (const std::exception&) {
  throw std::runtime_error(kReportPagesFailed);
}

void ReportCanvas::clear() {
  raster.fillRect(0, 0, kReportPageWidth, kReportPageHeight, kWhite);
  cursor = kTopMargin;
}

void ReportCanvas::drawText(std::string_view text, int x, int y, int width, int height, float size,
                            std::uint32_t rgb, bool bold) {
  raster.text(text, x, y, width, height, {size, bold, rgb});
}

int ReportCanvas::measureTextHeight(std::string_view text, int width, float size, bool bold) {
  return raster.textHeight(text, width, {size, bold, 0});
}

void ReportCanvas::drawHeader(std::string_view subtitle) {
  drawText(kMark, kReportLeft, 45, 600, 65, 48.0f, kMarkColour, true);
  drawText(subtitle, kReportLeft, 125, kReportContentWidth, 90, 30.0f, kReportDark, true);
  cursor = kReportFirstBlockY;
}

void ReportCanvas::drawTableRow(std::string_view label, std::string_view value,
                                std::string_view heading) {
  // The taller wrapped text sets the height, with 82 px as the floor: texts of 40 and 90 px give
  // 102.
  const int h = std::max({kMinRowHeight, measureTextHeight(label, kLabelWidth, 23.0f, true) + kRowPadding,
                          measureTextHeight(value, kValueWidth, 22.0f, false) + kRowPadding});
  // A row of 82 px at cursor 1330 would end at 1412, past 1410, so it moves to the next page and
  // starts at 225.
  if (h + cursor > kLowestRowEnd) {
    finishPage();
    drawHeader(heading);
  }
  drawText(label, kReportLeft, cursor, kLabelWidth, h, 23.0f, kReportDark, true);
  drawText(value, kValueX, cursor, kValueWidth, h, 22.0f, kReportDark, false);
  raster.fillRect(kReportLeft, cursor + h + 6, kReportContentWidth, 1, kSeparatorColour);
  cursor += h + 20;
}

void ReportCanvas::finishPage() {
  // The footer is the same in every language.
  drawText(std::string(kMark) + "  |  " + std::to_string(pages.size() + 1), kReportLeft, 1480,
           kReportContentWidth, 36, 18.0f, kFooterColour, false);
  // The footer has to reach the pixel memory before the loop below reads it.
  raster.flush();
  std::string rgb;
  rgb.reserve(kPageRgbBytes);
  for (std::uint32_t word : raster.pixels()) {
    rgb.push_back(char((word >> 16) & 0xFF));
    rgb.push_back(char((word >> 8) & 0xFF));
    rgb.push_back(char(word & 0xFF));
  }
  pages.push_back(encodeRunLength(rgb));
  clear();
}

std::span<std::uint32_t> ReportCanvas::beginPixelWrites() {
  raster.flush();
  return raster.pixels();
}

void ReportCanvas::endPixelWrites() { raster.markDirty(); }

// x must lie in 0..1099 and y in 0..1555, because the pair becomes a plain row-by-row index.
std::uint32_t ReportCanvas::pixel(int x, int y) {
  raster.flush();
  return raster.pixels()[std::size_t(y) * kReportPageWidth + std::size_t(x)] & 0xFFFFFFu;
}

}  // namespace pelk
