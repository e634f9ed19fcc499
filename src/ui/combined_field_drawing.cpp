/*
 * Draws a section through a computed field on the plan canvas: coloured cells first, then
 * hatching, energy arrows, region boxes, outline and captions over them. Positions go from cell
 * units to the section plane and then to pixels, so all parts follow the same pan and zoom. Cell
 * colours can be kept in a cache owned by the caller, under a key from combinedFieldPictureKey;
 * without one they are worked out on each call. Everything else is drawn afresh each time.
 */
#include "ui/combined_field_drawing.hpp"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "app/local_volume_state.hpp"
#include "i18n/translation.hpp"
#include "model/fnv_hash.hpp"
#include "platform/utf8.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {
namespace {

constexpr ImU32 kUnavailableFill = IM_COL32(77, 58, 37, 255);
constexpr ImU32 kUnavailableHatch = IM_COL32(215, 165, 87, 160);
constexpr ImU32 kArrow = IM_COL32(240, 248, 255, 230);
constexpr ImU32 kRegionBox = IM_COL32(225, 187, 105, 230);
constexpr ImU32 kOutline = IM_COL32(92, 207, 217, 240);
constexpr ImU32 kRangeText = IM_COL32(190, 211, 224, 255);
constexpr ImU32 kTitleBox = IM_COL32(19, 25, 34, 245);
constexpr ImU32 kTitleText = IM_COL32(235, 241, 248, 255);
// Below this the flow has no meaningful direction, and dividing by its length would only magnify
// rounding noise.
constexpr double kMinEnergyFlow = 1e-25;
// Arrows stand on columns and rows 0, 3, 6 and so on, one cell in nine.
constexpr int32_t kArrowStride = 3;
// Both limits count bytes, not characters, so accented text reaches them sooner.
constexpr std::size_t kRangeTextBytes = 159;
constexpr std::size_t kTitleTextBytes = 239;

// A slice with a single layer is treated as horizontal whatever its plane says.
bool verticalStack(const ExchangeSlice& slice) {
  return slice.layers != 1 && (slice.plane == SlicePlane::xz || slice.plane == SlicePlane::yz);
}

// Pixels of a plan point, in double precision until the end: the canvas zooms far into small
// slices.
ImVec2 toPixels(const PlanScreen& screen, glm::dvec2 plan) {
  return ImVec2(float(double(screen.origin.x) + double(screen.scale) * plan.x),
                float(double(screen.origin.y) + double(screen.scale) * plan.y));
}

// u and v count cells: whole numbers are cell corners, and adding 0.5 to both gives a cell's
// centre.
ImVec2 sectionPixels(const ExchangeSlice& slice, const PlanScreen& screen, double u, double v) {
  return toPixels(screen, slice.planeComponents(slice.planePoint(u, v)));
}

// The rectangle of two mapped corners with its upper corner first.
std::array<ImVec2, 2> ordered(ImVec2 a, ImVec2 b) {
  // The drawing calls expect the upper left corner first, while a section's rows may run up the
  // screen.
  return {ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)),
          ImVec2(std::max(a.x, b.x), std::max(a.y, b.y))};
}

ImU32 opaque(const glm::vec4& c) {
  // Clamped before scaling, so an out-of-range colour cannot spill into another channel. The
  // result is cut, not rounded: 0.5 gives 127.
  auto channel = [](float x) { return int(std::clamp(x, 0.0f, 1.0f) * 255.0f); };
  return IM_COL32(channel(c.r), channel(c.g), channel(c.b), 255);
}

ComplexVector fieldOf(const ExchangeSlice& slice, std::size_t entry) {
  return slice.fields[entry].electric;
}

// The finished line goes through the translation as a whole, then is cut to the limit.
std::string translatedLine(const std::string& formatted, std::size_t bytes) {
  return cutUtf8(translate(formatted.c_str()), bytes);
}

void energyArrow(ImDrawList* drawList, const ExchangeSlice& slice, const PlanScreen& screen,
                 const VolumePhasor& p, int32_t row, int32_t column) {
  // Only the part of the average flow lying in the section is drawn. A flow straight through it
  // has almost no length here and gets no arrow.
  const glm::dvec2 inPlane = slice.planeComponents(meanPoyntingFlux(p.electric, p.magnetic));
  const double m = std::hypot(inPlane.x, inPlane.y);
  // Written as a negated comparison so that a NaN is turned away as well.
  if (!(m > kMinEnergyFlow)) return;
  const ImVec2 a = sectionPixels(slice, screen, column, row);
  const ImVec2 b = sectionPixels(slice, screen, column + 1.0, row);
  // The length follows the width of a cell on screen, not the strength of the flow. The arrow
  // shows direction only.
  const float length = energyArrowLength(std::fabs(b.x - a.x));
  const ImVec2 d(float(inPlane.x / m), float(inPlane.y / m));
  const ImVec2 start = sectionPixels(slice, screen, column + 0.5, row + 0.5);
  const ImVec2 end(start.x + length * d.x, start.y + length * d.y);
  // The head reaches 4 pixels back from the tip and 2 pixels to each side.
  const ImVec2 back(end.x - 4.0f * d.x, end.y - 4.0f * d.y);
  const ImVec2 side(-d.y * 2.0f, d.x * 2.0f);
  drawList->AddLine(start, end, kArrow, 1.3f);
  drawList->AddTriangleFilled(end, ImVec2(back.x + side.x, back.y + side.y),
                              ImVec2(back.x - side.x, back.y - side.y), kArrow);
}

const char* planeText(const ExchangeSlice& slice) {
  if (!verticalStack(slice)) return "XY / height";
  return slice.plane == SlicePlane::xz ? "XZ / Y" : "YZ / X";
}

const char* modeText(const ExchangeSlice& slice, const ExchangeSliceSettings& view) {
  // A slice without phase cannot show the oscillation, so it falls through to the signal strength
  // caption.
  if (view.mode == SliceMode::waveOscillation && slice.phaseResolved())
    return "Wave oscillation: blue (-), amber (+)";
  if (view.mode == SliceMode::energyFlow) return "Signal strength + average energy direction";
  return "Signal strength: electric amplitude, 40 dB below peak";
}

}  // namespace

// Kept between 2 and 12 pixels: a 1 pixel cell gives 2, a 5 pixel cell 5.5 and a 20 pixel cell 12.
float energyArrowLength(float cellPx) { return std::min(std::max(1.1f * cellPx, 2.0f), 12.0f); }

PlanRect sliceExtent(const ExchangeSlice& slice) {
  const glm::dvec2 low = slice.planeComponents(slice.low);
  const glm::dvec2 high = slice.planeComponents(slice.high);
  // The vertical values are sorted because the mapping to plan components may turn that axis over.
  return {float(low.x), float(std::min(low.y, high.y)), float(high.x),
          float(std::max(low.y, high.y))};
}

PlanCombinedField planCombinedField(const LocalVolumeState& v) {
  PlanCombinedField combined;
  // Without a slice, the layers, plane and extent below keep their defaults, so readers should
  // look at `held` first.
  combined.view.held = v.slice.has_value();
  combined.view.active = v.sliceSettings.active;
  combined.view.visible = v.sliceSettings.visible;
  if (v.slice) {
    combined.view.layers = v.slice->layers;
    combined.view.plane = v.slice->plane;
    combined.sliceExtent = sliceExtent(*v.slice);
  }
  return combined;
}

uint64_t combinedFieldPictureKey(const ExchangeSlice& slice, uint64_t revision,
                                 const ExchangeSliceSettings& view) {
  uint64_t key = kFnvOffsetBasis;
  // Hashes a value byte by byte, so each type adds exactly its own size.
  const auto add = [&key](auto value) {
    unsigned char bytes[sizeof(value)];
    std::memcpy(bytes, &value, sizeof(value));
    for (unsigned char b : bytes) key = fnv1aStep(key, b);
  };
  // Stands for the field values, which are not hashed themselves. New data must come with a new
  // revision, or old colours would be shown.
  add(revision);
  for (const int32_t n : {slice.side, slice.layers, slice.selectedLayer, int32_t(slice.plane),
                          slice.selectedColumn, int32_t(view.mode),
                          int32_t(view.component)})
    add(n);
  for (const float f : {slice.volumeOpacity, slice.brightness, slice.contrast}) add(f);
  add(slice.showVolume);
  add(slice.smooth);
  // The phase counts only where it changes the colours. In the other modes an advancing phase
  // leaves the key, and the cached colours, as they are.
  if (view.mode == SliceMode::waveOscillation && slice.phaseResolved()) add(view.phase);
  // Zero is kept free to mean "no key", which the drawing treats as never cached.
  return key != 0 ? key : 1;
}

void drawPlanCombinedFieldCells(ImDrawList* drawList, const ExchangeSlice& slice,
                                const ExchangeSliceSettings& view, const PlanScreen& screen,
                                SliceColourCache* cache, uint64_t key) {
  const int32_t rows = exchangeSectionRows(slice);
  const int32_t parts = smoothCellParts(slice.side, slice.smooth);
  // The colours change with the slice and the view, not with the pan or the zoom.
  const bool kept = cache && key != 0 && cache->key == key;
  // On a new key the list is emptied and filled again during this call. With key 0 and a cache,
  // that happens every time.
  if (cache && !kept) {
    cache->key = key;
    cache->corners.clear();
    ++cache->computed;
  }
  // Cached colours have no index of their own: they are read in the order they were added. Both
  // passes must therefore visit and skip the same cells, and anything changing that order must be
  // part of the key.
  std::size_t next = 0;
  for (int32_t v = 0; v < rows; ++v) {
    for (int32_t u = 0; u < slice.side; ++u) {
      const std::size_t entry = exchangeSectionEntry(slice, v, u);
      if (!slice.valid[entry]) continue;
      const ImU32 own =
          kept ? 0 : opaque(exchangeSliceColor(slice, fieldOf(slice, entry), view));
      for (int32_t a = 0; a < parts; ++a) {
        for (int32_t b = 0; b < parts; ++b) {
          std::array<glm::dvec2, 4> corner;
          std::array<ImU32, 4> colour;
          for (int k = 0; k < 4; ++k) {
            // Corners go round the part from (0, 0) to (1, 0), (1, 1) and (0, 1). For u = 3, two
            // parts and b = 1, corner 1 lies at 3 + (1 + 1) / 2 = 4.
            corner[k] = {u + (b + (k == 1 || k == 2 ? 1.0 : 0.0)) / parts,
                         v + (a + (k >= 2 ? 1.0 : 0.0)) / parts};
            if (kept) {
              colour[k] = cache->corners[next++];
              continue;
            }
            glm::vec4 smooth;
            // Where no smooth colour can be had, the corner takes the flat colour of its cell.
            colour[k] = slice.smooth &&
                                exchangeSliceSmoothColor(slice, corner[k].x, corner[k].y, view, smooth)
                            ? opaque(smooth)
                            : own;
            if (cache) cache->corners.push_back(colour[k]);
          }
          const ImVec2 p0 = sectionPixels(slice, screen, corner[0].x, corner[0].y);
          const ImVec2 p2 = sectionPixels(slice, screen, corner[2].x, corner[2].y);
          // The library takes colours from the upper left clockwise. When the rows run upwards,
          // corner 3 is the upper left one, hence the reversed order below.
          const std::array<ImVec2, 2> box = ordered(p0, p2);
          // The corner colours stay at their corners whichever way the rows run on screen.
          if (p2.y < p0.y)
            drawList->AddRectFilledMultiColor(box[0], box[1], colour[3], colour[2], colour[1],
                                              colour[0]);
          else
            drawList->AddRectFilledMultiColor(box[0], box[1], colour[0], colour[1], colour[2],
                                              colour[3]);
        }
      }
    }
  }
}

void drawPlanCombinedField(ImDrawList* drawList, const ExchangeSlice& slice,
                           const ExchangeSliceSettings& view, const PlanScreen& screen,
                           SliceColourCache* cache, uint64_t key) {
  // Painted first, so that the marks below lie on top. Cells without a valid value are left empty
  // there and filled here.
  drawPlanCombinedFieldCells(drawList, slice, view, screen, cache, key);
  const int32_t rows = exchangeSectionRows(slice);
  for (int32_t v = 0; v < rows; ++v) {
    for (int32_t u = 0; u < slice.side; ++u) {
      const std::size_t entry = exchangeSectionEntry(slice, v, u);
      if (!slice.valid[entry]) {
        const ImVec2 first = sectionPixels(slice, screen, u, v);
        const ImVec2 opposite = sectionPixels(slice, screen, u + 1.0, v + 1.0);
        const std::array<ImVec2, 2> box = ordered(first, opposite);
        drawList->AddRectFilled(box[0], box[1], kUnavailableFill);
        drawList->AddLine(first, opposite, kUnavailableHatch, 1.0f);
      } else if (view.mode == SliceMode::energyFlow && u % kArrowStride == 0 &&
                 v % kArrowStride == 0) {
        energyArrow(drawList, slice, screen, slice.fields[entry], v, u);
      }
    }
  }

  const int normal = exchangeSectionNormal(slice);
  const double position = slice.sectionPosition();
  for (const ExchangeBox& region : slice.regions) {
    // A region is outlined only if the section cuts it, its faces included: one from 1.0 to 2.0 is
    // still drawn at position 2.0.
    if (region.low[normal] > position || position > region.high[normal]) continue;
    const std::array<ImVec2, 2> box =
        ordered(toPixels(screen, slice.planeComponents(region.low)),
                toPixels(screen, slice.planeComponents(region.high)));
    drawList->AddRect(box[0], box[1], kRegionBox, 0.0f, 0, 1.5f);
  }

  const std::array<ImVec2, 2> area =
      ordered(sectionPixels(slice, screen, 0.0, 0.0), sectionPixels(slice, screen, slice.side, rows));
  drawList->AddRect(area[0], area[1], kOutline, 0.0f, 0, 2.0f);
  const float x0 = area[0].x;
  const float y0 = area[0].y;
  if (verticalStack(slice)) {
    const bool alongX = slice.plane == SlicePlane::xz;
    // The values are filled in by position, so a translated format must keep the same placeholders
    // in the same order.
    const std::string range = translatedLine(
        fmt::sprintf(translate("%s %.3f to %.3f m | height %.3f to %.3f m"),
                     translate(alongX ? "X" : "Y"), alongX ? slice.low.x : slice.low.y,
                     alongX ? slice.high.x : slice.high.y, slice.low.z, slice.high.z),
        kRangeTextBytes);
    drawList->AddText(ImVec2(x0 + 6.0f, area[1].y + 5.0f), kRangeText, range.c_str());
  }
  const std::string title = translatedLine(
      fmt::sprintf(translate("%s | %s %.4f m"), translate(modeText(slice, view)),
                   translate(planeText(slice)), slice.sectionPosition()),
      kTitleTextBytes);
  // Measured after the cut, so the box fits the text really shown, with 6 pixels on either side.
  const float width = ImGui::CalcTextSize(title.c_str()).x;
  drawList->AddRectFilled(ImVec2(x0, y0 - 23.0f), ImVec2(x0 + width + 12.0f, y0), kTitleBox);
  drawList->AddText(ImVec2(x0 + 6.0f, y0 - 19.0f), kTitleText, title.c_str());
}

}  // namespace pelk
