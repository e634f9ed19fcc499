// The report's coverage map figure and its colour legend.
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "export/coverage_report.hpp"
#include "model/furniture_geometry.hpp"
#include "model/plan_analysis.hpp"

namespace pelk {
namespace {

constexpr std::uint32_t kInvalidCell = reportRgb(225, 229, 233);
constexpr std::uint32_t kWallColour = reportRgb(28, 40, 52);
constexpr std::uint32_t kOpenOpening = reportRgb(31, 165, 122);
constexpr std::uint32_t kClosedOpening = reportRgb(230, 155, 68);
constexpr std::uint32_t kFurnitureColour = reportRgb(100, 109, 118);
constexpr std::uint32_t kMarkerText = reportRgb(35, 48, 60);
constexpr std::uint32_t kEmitterCross = reportRgb(255, 255, 255);
// The ramp runs from -95 to -95 + 65 = -30 dBm. The legend texts in coverageMapPage are written
// out, so they must change together with these two.
constexpr float kLowDbm = -95.0f;
constexpr float kSpanDb = 65.0f;
constexpr int kLegendHeight = 14;
constexpr int kLegendAdvance = 23;

// Blends linearly between two colours: v = 0.5 gives (135, 132, 104) after truncation. Clamping v
// to 0..1 keeps each channel within a byte, as the casts need.
std::uint32_t rampColour(float v) {
  if (!(v > 0.0f)) v = 0.0f;  // a level that is not a number counts as the lowest
  v = std::min(v, 1.0f);
  return reportRgb(std::uint8_t(38.0f + 195.0f * v), std::uint8_t(70.0f + 125.0f * v),
                   std::uint8_t(132.0f - 56.0f * v));
}

// The figure's rectangle on the page and the plan-to-page mapping.
struct MapFrame {
  PlanPoint low{0.0f, 0.0f};
  float dx = 0.0f;
  float dy = 0.0f;
  int left = 0;
  int top = 0;
  int w = 0;
  int h = 0;

  // Scales a plan point by its share of the plan's extent: with low.x = 2, dx = 10 and w = 500, x
  // = 4.5 lands 125 px right of left. Needs dx and dy above zero, which drawable has checked.
  RasterPoint page(PlanPoint p) const {
    return {float(left + pixels((p.x - low.x) / dx * float(w))),
            float(top + pixels((p.y - low.y) / dy * float(h)))};
  }
  // Truncated, and far outside the page for points far outside the map.
  static int pixels(float v) { return int(std::clamp(v, -1.0e6f, 1.0e6f)); }
};

// Guards the divisions by dx and dy and the unchecked indexing in paintCells: both arrays must
// hold exactly side * side cells. A negative side counts as 0 before the conversion to unsigned,
// which would otherwise make it huge.
bool drawable(const CoverageSnapshot& s, float dx, float dy) {
  const std::size_t cells = std::size_t(std::max(s.side, 0)) * std::size_t(std::max(s.side, 0));
  return std::isfinite(dx) && std::isfinite(dy) && dx > 0.0f && dy > 0.0f && s.side > 0 &&
         s.dbm.size() == cells && s.valid.size() == cells;
}

void paintCells(ReportCanvas& canvas, const CoverageSnapshot& s, const MapFrame& f) {
  std::span<std::uint32_t> pixels = canvas.beginPixelWrites();
  const std::size_t n = std::size_t(s.side);
  for (int r = 0; r < f.h; ++r) {
    // Nearest-cell lookup in integers, multiplying before dividing: with n = 4 and f.h = 10, r = 7
    // gives cell row 28 / 10 = 2, so row starts at index 8. As r stays below f.h, the cell row
    // stays below n. An empty map never enters the loop, so nothing divides by zero.
    const std::size_t row = (n * std::size_t(r)) / std::size_t(f.h) * n;
    std::uint32_t* out = pixels.data() + std::size_t(f.top + r) * kReportPageWidth + std::size_t(f.left);
    for (int c = 0; c < f.w; ++c) {
      const std::size_t cell = (n * std::size_t(c)) / std::size_t(f.w) + row;
      out[c] = s.valid[cell] ? reportRampColour(s.dbm[cell]) : kInvalidCell;
    }
  }
  canvas.endPixelWrites();
}

// Later drawing covers earlier, so the order matters: openings must follow the walls they mark,
// and the receiver and emitter markers come last to stay on top.
void drawPlan(ReportCanvas& canvas, const Project& project, const MapFrame& f,
              const std::vector<std::string>& labels) {
  PageRaster& raster = canvas.raster;
  for (const Wall& wall : project.walls) raster.line(f.page(wall.a), f.page(wall.b), 4.0f, kWallColour);

  const PlanGeometry plan = analyzePlan(project);
  for (std::size_t k = 0; k < plan.rooms.size(); ++k) {
    const PlanRoom& room = plan.rooms[k];
    std::string label = k < labels.size() ? labels[k] : std::string();
    // The first room note inside the room replaces its label; other notes are passed over.
    for (const PlanNote& note : project.notes) {
      if (note.room && room.contains(note.pos)) {
        label = note.text;
        break;
      }
    }
    const RasterPoint at = f.page(room.label);
    canvas.drawText(label, int(at.x) - 100, int(at.y) - 15, 200, 70, 18.0f, kReportDark, false);
  }

  for (const Opening& opening : project.openings) {
    const auto host = std::find_if(project.walls.begin(), project.walls.end(),
                                   [&](const Wall& w) { return w.id == opening.wall; });
    if (host == project.walls.end()) continue;
    const float length = glm::distance(host->a, host->b);
    // A wall without length would divide by zero below; the negated test also skips a NaN length.
    if (!(length > 0.0f)) continue;
    // center is a fraction of the wall's length, so the width is turned into one too: 0.9 m in a
    // 4.5 m wall gives half = 0.1, and a center of 0.5 draws from 0.4 to 0.6.
    const float half = opening.width / (2.0f * length);
    const PlanPoint along = host->b - host->a;
    raster.line(f.page(host->a + along * (opening.center - half)),
                f.page(host->a + along * (opening.center + half)), 5.0f,
                opening.open ? kOpenOpening : kClosedOpening);
  }

  for (const FurnitureObject& object : project.furniture) {
    std::array<RasterPoint, 4> corners;
    const std::array<PlanPoint, 4> plan = footprint(object);
    for (std::size_t i = 0; i < 4; ++i) corners[i] = f.page(plan[i]);
    raster.polygon(corners, 2.0f, kFurnitureColour);
  }

  const std::vector<int32_t> receivers = receiverReportOrder(project);
  // The number is the place in receiverReportOrder, not the slot, so the current receiver in slot
  // 0 gets the highest one.
  for (std::size_t k = 0; k < receivers.size(); ++k) {
    const Receiver& receiver = project.receiver(receivers[k]);
    const RasterPoint at = f.page({receiver.position.x, receiver.position.y});
    canvas.drawText("R" + std::to_string(k + 1), int(at.x) - 15, int(at.y) - 15, 75, 40, 18.0f,
                    kMarkerText, true);
  }
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const RasterPoint at = f.page(project.emitter(i).pos);
    raster.line({at.x - 7.0f, at.y}, {at.x + 7.0f, at.y}, 5.0f, kEmitterCross);
    raster.line({at.x, at.y - 7.0f}, {at.x, at.y + 7.0f}, 5.0f, kEmitterCross);
    canvas.drawText("E" + std::to_string(i + 1), int(at.x) + 10, int(at.y) - 13, 75, 40, 18.0f,
                    kMarkerText, true);
  }
}

}  // namespace

// A level of -62.5 dBm gives 32.5 / 65 = 0.5, the middle of the ramp.
std::uint32_t reportRampColour(float dbm) { return rampColour((dbm - kLowDbm) / kSpanDb); }

void paintCoverageMap(ReportCanvas& canvas, const CoverageSnapshot& snapshot, int top,
                      int maxHeight, const std::vector<std::string>& labels) {
  MapFrame f;
  f.low = snapshot.low;
  f.dx = snapshot.high.x - snapshot.low.x;
  f.dy = snapshot.high.y - snapshot.low.y;
  f.top = top;
  // The cursor is still set, as for a map of height 0, so what the caller places below it has a
  // defined position.
  if (!drawable(snapshot, f.dx, f.dy)) {
    canvas.cursor = top + 20;
    return;
  }
  const float aspect = f.dx / f.dy;
  f.w = kReportContentWidth;
  // Fits the width first. The cap of maxHeight + 1 keeps a very tall plan's height convertible to
  // int, yet still above maxHeight so that the branch below refits it by height.
  f.h = int(std::min(float(kReportContentWidth) / aspect, float(maxHeight) + 1.0f));
  if (f.h > maxHeight) {
    f.w = int(std::min(float(maxHeight) * aspect, float(kReportContentWidth)));
    f.h = maxHeight;
  }
  f.left = (kReportContentWidth - f.w) / 2 + kReportLeft;
  // Keeps the rows paintCells writes directly within the page. top must not exceed the page
  // height, or the clamp's bounds would cross.
  f.h = std::clamp(f.h, 0, kReportPageHeight - top);
  paintCells(canvas, snapshot, f);
  if (f.w > 0 && f.h > 0) {
    // The cells fill exactly the rectangle, but page can return points outside it, so only the
    // plan needs the clip. It is popped before returning, so it does not limit later drawing.
    canvas.raster.pushClip(f.left, f.top, f.w, f.h);
    drawPlan(canvas, snapshot.project, f, labels);
    canvas.raster.popClip();
  }
  canvas.cursor = top + f.h + 20;
}

void drawLegendBar(ReportCanvas& canvas) {
  std::span<std::uint32_t> pixels = canvas.beginPixelWrites();
  for (int i = 0; i < kReportContentWidth; ++i) {
    // Dividing by the width less one makes the last column exactly 1, the colour of the top level.
    const std::uint32_t colour = rampColour(float(i) / float(kReportContentWidth - 1));
    for (int y = canvas.cursor; y < canvas.cursor + kLegendHeight; ++y)
      if (y >= 0 && y < kReportPageHeight)
        pixels[std::size_t(y) * kReportPageWidth + std::size_t(kReportLeft + i)] = colour;
  }
  canvas.endPixelWrites();
  canvas.cursor += kLegendAdvance;
}

}  // namespace pelk
