/*
 * Checks the coverage map and the PDF report around it by painting known levels and reading pixels
 * back. bandedMap fills a snapshot with flat colour bands, so the colour expected at each band's
 * centre is known beforehand. The CoverageMap tests paint straight onto a ReportCanvas, while the
 * CoverageReport tests go through studyOf and Study::input to buildCoverageReport and read the
 * written file back with inspectPdf or renderedRgb. Page text is judged by likeness: expectShows
 * compares a rendered box with pages drawn by referencePage. The project given to the build must
 * match the one its snapshot was made from, or the build is refused.
 */
#include "export/coverage_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "export/run_length_decode.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "message_of.hpp"
#include "platform/image_codec.hpp"
#include "platform/pdf_inspect.hpp"
#include "platform/pdf_render.hpp"
#include "platform/safe_file.hpp"
#include "radio/room_coverage.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kLowest = reportRgb(38, 70, 132);     // -95 dBm and below
constexpr std::uint32_t kHighest = reportRgb(233, 195, 76);   // -30 dBm and above
// The ramp is linear per channel and drops fractions: -62.5 dBm lies halfway, so red is (38 + 233)
// / 2 = 135.5, kept as 135. A quarter of the way up, red is 38 + 195 / 4 = 86.75, kept as 86.
constexpr std::uint32_t kMiddle = reportRgb(135, 132, 104);   // -62.5 dBm
constexpr std::uint32_t kQuarter = reportRgb(86, 101, 118);   // -78.75 dBm
constexpr std::uint32_t kInvalid = reportRgb(225, 229, 233);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Two rows of four column bands of known levels; NaN makes a cell invalid.
constexpr float kBands[2][4] = {{-95.0f, -30.0f, -120.0f, kNaN}, {-62.5f, -10.0f, -78.75f, kNaN}};
// Levels beyond the ramp take its end colours, so -120 dBm looks like -95 and -10 dBm like -30.
// NaN has a colour of its own and must not pass for the lowest level.
constexpr std::uint32_t kBandColours[2][4] = {{kLowest, kHighest, kLowest, kInvalid},
                                              {kMiddle, kHighest, kQuarter, kInvalid}};

CoverageSnapshot bandedMap(const Project& p, PlanPoint low, PlanPoint high) {
  std::vector<float> dbm(kSnapshotCells);
  // Cells are stored row by row, with x running fastest. j = 130 and k = 70 give kBands[1][1], -10
  // dBm. The divisors keep the indices inside kBands only while the side is at most 256.
  for (int j = 0; j < kSnapshotSide; ++j)
    for (int k = 0; k < kSnapshotSide; ++k)
      dbm[std::size_t(j * kSnapshotSide + k)] = kBands[j / 128][k / 64];
  // The project's JSON goes into the snapshot with the cells, so the snapshot belongs to the
  // project as it is now; a project edited afterwards no longer matches it.
  return makeCoverageSnapshot(projectToJson(p), p, low, high, std::move(dbm), "map");
}

// A project with nothing on the plan, so that the map shows only its cells.
Project emptyPlan() {
  Project p = blankProject();
  p.name = "Empty plan";
  return p;
}

TEST(CoverageMap, FillsTheContentColumnWithTheLevelsColours) {
  struct Case {
    const char* name;
    PlanPoint high;  // the plan starts at (0, 0)
    int top, maxHeight;
    int left, w, h;
  };
  // The map keeps the plan's proportions, fills the 990 px column or maxHeight, whichever binds
  // first, and is centred. For 5 x 10 m, 730 px of height allow 365 px of width, and left is 55 +
  // (990 - 365) / 2 = 367. With 1030 px of height the square is bound by the column instead.
  const Case cases[] = {
      {"twice as wide as deep", {20.0f, 10.0f}, 330, 730, 55, 990, 495},
      {"square on the first page", {8.0f, 8.0f}, 330, 730, 185, 730, 730},
      {"deeper than wide", {5.0f, 10.0f}, 330, 730, 367, 365, 730},
      {"square on a comparison page", {8.0f, 8.0f}, 230, 1030, 55, 990, 990},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCanvas canvas;
    paintCoverageMap(canvas, bandedMap(emptyPlan(), {0.0f, 0.0f}, c.high), c.top, c.maxHeight, {});
    EXPECT_EQ(canvas.cursor, c.top + c.h + 20);
    // Sampling at the centres of the bands keeps clear of their edges, where rounding could pick
    // the neighbour. In the first case band 0 is read at x = 55 + 990 / 8 = 178 and row 0 at y =
    // 330 + 495 / 4 = 453. Row 0 of the grid is at the top of the figure.
    for (int row = 0; row < 2; ++row)
      for (int band = 0; band < 4; ++band)
        EXPECT_EQ(canvas.pixel(c.left + c.w * (2 * band + 1) / 8, c.top + c.h * (2 * row + 1) / 4),
                  kBandColours[row][band])
            << "row " << row << " band " << band;
    // The figure's corners, and white just outside them.
    EXPECT_EQ(canvas.pixel(c.left, c.top), kLowest);
    EXPECT_EQ(canvas.pixel(c.left + c.w - 1, c.top + c.h - 1), kInvalid);
    EXPECT_EQ(canvas.pixel(c.left - 1, c.top), kWhite);
    EXPECT_EQ(canvas.pixel(c.left + c.w, c.top + c.h - 1), kWhite);
    EXPECT_EQ(canvas.pixel(c.left, c.top - 1), kWhite);
    EXPECT_EQ(canvas.pixel(c.left, c.top + c.h), kWhite);
  }
}

TEST(CoverageMap, DrawsWallsAndOpeningsOverTheCells) {
  Project p = emptyPlan();
  const auto wall = [&](const char* id, PlanPoint a, PlanPoint b) {
    Wall w;
    w.id = id;
    w.a = a;
    w.b = b;
    p.walls.push_back(w);
  };
  wall("south", {0, 0}, {8, 0});
  wall("east", {8, 0}, {8, 8});
  wall("north", {8, 8}, {0, 8});
  wall("west", {0, 8}, {0, 0});
  Opening door;
  door.id = "door";
  door.wall = "south";
  // The centre is a fraction of the wall's length from its end a. On the south wall 0.25 * 8 m
  // puts the door at x = 2; the north wall runs from x = 8 to 0, so the window copied from the
  // door lands at x = 6.
  door.center = 0.25f;
  door.width = 1.0f;
  door.open = true;
  Opening window = door;
  window.id = "window";
  window.wall = "north";
  window.window = true;
  window.open = false;
  p.openings = {door, window};
  // 10 m square around the room: 73 px per m from (185, 330).
  ReportCanvas canvas;
  paintCoverageMap(canvas, bandedMap(p, {-1.0f, -1.0f}, {9.0f, 9.0f}), 330, 730, {});
  const auto x = [](float m) { return 185 + int((m + 1.0f) / 10.0f * 730.0f); };
  const auto y = [](float m) { return 330 + int((m + 1.0f) / 10.0f * 730.0f); };
  EXPECT_EQ(canvas.pixel(x(6.0f), y(0.0f)), reportRgb(28, 40, 52));     // the south wall
  EXPECT_EQ(canvas.pixel(x(8.0f), y(4.0f)), reportRgb(28, 40, 52));     // the east wall
  EXPECT_EQ(canvas.pixel(x(2.0f), y(0.0f)), reportRgb(31, 165, 122));   // the open door
  EXPECT_EQ(canvas.pixel(x(6.0f), y(8.0f)), reportRgb(230, 155, 68));   // the closed window
  // This point is halfway across the map and in its upper half, which is band 2 of row 0: -120
  // dBm, shown in the lowest colour.
  EXPECT_EQ(canvas.pixel(x(4.0f), y(2.0f)), kLowest);                    // cells in between
}

// The current receiver was placed last: R1 marks the first one placed, which the project keeps
// at the head of its list, and the current one is numbered after the list.
TEST(CoverageMap, ReceiversAreNumberedInTheOrderTheyWerePlaced) {
  const auto receiver = [](const char* id, float px, float py) {
    Receiver r;
    r.id = r.name = id;
    r.position = {px, py, 1.2f};
    return r;
  };
  Project p = emptyPlan();
  p.hasReceiver = true;
  p.currentReceiver = receiver("third", 2.0f, 2.0f);
  // The list order, not the position or the name, gives the numbers: "first" is R1, "second" is
  // R2, and the current receiver follows as R3.
  p.extraReceivers = {receiver("first", 6.0f, 6.0f), receiver("second", 2.0f, 6.0f)};
  // 10 m square: 73 px per m from (185, 330).
  const auto x = [](float m) { return 185 + int((m + 1.0f) / 10.0f * 730.0f); };
  const auto y = [](float m) { return 330 + int((m + 1.0f) / 10.0f * 730.0f); };
  ReportCanvas report;
  paintCoverageMap(report, bandedMap(p, {-1.0f, -1.0f}, {9.0f, 9.0f}), 330, 730, {});
  // The marker of a receiver at (mx, my), drawn alone over the same map, as the report draws it.
  const auto marker = [&](ReportCanvas& alone, const char* text, float mx, float my) {
    Project none = emptyPlan();
    none.hasReceiver = false;
    paintCoverageMap(alone, bandedMap(none, {-1.0f, -1.0f}, {9.0f, 9.0f}), 330, 730, {});
    // The text box starts 15 px left of and above the receiver's point and measures 75 x 40 px.
    // sameBox compares exactly that area, so the two must change together.
    alone.drawText(text, x(mx) - 15, y(my) - 15, 75, 40, 18.0f, reportRgb(35, 48, 60), true);
  };
  const auto sameBox = [&](ReportCanvas& a, ReportCanvas& b, float mx, float my) {
    for (int j = y(my) - 15; j < y(my) + 25; ++j)
      for (int i = x(mx) - 15; i < x(mx) + 60; ++i)
        if (a.pixel(i, j) != b.pixel(i, j)) return false;
    return true;
  };
  struct Case {
    const char* text;
    float mx, my;
  };
  for (const Case c : {Case{"R1", 6.0f, 6.0f}, Case{"R2", 2.0f, 6.0f}, Case{"R3", 2.0f, 2.0f}}) {
    SCOPED_TRACE(c.text);
    ReportCanvas expected;
    marker(expected, c.text, c.mx, c.my);
    EXPECT_TRUE(sameBox(report, expected, c.mx, c.my));
  }
  // The control: another label at the same place must differ, otherwise sameBox would also accept
  // a wrong number.
  ReportCanvas wrong;
  marker(wrong, "R3", 6.0f, 6.0f);
  EXPECT_FALSE(sameBox(report, wrong, 6.0f, 6.0f));
}

// The snapshots are spoiled after bandedMap has built them, one rule at a time: no width, no
// depth, swapped corners, and a grid of 100 cells. A refused map takes no height but still leaves
// the 20 px gap, so the cursor goes from 330 to 350. The pixel read lies inside the square a valid
// 8 x 8 m map would fill, so it would be coloured if cells were drawn.
TEST(CoverageMap, AMapWithoutAnAreaOrAWholeGridDrawsNothing) {
  CoverageSnapshot flat = bandedMap(emptyPlan(), {0.0f, 0.0f}, {8.0f, 8.0f});
  flat.high.x = flat.low.x;
  CoverageSnapshot line = flat;
  line.high = {8.0f, 0.0f};
  line.low = {0.0f, 0.0f};
  CoverageSnapshot inverted = bandedMap(emptyPlan(), {0.0f, 0.0f}, {8.0f, 8.0f});
  std::swap(inverted.low, inverted.high);
  CoverageSnapshot shortGrid = bandedMap(emptyPlan(), {0.0f, 0.0f}, {8.0f, 8.0f});
  shortGrid.dbm.resize(100);
  for (const CoverageSnapshot* map : {&flat, &line, &inverted, &shortGrid}) {
    ReportCanvas canvas;
    paintCoverageMap(canvas, *map, 330, 730, {});
    EXPECT_EQ(canvas.cursor, 350);
    EXPECT_EQ(canvas.pixel(550, 700), kWhite);
  }
}

TEST(CoverageMap, TheLegendSpansTheColumnFromLowestToHighest) {
  ReportCanvas canvas;
  canvas.cursor = 1100;
  drawLegendBar(canvas);
  // The bar takes rows 1100 to 1113, 14 px, and the cursor then skips 9 px more.
  EXPECT_EQ(canvas.cursor, 1123);
  EXPECT_EQ(canvas.pixel(55, 1100), kLowest);
  EXPECT_EQ(canvas.pixel(1044, 1113), kHighest);
  // The first and last of the 990 columns hold the exact end levels, so there are 989 steps
  // between them. Column 550 is step 495, about -62.47 dBm.
  EXPECT_EQ(canvas.pixel(550, 1106), reportRampColour(-95.0f + 65.0f * 495.0f / 989.0f));
  EXPECT_EQ(canvas.pixel(54, 1106), kWhite);
  EXPECT_EQ(canvas.pixel(1045, 1106), kWhite);
  EXPECT_EQ(canvas.pixel(300, 1099), kWhite);
  EXPECT_EQ(canvas.pixel(300, 1114), kWhite);
}

// ---- The whole report ----

struct Study {
  Project project = apartmentSample();
  CoverageSnapshot rooms;
  std::vector<RoomCoverage> rows;
  std::vector<ReceiverSignal> receivers;
  CoverageReportInput input() const {
    CoverageReportInput in;
    // The input points into this Study, which therefore has to outlive it and stay where it is.
    // Calling input() on a temporary would leave the pointer dangling.
    in.rooms = &rooms;
    in.roomRows = rows;
    in.receiverRows = receivers;
    return in;
  }
};

Study studyOf(Project p) {
  Study s;
  s.project = std::move(p);
  // 12 x 10 m, which the first page shows 876 px wide and 730 px high. The room rows are computed
  // from this same snapshot, so it has to be made first.
  s.rooms = bandedMap(s.project, {-1.0f, -1.0f}, {11.0f, 9.0f});
  s.rows = roomCoverage(s.rooms, -67.0f);
  s.receivers = {{"r1", "Desk", 7.0f, 5.0f, 1.2f, -58.25f, true}, {"r2", "Hall", 2.0f, 6.0f, 1.2f, -300.0f, false}};
  return s;
}

struct Box {
  int x, y, w, h;
};

// The mean difference of the box of `shown` from the same box of `reference`, at the best of the
// small shifts a reader's scaling of the page image can make.
float difference(const std::string& shown, const std::string& reference, const Box& box) {
  float best = 255.0f;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      float sum = 0.0f;
      for (int j = box.y; j < box.y + box.h; ++j)
        for (int i = box.x; i < box.x + box.w; ++i)
          for (std::size_t c = 0; c < 3; ++c)
            sum += std::fabs(
                float(std::uint8_t(shown[(std::size_t(j + dy) * kReportPageWidth + std::size_t(i + dx)) * 3 + c])) -
                float(std::uint8_t(reference[(std::size_t(j) * kReportPageWidth + std::size_t(i)) * 3 + c])));
      best = std::min(best, sum / float(box.w * box.h * 3));
    }
  return best;
}

// The same box of a page as a PDF reader shows it at the page's pixel height.
std::string renderedRgb(const fs::path& pdf, int page) {
  // Pages count from 0 here, while the screenshot names count from 1. Setting
  // PELK_TEST_SCREENSHOTS to a folder keeps each rendered page as a PNG.
  const RenderedPdfPage shown = renderPdfPage(pdf, std::uint32_t(page), float(kReportPageHeight), "no page");
  if (const char* folder = std::getenv("PELK_TEST_SCREENSHOTS")) {
    const std::vector<std::uint8_t> png = encodePng(shown.rgba, shown.width, shown.height);
    replaceFileSafely(fs::path(folder) / ("report-page-" + std::to_string(page + 1) + ".png"),
                      std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }
  // Resampled onto the page's pixel grid, nearest pixel.
  std::string rgb(std::size_t(kReportPageWidth) * kReportPageHeight * 3, char(255));
  for (int j = 0; j < kReportPageHeight; ++j)
    for (int i = 0; i < kReportPageWidth; ++i) {
      // Adding half the divisor rounds to the nearest source pixel, and min holds the last one
      // inside the image. With a source 550 px wide, i = 1099 gives (604450 + 550) / 1100 = 550,
      // one too many, and is held at 549.
      const std::size_t sx = std::min<std::size_t>(
          shown.width - 1, (std::size_t(i) * shown.width + kReportPageWidth / 2) / kReportPageWidth);
      const std::size_t sy = std::min<std::size_t>(
          shown.height - 1, (std::size_t(j) * shown.height + kReportPageHeight / 2) / kReportPageHeight);
      for (std::size_t c = 0; c < 3; ++c)
        rgb[(std::size_t(j) * kReportPageWidth + std::size_t(i)) * 3 + c] = char(shown.rgba[(sy * shown.width + sx) * 4 + c]);
    }
  return rgb;
}

// Finished page n (from 1) of a canvas with only `subtitle` drawn on each page.
std::string referencePage(const std::string& subtitle, int n) {
  ReportCanvas canvas;
  // All n pages are drawn, not just the last, so that the last one carries the footer of page n.
  // Its run-length data is decoded to RGB bytes laid out like those of renderedRgb.
  for (int i = 0; i < n; ++i) {
    canvas.drawHeader(subtitle);
    canvas.finishPage();
  }
  bool ended = false;
  return test::decodeRunLength(canvas.pages.back(), ended);
}

const Box kSubtitle{55, 125, 990, 55};  // above the project line
const Box kFooter{55, 1480, 160, 36};  // the mark and the number

// The box of the shown page looks like the reference and unlike the other text.
void expectShows(const std::string& shown, const Box& box, const std::string& reference,
                 const std::string& other) {
  // The right text must be more than four times closer than the wrong one: a difference of 2 needs
  // over 8 for the other. A ratio tolerates the reader's smoothing of letters. If reference and
  // `other` looked alike in the box, the check would fail even on a correct page.
  const float same = difference(shown, reference, box);
  const float different = difference(shown, other, box);
  EXPECT_LT(same * 4.0f, different) << "same " << same << " different " << different;
}

TEST(CoverageReport, WritesTheMapTablesAndComparisonPagesAsReadersShowThem) {
  TempFolder folder;
  Study s = studyOf(emptyPlan());
  // Many receivers continue the table on further pages.
  for (int i = 0; i < 24; ++i)
    s.receivers.push_back({"x", "Receiver " + std::to_string(i), 1.0f, 1.0f, 1.5f, -70.0f, true});
  CoverageSnapshot before = s.rooms, after = s.rooms;
  CoverageReportInput in = s.input();
  in.before = &before;
  in.after = &after;
  const fs::path target = folder.path / "report.pdf";
  buildCoverageReport(s.project, in, target);

  const PdfDocumentInfo info = inspectPdf(target);
  ASSERT_TRUE(info.readable);
  // An assertion, because the loop below renders pages by index and would ask for missing ones if
  // the count were short.
  ASSERT_EQ(info.pages.size(), 6u);  // map, three table pages, before, after
  for (const PdfPageSize& page : info.pages) {
    EXPECT_DOUBLE_EQ(page.widthPt, 595.0);
    EXPECT_DOUBLE_EQ(page.heightPt, 842.0);
  }
  const char* subtitles[] = {"Coverage report", "Rooms, emitters and receivers",
                             "Rooms, emitters and receivers", "Rooms, emitters and receivers",
                             "Before / A", "After / B"};
  for (int page = 0; page < 6; ++page) {
    SCOPED_TRACE(page + 1);
    const std::string shown = renderedRgb(target, page);
    // The wrong text to compare with has to differ from the right one: the first page is set
    // against "Before / A", the others against the first page's subtitle. Likewise the footer is
    // set against page 2, except on page 2 itself, which is set against page 3.
    const int other = page == 0 ? 4 : 0;
    // In the interface language, French unless a test chose another.
    expectShows(shown, kSubtitle, referencePage(translate(subtitles[page]), 1),
                referencePage(translate(subtitles[other]), 1));
    expectShows(shown, kFooter, referencePage("", page + 1), referencePage("", page == 1 ? 3 : 2));
  }
  // The first page's map shows the levels' own colours: 876 x 730 px from (112, 330).
  const std::string first = renderedRgb(target, 0);
  // Exact equality works here because each point lies deep inside a flat band, where scaling mixes
  // in no other colour. Band 0 is read at x = 112 + 876 / 8 = 221.
  for (int row = 0; row < 2; ++row)
    for (int band = 0; band < 4; ++band) {
      const std::size_t at = (std::size_t(330 + 730 * (2 * row + 1) / 4) * kReportPageWidth +
                              std::size_t(112 + 876 * (2 * band + 1) / 8)) * 3;
      const std::uint32_t colour = reportRgb(std::uint8_t(first[at]), std::uint8_t(first[at + 1]),
                                             std::uint8_t(first[at + 2]));
      EXPECT_EQ(colour, kBandColours[row][band]) << "row " << row << " band " << band;
    }

  // The same report again gives the same bytes.
  buildCoverageReport(s.project, in, folder.path / "again.pdf");
  EXPECT_EQ(readFileBytes(folder.path / "again.pdf", 64 << 20), readFileBytes(target, 64 << 20));
}

TEST(CoverageReport, ComparisonPagesNeedBothSnapshots) {
  TempFolder folder;
  const Study s = studyOf(apartmentSample());
  CoverageSnapshot before = s.rooms;
  struct Case {
    const char* name;
    bool before, after;
  };
  // With `before` alone the report stays at the two pages it has with neither snapshot.
  for (const Case c : {Case{"neither", false, false}, Case{"only before", true, false}}) {
    SCOPED_TRACE(c.name);
    CoverageReportInput in = s.input();
    in.before = c.before ? &before : nullptr;
    const fs::path target = folder.path / (std::string(c.name) + ".pdf");
    buildCoverageReport(s.project, in, target);
    EXPECT_EQ(inspectPdf(target).pages.size(), 2u);
  }
}

TEST(CoverageReport, StaleRoomCoverageIsRefusedBeforeAnyFileIsTouched) {
  TempFolder folder;
  const fs::path target = folder.path / "report.pdf";
  // An earlier report stands at the target, so a refusal that truncated or replaced it would show.
  replaceFileSafely(target, "previous report");
  const Study s = studyOf(apartmentSample());
  struct Case {
    const char* name;
    std::function<void(Project&, CoverageReportInput&)> change;
  };
  const Case cases[] = {
      {"no room coverage", [](Project&, CoverageReportInput& in) { in.rooms = nullptr; }},
      {"project changed since", [](Project& p, CoverageReportInput&) { p.furniture[0].pos.x += 0.3f; }},
      {"study height changed", [](Project&, CoverageReportInput& in) { in.studyHeightM += 0.01f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copies of the project and the input, so one case's change cannot
    // cause the next refusal.
    Project project = s.project;
    CoverageReportInput in = s.input();
    c.change(project, in);
    EXPECT_EQ(messageOf([&] { buildCoverageReport(project, in, target); }), kRefreshRoomCoverage);
    EXPECT_EQ(readFileBytes(target, 100), "previous report");
    // The listing also shows that no partial or temporary file stays behind in the folder.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"report.pdf"});
  }
  // Within a tenth of a millimetre the height is the study's.
  CoverageReportInput close = s.input();
  // 0.05 mm passes, while the 10 mm of the case above is refused. This build also replaces the
  // earlier report at the target.
  close.studyHeightM += 0.00005f;
  buildCoverageReport(s.project, close, target);
  EXPECT_EQ(inspectPdf(target).pages.size(), 2u);
}

}  // namespace
}  // namespace pelk
