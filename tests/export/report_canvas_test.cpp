#include "export/report_canvas.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pelk {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kSeparator = reportRgb(229, 234, 239);

// Whether any pixel of the rectangle is not white.
bool inked(ReportCanvas& canvas, int x, int y, int w, int h) {
  canvas.raster.flush();
  const std::span<const std::uint32_t> pixels = canvas.raster.pixels();
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if ((pixels[std::size_t(j) * kReportPageWidth + std::size_t(i)] & 0xFFFFFF) != kWhite) return true;
  return false;
}

TEST(ReportCanvas, RowsKeepTheirHeightSeparatorAndPageBreaks) {
  const std::string longLabel(
      "A room whose name is far too long to stand on one line of the label column of the table");
  struct Case {
    const char* name;
    int start;
    std::string label;
    int pagesAfter;
    int rowTop;     // where the row was drawn
    int rowHeight;  // 0: taller than the minimum, by its wrapped label
  };
  const Case cases[] = {
      {"short row", 400, "Kitchen", 0, 400, 82},
      {"empty value", 400, "Hall", 0, 400, 82},
      {"ends exactly at the lowest row end", 1328, "Kitchen", 0, 1328, 82},
      {"one pixel lower moves to a new page", 1329, "Kitchen", 1, 225, 82},
      {"a long label wraps and grows the row", 400, longLabel, 0, 400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCanvas canvas;
    canvas.cursor = c.start;
    const std::string value = std::string(c.name) == "empty value" ? "" : "82% | -71.4 dBm";
    canvas.drawTableRow(c.label, value, "Rooms, emitters and receivers");
    EXPECT_EQ(int(canvas.pages.size()), c.pagesAfter);
    int h = c.rowHeight;
    if (h == 0) {
      h = canvas.measureTextHeight(c.label, 490, 23.0f, true) + 12;
      EXPECT_GT(h, 82);
      EXPECT_TRUE(inked(canvas, 55, c.rowTop + 40, 490, h - 40));  // the wrapped lines
    }
    EXPECT_EQ(canvas.cursor, c.rowTop + h + 20);
    // The separator: 1 px from x 55 to 1044, 6 px below the row, in the content column only.
    EXPECT_EQ(canvas.pixel(55, c.rowTop + h + 6), kSeparator);
    EXPECT_EQ(canvas.pixel(1044, c.rowTop + h + 6), kSeparator);
    EXPECT_EQ(canvas.pixel(54, c.rowTop + h + 6), kWhite);
    EXPECT_EQ(canvas.pixel(1045, c.rowTop + h + 6), kWhite);
    EXPECT_EQ(canvas.pixel(800, c.rowTop + h + 5), kWhite);
    EXPECT_EQ(canvas.pixel(800, c.rowTop + h + 7), kWhite);
    EXPECT_TRUE(inked(canvas, 55, c.rowTop, 490, 40));  // the label
    if (c.pagesAfter) { EXPECT_TRUE(inked(canvas, 55, 125, 990, 90)); }  // the repeated heading
  }
}

TEST(ReportCanvas, TextStaysInItsBoxAndLongTextIsShortened) {
  ReportCanvas canvas;
  const std::string text =
      "Materials and antenna settings affect results; narrow fading nulls may be missed & no "
      "measurement calibration is included, whatever the weather.";
  // One line's height: the text is cut, never drawn below its box.
  canvas.drawText(text, 100, 300, 300, 30, 22.0f, kReportDark, false);
  EXPECT_TRUE(inked(canvas, 100, 300, 300, 30));
  EXPECT_FALSE(inked(canvas, 90, 330, 330, 60));
  EXPECT_FALSE(inked(canvas, 400, 290, 100, 50));
  // The ellipsis ends the shortened line, so the box is inked close to its right end.
  EXPECT_TRUE(inked(canvas, 340, 300, 60, 30));
  // Wrapped to a width, the text needs several lines.
  EXPECT_GT(canvas.measureTextHeight(text, 300, 22.0f, false),
            2 * canvas.measureTextHeight("Materials", 300, 22.0f, false));
  EXPECT_EQ(canvas.measureTextHeight("", 300, 22.0f, false), 0);
}

TEST(ReportCanvas, EachFinishedPageIsEncodedAndTheNextStartsBlank) {
  ReportCanvas canvas;
  canvas.drawHeader("Coverage report");
  EXPECT_EQ(canvas.cursor, 225);
  EXPECT_TRUE(inked(canvas, 55, 45, 600, 65));   // the mark
  EXPECT_TRUE(inked(canvas, 55, 125, 990, 90));  // the subtitle
  canvas.finishPage();
  canvas.finishPage();
  ASSERT_EQ(canvas.pages.size(), 2u);
  EXPECT_EQ(canvas.cursor, 55);
  EXPECT_FALSE(inked(canvas, 0, 0, 1100, 1556));
  // Both pages are mostly white, so they compress to a small part of their 5,134,800 bytes;
  // the header makes the first one longer.
  EXPECT_LT(canvas.pages[1].size(), 200000u);
  EXPECT_GT(canvas.pages[0].size(), canvas.pages[1].size());
  EXPECT_EQ(canvas.pages[1].back(), char(128));
}

}  // namespace
}  // namespace pelk
