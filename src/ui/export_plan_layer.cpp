/*
 * Maps plan metres to the pixels between a frame's caption bands and paints the plan there from
 * back to front: picture, grid, combined field, furniture, structure, room labels, then waves or
 * markers. exportPlanScreen works out one PlanScreen and the helpers draw through it, so the
 * layers line up. A scale of 0 is its sign for nothing to draw. drawExportPlanLayer pushes one
 * clip rectangle, and each way out after that has to pop it.
 */
#include <fmt/printf.h>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "i18n/translation.hpp"
#include "platform/utf8.hpp"
#include "render/imgui_renderer.hpp"
#include "ui/combined_field_drawing.hpp"
#include "ui/export_frame.hpp"
#include "ui/plan_layers.hpp"
#include "ui/plan_radio_overlay.hpp"

namespace pelk {
namespace {

// Leaves 13 px clear of the 57 px top caption band; the 85 below does the same for the 72 px
// bottom one.
constexpr float kBandTop = 70.0f;
constexpr float kBandBottomMargin = 85.0f;  // below the band
// Both sides together, so 40 px each when the width sets the scale.
constexpr float kFitMarginPx = 80.0f;
constexpr float kMinViewHeightM = 0.1f;
// A sampled slice can be far smaller than a plan, so its floor is lower; both floors keep a zero
// view height out of the division.
constexpr float kMinSliceViewHeightM = 1e-6f;
constexpr ImU32 kReceiverDot = IM_COL32(255, 194, 82, 245);
constexpr ImU32 kSliceEmitterDot = IM_COL32(89, 230, 184, 245);
constexpr ImU32 kGridColour = IM_COL32(160, 185, 210, 22);
constexpr ImU32 kCoverageTint = IM_COL32(255, 255, 255, 155);
constexpr ImU32 kFurnitureLabel = IM_COL32(210, 220, 230, 255);
constexpr ImU32 kRoomBox = IM_COL32(17, 30, 39, 210);
constexpr ImU32 kRoomText = IM_COL32(221, 239, 232, 255);

ImVec2 at(const PlanScreen& screen, PlanPoint p) { return toImVec2(screen.planToScreen(p)); }

void grid(ImDrawList* drawList, const VideoExportJob& job, const PlanScreen& screen,
          glm::vec2 centre, float width, float height) {
  const double step = planGridStep(job.project.grid, screen.scale);
  if (step <= 0.0) return;
  // Half the visible extent in metres, so lines are drawn for the shown part alone: at 50 px per
  // metre a 1080 px frame shows 925 px, or 9.25 m either side of the centre.
  const double halfX = width / 2.0 / screen.scale;
  const double halfY = (height - kBandTop - kBandBottomMargin) / 2.0 / screen.scale;
  const double x0 = centre.x - halfX, x1 = centre.x + halfX;
  const double y0 = centre.y - halfY, y1 = centre.y + halfY;
  const PlanGridLines columns = planGridLines(x0, x1, step);
  for (int32_t i = 0; i < columns.count; ++i) {
    // Multiplied out from the first line in double, so rounding does not pile up over many lines.
    const float x = float(columns.first + i * step);
    drawList->AddLine(at(screen, {x, float(y0)}), at(screen, {x, float(y1)}), kGridColour, 1.0f);
  }
  const PlanGridLines rows = planGridLines(y0, y1, step);
  for (int32_t i = 0; i < rows.count; ++i) {
    const float y = float(rows.first + i * step);
    drawList->AddLine(at(screen, {float(x0), y}), at(screen, {float(x1), y}), kGridColour, 1.0f);
  }
}

void roomLabels(ImDrawList* drawList, const VideoExportJob& job, const PlanScreen& screen) {
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  for (std::size_t i = 0; i < job.plan.rooms.size(); ++i) {
    const PlanRoom& room = job.plan.rooms[i];
    const std::string text = fmt::sprintf(translate("Room %zu | %.2f m2"), i + 1, room.area);
    const std::string shown = cutUtf8(translate(text.c_str()), 63);
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.c_str());
    const ImVec2 p = at(screen, room.label);
    // The label point marks the middle of the text's top edge; the box reaches 6 px past the text
    // sideways and 4 px up and down.
    const float x0 = p.x - extent.x / 2.0f;
    drawList->AddRectFilled(ImVec2(x0 - 6.0f, p.y - 4.0f),
                            ImVec2(x0 + extent.x + 6.0f, p.y + extent.y + 4.0f), kRoomBox, 4.0f);
    drawList->AddText(font, size, ImVec2(x0, p.y), kRoomText, shown.c_str());
  }
}

// No waves over a combined field: the receivers and the slice's transmitter as dots.
void sliceMarkers(ImDrawList* drawList, const Project& project, const std::string& sourceId,
                  const PlanScreen& screen) {
  for (int32_t i = 0; i < project.receiverCount(); ++i)
    drawList->AddCircleFilled(at(screen, PlanPoint(project.receiver(i).position)), 3.0f,
                              kReceiverDot);
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& emitter = project.emitter(i);
    if (emitter.id == sourceId)
      drawList->AddCircleFilled(at(screen, emitter.pos), 3.0f, kSliceEmitterDot);
  }
}

}  // namespace

PlanScreen exportPlanScreen(const VideoExportJob& job, float width, float height) {
  const float bandHeight = height - kBandTop - kBandBottomMargin;
  glm::vec2 centre = job.planCenter;
  float scale = 0.0f;
  if (job.fitPlan) {
    // The corners may come in either order, hence min and max. A slice replaces the plan rectangle
    // by its own extent.
    glm::vec2 low = glm::min(job.planMin, job.planMax);
    glm::vec2 high = glm::max(job.planMin, job.planMax);
    if (job.slice) {
      const PlanRect extent = sliceExtent(*job.slice);
      low = {extent.minX, extent.minY};
      high = {extent.maxX, extent.maxY};
    }
    centre = (low + high) * 0.5f;
    // The tighter side decides, so both fit: a 10 x 8 m plan on 1280 x 720 gets min(565 / 8, 1200
    // / 10) = 70.625 px per metre. A zero extent divides to infinity and is caught by the finite
    // test below.
    scale = std::min(bandHeight / (high.y - low.y), (width - kFitMarginPx) / (high.x - low.x));
  } else {
    scale = bandHeight /
            std::max(job.planViewHeight, job.slice ? kMinSliceViewHeightM : kMinViewHeightM);
  }
  // No band, or no extent to fit: nothing of the plan can be drawn.
  if (!std::isfinite(scale) || !(scale > 0.0f) || !std::isfinite(centre.x) ||
      !std::isfinite(centre.y))
    scale = 0.0f;
  const float middle = (kBandTop + (height - kBandBottomMargin)) / 2.0f;
  // Chosen so that `centre` lands in the middle of the band, at y = 352.5 on a 720 px frame.
  return {{width / 2.0f - centre.x * scale, middle - centre.y * scale}, scale};
}

void drawExportPlanLayer(ImDrawList* drawList, const VideoExportJob& job, const GlTexture* picture,
                         float width, float height, float displayedNs, glm::vec2 pictureMin,
                         glm::vec2 pictureMax, const SliceDisplay& sliceDisplay) {
  const PlanScreen screen = exportPlanScreen(job, width, height);
  if (!(screen.scale > 0.0f)) return;
  // Turns the mapping round to get the plan point in the middle of the band, which the grid needs.
  const glm::vec2 centre = (glm::vec2(width / 2.0f, (kBandTop + height - kBandBottomMargin) / 2.0f) -
                            screen.origin) / screen.scale;
  drawList->PushClipRect(ImVec2(0.0f, kBandTop), ImVec2(width, height - kBandBottomMargin), true);
  if (picture && *picture) {
    if (job.view.field) {
      // The field picture covers the study's own region, passed in as pictureMin and pictureMax;
      // coverage below is laid over the job's plan rectangle.
      drawList->AddImage(imguiTextureId(*picture), at(screen, pictureMin), at(screen, pictureMax));
    } else if (job.coverage) {
      drawList->AddImage(imguiTextureId(*picture), at(screen, job.planMin), at(screen, job.planMax),
                         ImVec2(0, 0), ImVec2(1, 1), kCoverageTint);
    }
  }
  if (job.grid) grid(drawList, job, screen, centre, width, height);
  if (job.slice) {
    drawPlanCombinedField(drawList, *job.slice, sliceView(sliceDisplay), screen);
    // Nothing of the plan lies in a vertical section.
    const SlicePlane plane = job.slice->plane;
    if (job.slice->layers != 1 && (plane == SlicePlane::xz || plane == SlicePlane::yz)) {
      drawList->PopClipRect();
      return;
    }
  }
  if (job.furniture) {
    drawFurnitureFootprints(drawList, job.project, screen, -1);
    if (job.furnitureLabels) {
      for (const FurnitureObject& object : job.project.furniture)
        drawList->AddText(furnitureLabelPoint(object, screen), kFurnitureLabel, object.name.c_str());
    }
  }
  if (job.structure) drawPlanStructure(drawList, job.project, job.plan, screen, -1);
  if (job.roomLabels) roomLabels(drawList, job, screen);
  // A combined field ends here with dots and skips the waves, the one layer that uses displayedNs.
  if (job.slice) {
    sliceMarkers(drawList, job.project, job.slice->sourceId, screen);
    drawList->PopClipRect();
    return;
  }
  drawPlanWaves(drawList,
                {job.project, job.view, job.paths, job.selectedPath, job.allPathTrails,
                 {job.planMin.x, job.planMin.y, job.planMax.x, job.planMax.y}, displayedNs},
                screen, nullptr);
  drawList->PopClipRect();
}

}  // namespace pelk
