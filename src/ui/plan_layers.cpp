/*
 * Draws the plan's content from project and field data: coverage or field image, near-field
 * boundary, grid, furniture, energy flow, walls with openings, and diagnostic outlines. The caller
 * first draws the base image, then optionally the tracing image, then the layers, and finally the
 * furniture handles, so that each lies over the one before. Plan positions are in metres and pass
 * through one transform to screen pixels, while line widths and clearances are mostly fixed in
 * pixels. Names of rooms and furniture and the near-field note are only collected in the label
 * layer, which the caller paints later. Clean view drops selection marks and diagnostics.
 */
#include "app/document_state.hpp"
#include "app/plan_transform.hpp"
#include "app/plan_view_state.hpp"
#include "app/tracing_state.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "files/tracing_layer.hpp"
#include "model/elements.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "ui/plan_layers.hpp"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/coverage_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "field2d/wall_openings.hpp"
#include "i18n/translation.hpp"
#include "model/antenna_pattern.hpp"
#include "model/furniture_geometry.hpp"
#include "model/rooms.hpp"
#include "render/imgui_renderer.hpp"
#include "render/renderer.hpp"
#include "ui/plan_editing.hpp"
#include "ui/widgets/label_layer.hpp"
#include "ui/widgets/labels.hpp"

namespace pelk {
namespace {

constexpr ImU32 kGridColour = IM_COL32(160, 185, 210, 22);
// White leaves the preview's colours as they are; the alpha of 155 out of 255 lets about 61% of
// them through over the background.
constexpr ImU32 kCoverageTint = IM_COL32(255, 255, 255, 155);
constexpr ImU32 kNearFieldColour = IM_COL32(230, 196, 125, 180);
constexpr ImU32 kNearFieldText = IM_COL32(230, 196, 125, 255);
constexpr ImU32 kFurnitureFill = IM_COL32(68, 80, 96, 245);
constexpr ImU32 kFurnitureOutline = IM_COL32(135, 153, 175, 255);
constexpr ImU32 kSelectedFurniture = IM_COL32(100, 235, 200, 255);
constexpr ImU32 kFurnitureLabel = IM_COL32(210, 220, 230, 255);
constexpr ImU32 kFlowArrow = IM_COL32(255, 190, 85, 220);
constexpr ImU32 kWallColour = IM_COL32(218, 227, 237, 255);
constexpr ImU32 kSelectedWall = IM_COL32(116, 247, 206, 255);
constexpr ImU32 kWindowColour = IM_COL32(107, 206, 245, 255);
constexpr ImU32 kDoorColour = IM_COL32(215, 170, 111, 255);
constexpr ImU32 kUnresolved = IM_COL32(255, 185, 75, 230);
constexpr ImU32 kUnresolvedText = IM_COL32(255, 185, 75, 255);
constexpr ImU32 kCaptionBox = IM_COL32(15, 20, 28, 235);
constexpr ImU32 kSelectedOpening = IM_COL32(120, 255, 207, 255);
constexpr ImU32 kRoomLabel = IM_COL32(221, 239, 232, 255);
constexpr ImU32 kHandleFill = IM_COL32(18, 35, 42, 255);

// These priorities decide which label keeps its place when several compete in the label layer.
constexpr int kLabelPriorityPlain = 0;
constexpr int kLabelPriorityRoom = 10;
// Above the names of rooms, objects, emitters and receivers, below the selected element's.
constexpr int kLabelPriorityNearField = 50;
constexpr int kLabelPrioritySelected = 100;

// Keeps thin walls visible when zoomed out: a 0.1 m wall at 20 px per metre would be 2 px wide and
// is drawn with 3.
constexpr float kMinWallPx = 3.0f;
constexpr float kOpenOpeningPx = 1.5f;
constexpr float kClosedOpeningPx = 4.0f;
constexpr float kMinDrawnWallLengthM = 1e-6f;  // shorter walls are not drawn
constexpr int kNearFieldDashes = 96;  // every second one is drawn
constexpr float kNoteClearancePx = 10.0f;  // a receiver's marker and the note's backing
// Cells along one side of a flow block. The arrow centres in energyFlowArrows use 16 and 8
// directly, so a change here has to be made there too.
constexpr int kFlowBlockCells = 16;
constexpr float kSameWallToleranceM = 1e-5f;
// Thicknesses assumed for a closed window and a closed door when testing whether the field grid
// resolves them.
constexpr float kWindowPaneM = 0.012f;
constexpr float kDoorLeafM = 0.04f;

// Lets the drawing code write screen(p) to get from plan metres to an ImGui pixel position.
struct Screen {
  PlanScreen transform;
  ImVec2 operator()(PlanPoint p) const { return toImVec2(transform.planToScreen(p)); }
};

ImVec2 offset(ImVec2 p, float dx, float dy) { return ImVec2(p.x + dx, p.y + dy); }

// Text already in the interface language, drawn as it is.
void drawText(ImDrawList* drawList, ImVec2 at, ImU32 colour, const std::string& text) {
  drawTranslatedText(drawList, at, colour, text.c_str(), text.c_str() + text.size());
}

// Draws at most one picture: the field image when it is shown and exists, otherwise the coverage
// preview.
void baseImage(const PlanLayerRecords& panel, ImDrawList* drawList, const Screen& screen,
               const PlanFieldProducts& field) {
  if (panel.viewSettings.field && field.image && *field.image) {
    drawList->AddImage(imguiTextureId(*field.image), screen(field.grid.regionMin),
                       screen(field.grid.regionMax));
    return;
  }
  if (!panel.plan.showCoverage || !panel.coverage.coveragePreview) return;
  // ImGui stores the pointer and runs the callback when the draw list is rendered, so the sampler
  // must still exist then.
  const std::array<float, 4>& b = panel.coverage.coveragePreviewBounds;
  // Trilinear, clamped to the edge: the preview is far smaller than a zoomed-in plan.
  drawList->AddCallback(bindImguiSampler, &panel.renderer.linearSampler);
  drawList->AddImage(imguiTextureId(panel.coverage.coveragePreview), screen({b[0], b[1]}),
                     screen({b[2], b[3]}), ImVec2(0, 0), ImVec2(1, 1), kCoverageTint);
  // Puts the normal render state back, or everything drawn later would use the preview's sampler.
  drawList->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

// The pattern is valid only beyond a minimum distance, a sphere around the emitter. The plan shows
// that sphere cut at the receiver's height, as a dashed circle with a note.
void nearFieldBoundary(const PlanLayerRecords& panel, ImDrawList* drawList, const Screen& screen,
                       LabelLayer& labels) {
  const Project& project = panel.document.project;
  if (panel.viewSettings.field || !project.hasEmitter) return;
  const Source& emitter = project.selectedEmitter();
  if (!emitter.radiationPattern) return;
  const double reach = emitter.radiationPattern->minimumDistance;
  const double dz = double(project.currentReceiver.position.z) - double(emitter.height);
  // With the receiver's height at or beyond the sphere's top or bottom there is no circle to draw.
  // The negated test also turns away a NaN.
  if (!(std::abs(dz) < reach)) return;
  // Pythagoras on the sphere: a reach of 1.0 m and a height difference of 0.6 m leave a circle of
  // 0.8 m.
  const float r = float(std::sqrt(reach * reach - dz * dz));
  const float step = 2.0f * std::numbers::pi_v<float> / float(kNearFieldDashes);
  auto at = [&](int i) {
    const float angle = float(i) * step;
    return screen(emitter.pos + r * glm::vec2(std::cos(angle), std::sin(angle)));
  };
  // Each step spans 360 / 96 = 3.75 degrees; taking every second one gives 48 dashes with equal
  // gaps.
  for (int i = 0; i < kNearFieldDashes; i += 2)
    drawList->AddLine(at(i), at(i + 1), kNearFieldColour, 1.5f);
  // A label of the layer, so that it is drawn over the plan's other names on its own backing and
  // they make room for it. It goes where the boundary crosses the emitter's +y side, or on the
  // far side where a receiver's marker would lie under its backing.
  const char* note = translate("Inside dashed boundary: direct RF field unavailable");
  const ImVec2 size = ImGui::CalcTextSize(note);
  // Tests the note's text box, grown by the clearance on all sides, against the current receiver
  // and the extra ones.
  const auto hidesReceiver = [&](ImVec2 at) {
    const auto under = [&](const Receiver& receiver) {
      const ImVec2 s = screen(PlanPoint{receiver.position.x, receiver.position.y});
      return s.x > at.x - kNoteClearancePx && s.x < at.x + size.x + kNoteClearancePx &&
             s.y > at.y - kNoteClearancePx && s.y < at.y + size.y + kNoteClearancePx;
    };
    if (project.hasReceiver && under(project.currentReceiver)) return true;
    return std::any_of(project.extraReceivers.begin(), project.extraReceivers.end(), under);
  };
  ImVec2 place = offset(screen(emitter.pos + glm::vec2(0.0f, r)), 6.0f, 4.0f);
  if (hidesReceiver(place)) {
    // Plan y grows down the screen, so on the far side the note is raised by its own height plus
    // 10 px to stay outside the circle. If a receiver lies there too, the first place is kept.
    const ImVec2 across = offset(screen(emitter.pos - glm::vec2(0.0f, r)), 6.0f, -size.y - 10.0f);
    if (!hidesReceiver(across)) place = across;
  }
  labels.add(place, kNearFieldText, note, kLabelPriorityNearField);
}

// Draws only the lines that cross the visible canvas, so the cost does not grow with the size of
// the project.
void grid(const PlanLayerRecords& panel, ImDrawList* drawList, const PlanTransform& transform,
          glm::vec2 canvasSize) {
  const double step = planGridStep(panel.document.project.grid, panel.plan.planZoom);
  // A step of zero or less means no grid, and would make no sense to the line count below.
  if (step <= 0.0) return;
  const glm::vec2 topLeft = transform.origin;
  const glm::vec2 bottomRight = transform.origin + canvasSize;
  const PlanPoint low = transform.screenToPlan(topLeft);
  const PlanPoint high = transform.screenToPlan(bottomRight);
  const PlanGridLines columns = planGridLines(low.x, high.x, step);
  for (int32_t i = 0; i < columns.count; ++i) {
    const float x = transform.planToScreen({float(columns.first + i * step), 0.0f}).x;
    drawList->AddLine(ImVec2(x, topLeft.y), ImVec2(x, bottomRight.y), kGridColour, 1.0f);
  }
  const PlanGridLines rows = planGridLines(low.y, high.y, step);
  for (int32_t i = 0; i < rows.count; ++i) {
    const float y = transform.planToScreen({0.0f, float(rows.first + i * step)}).y;
    drawList->AddLine(ImVec2(topLeft.x, y), ImVec2(bottomRight.x, y), kGridColour, 1.0f);
  }
}

void furniture(const PlanLayerRecords& panel, ImDrawList* drawList, const Screen& screen,
               LabelLayer& labels, const std::string& selectedId) {
  // An index of -1 matches no object, which is how clean view removes the highlight.
  drawFurnitureFootprints(drawList, panel.document.project, screen.transform,
                          panel.viewSettings.clean ? -1 : panel.selection.selectedFurniture);
  if (!panel.plan.showFurnitureLabels) return;
  for (const FurnitureObject& object : panel.document.project.furniture) {
    labels.add(furnitureLabelPoint(object, screen.transform), kFurnitureLabel, object.name,
               object.id == selectedId ? kLabelPrioritySelected : kLabelPriorityPlain);
  }
}

// Shows the averaged energy flow as arrows, one per block of field cells. The strongest block is
// found first, because lengths and the cut-off are relative to it.
void energyFlowArrows(const PlanLayerRecords& panel, ImDrawList* drawList, const Screen& screen,
                      const PlanFieldProducts& field) {
  if (!panel.viewSettings.field || !field.energyFlow || panel.viewSettings.clean) return;
  const int32_t n = field.grid.cells;
  if (n <= 0) return;
  // Rounds up so that a partly filled last block counts: 100 cells give 7 blocks per side.
  const int32_t m = (n + kFlowBlockCells - 1) / kFlowBlockCells;
  // The block data may be absent or belong to a smaller grid, and the loops below index m * m
  // entries.
  if (field.flowBlocks.size() < std::size_t(m) * std::size_t(m)) return;
  // Entries 4 and 5 hold the summed flow and entry 7 its weight, so dividing gives the average. A
  // block without positive weight has no flow and is reported as false.
  auto flux = [&](int32_t index, glm::vec2& v) {
    const std::array<float, 8>& block = field.flowBlocks[std::size_t(index)];
    const float weight = block[7];
    if (!(weight > 0.0f)) return false;
    v = glm::vec2(block[4], block[5]) / weight;
    return true;
  };
  float largest = 0.0f;
  // Looks at every block, even those the stride leaves out below, so thinning the arrows does not
  // change their lengths.
  for (int32_t k = 0; k < m * m; ++k) {
    glm::vec2 v;
    if (flux(k, v)) largest = std::max(largest, length2D(v));
  }
  // Thins the arrows on large grids: 64 blocks per side give a stride of 3 and 22 arrows per row.
  // Below 40 blocks every one is used.
  const int32_t stride = std::max(1, m / 20);
  for (int32_t r = 0; r < m; r += stride) {
    for (int32_t c = 0; c < m; c += stride) {
      glm::vec2 v;
      if (!flux(r * m + c, v)) continue;
      const float magnitude = length2D(v);
      // Leaves out blocks under 2% of the strongest. The absolute floor keeps the division below
      // away from zero when the whole field is still.
      if (!(magnitude >= 0.02f * largest) || !(magnitude >= 1e-12f)) continue;
      const glm::vec2 u = v / magnitude;
      // The middle of the block: column 2 lies 16 * 2 + 8 = 40 cells from the region's minimum.
      const ImVec2 centre =
          screen(field.grid.regionMin + glm::vec2((16.0f * float(c) + 8.0f) * field.grid.dx,
                                                  (16.0f * float(r) + 8.0f) * field.grid.dy));
      // The square root keeps weak flow visible: the strongest arrow is 20 px, one with a quarter
      // of its flow still 12.5 px.
      const float length = std::sqrt(magnitude / std::max(largest, 1e-12f)) * 15.0f + 5.0f;
      const ImVec2 tip = offset(centre, length * u.x, length * u.y);
      drawList->AddLine(centre, tip, kFlowArrow, 1.5f);
      // The two head strokes go 4 px back and 3 px to either side, each 5 px long. For u = (1, 0)
      // they end at (-4, 3) and (-4, -3) from the tip.
      drawList->AddLine(tip, offset(tip, -4.0f * u.x - 3.0f * u.y, 3.0f * u.x - 4.0f * u.y),
                        kFlowArrow, 1.5f);
      drawList->AddLine(tip, offset(tip, 3.0f * u.y - 4.0f * u.x, -4.0f * u.y - 3.0f * u.x),
                        kFlowArrow, 1.5f);
    }
  }
}

// Returns the wall's openings in order from wall.a to wall.b, as drawPlanStructure needs to walk
// along the wall. The pointers lead into project.openings and hold only while that vector is
// unchanged.
std::vector<const Opening*> openingsByCentre(const Project& project, const Wall& wall) {
  std::vector<const Opening*> hosted;
  for (const Opening& o : project.openings)
    if (o.wall == wall.id) hosted.push_back(&o);
  // Stable, so openings with the same centre keep their project order from frame to frame.
  std::stable_sort(hosted.begin(), hosted.end(),
                   [](const Opening* a, const Opening* b) { return a->center < b->center; });
  return hosted;
}

// True when something in the wall is thinner than three grid spacings measured across the wall.
// `height` is the level at which openings are tested.
bool unresolved(const Project& project, const Wall& wall, const ThinStructureGrid& grid,
                float height) {
  const float limit = 3.0f * float(normalSpacing(wall, grid.dx, grid.dy));
  // With layers, each one has to be resolved by itself, so a thick wall with one thin layer is
  // flagged. At a spacing of 0.05 m the limit is 0.15 m and a plain 0.12 m wall is flagged.
  bool flagged = wall.layers.empty()
                     ? wall.thickness < limit
                     : std::any_of(wall.layers.begin(), wall.layers.end(),
                                   [&](const WallLayer& l) { return l.thickness < limit; });
  for (const Opening* o : openingsByCentre(project, wall)) {
    // Only closed openings that the given height cuts through count, as an open one has no pane or
    // leaf to resolve.
    if (o->open || !(o->bottom <= height && height <= o->bottom + o->height)) continue;
    // The pane or leaf cannot be thicker than its wall. With a limit of 0.03 m a 0.04 m door leaf
    // passes and a 0.012 m window is flagged.
    if (std::min(o->window ? kWindowPaneM : kDoorLeafM, wall.thickness) < limit) flagged = true;
  }
  return flagged;
}

void resolutionOverlay(const PlanLayerRecords& panel, ImDrawList* drawList,
                       const PlanTransform& transform, const PlanFieldProducts& field) {
  if (!panel.viewSettings.field || !panel.waveField.resolutionOverlay ||
      !panel.plan.showStructure || panel.viewSettings.clean || field.grid.cells <= 0)
    return;
  const Screen screen{transform};
  const float height = panel.document.project.currentReceiver.position.z;
  for (const Wall& wall : panel.document.project.walls) {
    // Walls that end below the receiver's height are not part of this level and are passed over.
    if (wall.height < height || !unresolved(panel.document.project, wall, field.grid, height))
      continue;
    const glm::vec2 along = wall.b - wall.a;
    const float length = length2D(along);
    if (!(length >= kMinDrawnWallLengthM)) continue;
    const glm::vec2 normal = glm::vec2(-along.y, along.x) / length;
    // Half the wall plus 3 px turned into metres by the zoom, so the outline keeps the same gap on
    // screen at every scale.
    const glm::vec2 side = normal * (wall.thickness / 2.0f + 3.0f / panel.plan.planZoom);
    const ImVec2 outline[4] = {screen(wall.a + side), screen(wall.b + side), screen(wall.b - side),
                               screen(wall.a - side)};
    drawList->AddPolyline(outline, 4, kUnresolved, ImDrawFlags_Closed, 2.0f);
  }
  // The caption depends on the cell count for the whole study, the outlines on each wall, so
  // either can appear without the other.
  if (double(field.grid.cells) < field.neededCells) {
    const ImVec2 origin = toImVec2(transform.origin);
    drawList->AddRectFilled(offset(origin, 5.0f, 6.0f), offset(origin, 225.0f, 32.0f), kCaptionBox,
                            4.0f);
    drawTranslatedText(drawList, offset(origin, 10.0f, 10.0f), kUnresolvedText,
                       "Amber: unresolved structures");
  }
}

void scatteringFlux(const PlanLayerRecords& panel, ImDrawList* drawList, const Screen& screen,
                    const PlanFieldProducts& field) {
  if (!field.scatteringOpen || panel.viewSettings.clean || !field.measuredWall) return;
  const Wall& measured = *field.measuredWall;
  // The measurement belongs to a wall as it was. If that wall is gone, or an end has moved more
  // than the tolerance, its contour is hidden instead of being drawn in the wrong place.
  const bool present = std::any_of(
      panel.document.project.walls.begin(), panel.document.project.walls.end(), [&](const Wall& w) {
        return w.id == measured.id && length2D(w.a - measured.a) <= kSameWallToleranceM &&
               length2D(w.b - measured.b) <= kSameWallToleranceM;
      });
  if (!present) return;
  // Indexed by the segment's kind; kinds 2 and 3 are both side flux and share colour and label.
  static constexpr ImU32 kKindColour[4] = {
      IM_COL32(100, 180, 255, 235), IM_COL32(100, 255, 200, 235), IM_COL32(255, 190, 80, 210),
      IM_COL32(255, 190, 80, 210)};
  static constexpr const char* kKindLabel[4] = {"Incident / reflected", "Transmitted", "Side flux",
                                                "Side flux"};
  for (int kind = 0; kind < 4; ++kind) {
    const std::array<float, 8>* first = nullptr;
    const std::array<float, 8>* last = nullptr;
    for (const std::array<float, 8>& segment : field.fluxSegments) {
      // Entry 6 holds the kind. One line runs from the start of a kind's first segment to the end
      // of its last, which relies on the segments of a kind being stored in order along a straight
      // side.
      if (int(segment[6]) != kind) continue;
      if (!first) first = &segment;
      last = &segment;
    }
    if (!first) continue;
    const PlanPoint a{(*first)[0], (*first)[1]};
    const PlanPoint b{(*last)[0], (*last)[1]};
    drawList->AddLine(screen(a), screen(b), kKindColour[kind], 2.0f);
    drawTranslatedText(drawList, screen((a + b) * 0.5f), kKindColour[kind],
                       field.scatteringCoherent ? "Snapshot / outward flux" : kKindLabel[kind]);
  }
}

void selectedOpening(const PlanLayerRecords& panel, ImDrawList* drawList, const Screen& screen) {
  const Project& project = panel.document.project;
  // The index can outlive the opening it pointed to, so it is checked against the list before use.
  if (panel.viewSettings.clean || panel.selection.selectedOpening < 0 ||
      std::size_t(panel.selection.selectedOpening) >= project.openings.size())
    return;
  const Opening& opening = project.openings[std::size_t(panel.selection.selectedOpening)];
  for (const Wall& wall : project.walls) {
    if (wall.id != opening.wall) continue;
    // The centre is a fraction of the wall's length, 0 at wall.a and 1 at wall.b.
    drawList->AddCircle(screen(wall.a + (wall.b - wall.a) * opening.center), 10.0f,
                        kSelectedOpening, 24, 2.0f);
    return;
  }
}

void roomLabels(const PlanLayerRecords& panel, const Screen& screen, LabelLayer& labels) {
  const std::vector<PlanRoom>& rooms = panel.document.planGeometry.geometry.rooms;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    std::string text = roomLabel(panel.document.project, rooms[i], int32_t(i), translate);
    // Measured before the text is moved into the label layer, which leaves the string unusable
    // here.
    const ImVec2 size = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size());
    const ImVec2 centre = screen(rooms[i].label);
    labels.add(ImVec2(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f), kRoomLabel,
               std::move(text), kLabelPriorityRoom);
  }
}

}  // namespace

// Draws in project order, so a later object covers an earlier one where they overlap. `selected`
// is an index, or -1 for none.
void drawFurnitureFootprints(ImDrawList* drawList, const Project& project,
                             const PlanScreen& transform, int32_t selected) {
  const Screen screen{transform};
  for (std::size_t i = 0; i < project.furniture.size(); ++i) {
    const std::array<PlanPoint, 4> corners = footprint(project.furniture[i]);
    ImVec2 points[4];
    for (int k = 0; k < 4; ++k) points[k] = screen(corners[k]);
    drawList->AddConvexPolyFilled(points, 4, kFurnitureFill);
    const bool highlighted = int32_t(i) == selected;
    drawList->AddPolyline(points, 4, highlighted ? kSelectedFurniture : kFurnitureOutline,
                          ImDrawFlags_Closed, highlighted ? 3.0f : 1.0f);
  }
}

ImVec2 furnitureLabelPoint(const FurnitureObject& object, const PlanScreen& transform) {
  return offset(toImVec2(transform.planToScreen(object.pos)), 5.0f, 5.0f);
}

// Fills the junctions first and then draws each wall over them as a row of pieces. `selectedWall`
// is an index, or -1 for none.
void drawPlanStructure(ImDrawList* drawList, const Project& project, const PlanGeometry& plan,
                       const PlanScreen& transform, int32_t selectedWall) {
  const Screen screen{transform};
  std::vector<ImVec2> points;
  for (const PlanJunction& junction : plan.junctions) {
    points.clear();
    for (const PlanPoint& p : junction.polygon) points.push_back(screen(p));
    // The fill works only for convex polygons, so the junctions have to be convex.
    drawList->AddConvexPolyFilled(points.data(), int(points.size()), kWallColour);
  }
  for (std::size_t i = 0; i < project.walls.size(); ++i) {
    const Wall& wall = project.walls[i];
    const glm::vec2 along = wall.b - wall.a;
    const float length = length2D(along);
    const bool selected = int32_t(i) == selectedWall;
    const ImU32 colour = selected ? kSelectedWall : kWallColour;
    const float thickness = std::max(transform.scale * wall.thickness, kMinWallPx);
    // `from` and `to` are fractions of the wall's length, like the opening centres.
    auto piece = [&](float from, float to, ImU32 c, float px) {
      drawList->AddLine(screen(wall.a + along * from), screen(wall.a + along * to), c, px);
    };
    // `t` marks where the last opening ended. A 4 m wall with a 1 m opening at 0.5 gives half =
    // 0.125 and pieces 0 to 0.375, 0.375 to 0.625 and 0.625 to 1.
    float t = 0.0f;
    for (const Opening* o : openingsByCentre(project, wall)) {
      const float half = o->width / (2.0f * length);
      const float s0 = o->center - half;
      const float s1 = o->center + half;
      piece(t, s0, colour, thickness);
      piece(s0, s1, o->window ? kWindowColour : kDoorColour,
            o->open ? kOpenOpeningPx : kClosedOpeningPx);
      // Only open doors get a leaf. The length test protects the division that makes the unit
      // vector.
      if (!o->window && o->open && length >= kMinDrawnWallLengthM) {
        const glm::vec2 u = along / length;
        const float h = std::max(o->width / 2.0f, 0.0f);
        // The hinge sits at the opening's end nearer wall.a, or at the other end when the door is
        // flipped.
        const glm::vec2 hinge = wall.a + along * o->center + u * (o->flip ? h : -h);
        const float side = o->reverseSwing ? -1.0f : 1.0f;
        // The leaf stands at a right angle to the wall and is as long as the door is wide. For a
        // wall along +x it points to +y, or to -y with reverseSwing.
        const glm::vec2 leafEnd = hinge + side * glm::vec2(-u.y, u.x) * (2.0f * h);
        drawList->AddLine(screen(hinge), screen(leafEnd), kDoorColour, 2.0f);
      }
      t = s1;
    }
    piece(t, 1.0f, colour, thickness);
    if (selected) {
      drawList->AddCircleFilled(screen(wall.a), 6.0f, colour);
      drawList->AddCircleFilled(screen(wall.b), 6.0f, colour);
      // Always metres: the drawn wall is measured, not the unit setting.
      drawText(drawList, offset(screen(wall.a + along * 0.5f), 8.0f, -20.0f), colour,
               fmt::sprintf(translate("%.2f m"), length));
    }
  }
}

// Kept apart from drawPlanLayers so that the caller can put the tracing image between the base
// image and the layers.
void drawPlanBaseImage(const PlanLayerRecords& panel, ImDrawList* drawList,
                       const PlanTransform& transform, const PlanLayerInputs& inputs) {
  if (inputs.radioProducts) baseImage(panel, drawList, Screen{transform}, inputs.field);
}

// The order of the calls is the stacking order: walls cover furniture, and the diagnostics and
// selection marks cover walls. Labels are only added here, so the caller has to draw the layer
// afterwards.
void drawPlanLayers(const PlanLayerRecords& panel, ImDrawList* drawList,
                    const PlanTransform& transform, LabelLayer& labels,
                    const PlanLayerInputs& inputs) {
  const Screen screen{transform};
  const std::string selectedId = selectedElementId(panel.selection, panel.document.project);
  if (inputs.radioProducts) nearFieldBoundary(panel, drawList, screen, labels);
  if (panel.plan.showGrid) grid(panel, drawList, transform, inputs.canvasSize);
  if (panel.plan.showFurniture) furniture(panel, drawList, screen, labels, selectedId);
  energyFlowArrows(panel, drawList, screen, inputs.field);
  if (panel.plan.showStructure) {
    drawPlanStructure(drawList, panel.document.project, panel.document.planGeometry.geometry,
                      transform, panel.viewSettings.clean ? -1 : panel.selection.selectedWall);
  }
  resolutionOverlay(panel, drawList, transform, inputs.field);
  scatteringFlux(panel, drawList, screen, inputs.field);
  selectedOpening(panel, drawList, screen);
  if (panel.plan.showRoomLabels) roomLabels(panel, screen, labels);
}

// Shows the resize handles of the selected furniture, and only while tool 0 is active and
// furniture is visible.
void drawFurnitureHandles(const PlanLayerRecords& panel, ImDrawList* drawList,
                          const PlanTransform& transform) {
  const std::vector<FurnitureObject>& objects = panel.document.project.furniture;
  if (panel.plan.tool != 0 || !panel.plan.showFurniture || panel.viewSettings.clean ||
      panel.selection.selectedFurniture < 0 ||
      std::size_t(panel.selection.selectedFurniture) >= objects.size())
    return;
  const Screen screen{transform};
  for (const PlanPoint& handle :
       resizeHandles(objects[std::size_t(panel.selection.selectedFurniture)])) {
    const ImVec2 c = screen(handle);
    // A 10 px square around the handle, the same size at every zoom so that it stays easy to grab.
    drawList->AddRectFilled(offset(c, -5.0f, -5.0f), offset(c, 5.0f, 5.0f), kHandleFill, 2.0f);
    drawList->AddRect(offset(c, -5.0f, -5.0f), offset(c, 5.0f, 5.0f), kSelectedFurniture, 2.0f, 0,
                      2.0f);
  }
}

// Height in metres that keeps the picture's proportions: 10 m wide with 2000 by 1000 pixels is 5 m
// high. The lower limit of 1 avoids dividing by zero when no pixel size is known.
float tracingImageHeight(const TracingLayer& layer) {
  return layer.width * float(layer.pixelsY) / float(std::max(layer.pixelsX, 1u));
}

bool drawTracingImage(TracingState& tracing, const PlanViewState& plan, DocumentState& document,
                      ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                      bool interactive) {
  const TracingLayer& layer = tracing.tracingLayer;
  // A missing or hidden image takes no mouse input either, so it cannot be dragged unseen.
  if (!tracing.tracingTexture || !layer.visible) return false;
  const Screen screen{transform};
  const float height = tracingImageHeight(layer);
  // Clamped first, since a value outside 0 to 1 would not fit the alpha byte; an opacity of 0.5
  // becomes 127.
  const int alpha = int(std::clamp(layer.opacity, 0.0f, 1.0f) * 255.0f);
  drawList->AddImage(imguiTextureId(tracing.tracingTexture), screen(layer.origin),
                     screen(layer.origin + glm::vec2(layer.width, height)), ImVec2(0, 0),
                     ImVec2(1, 1), IM_COL32(255, 255, 255, alpha));
  return tracingImageMouse(tracing, plan, document, drawList, transform, cursor, interactive);
}

}  // namespace pelk
