#pragma once
// The combined field of coupled regions drawn over a plan: the plan canvas and the 2D export
// frames draw the same slice picture through their own plan-to-pixel mapping.
#include <imgui.h>

#include "app/plan_transform.hpp"
#include "studies/exchange_slice.hpp"

namespace pelk {

struct LocalVolumeState;
struct SliceColourCache;

// What the plan canvas shows of the held combined field this frame.
struct PlanCombinedField {
  CombinedFieldView view;
  PlanRect sliceExtent;  // the held slice's extent in its plane, m
};
PlanCombinedField planCombinedField(const LocalVolumeState& v);

// The slice's box in its plane's plan coordinates: x from the two corners as they are, y the
// smaller and the larger (vertical planes negate the height).
PlanRect sliceExtent(const ExchangeSlice& slice);

// A digest of what the slice's pictures show: the slice held (its revision), its look and the
// view's display mode and component, and the phase only where the picture shows it (the wave
// display of a phase-resolved slice). Views draw again only when it changes.
uint64_t combinedFieldPictureKey(const ExchangeSlice& slice, uint64_t revision,
                                 const ExchangeSliceSettings& view);

// The coloured available samples of the shown section, each split in parts (smoothCellParts);
// a corner's colour comes from the smoothed sample when that succeeds, else from its own cell,
// so no colour crosses an unavailable sample. `view` gives the display mode, component and
// phase. With `cache`, the colours are worked out again only when `key` differs from its own.
void drawPlanCombinedFieldCells(ImDrawList* drawList, const ExchangeSlice& slice,
                                const ExchangeSliceSettings& view, const PlanScreen& screen,
                                SliceColourCache* cache = nullptr, uint64_t key = 0);
// The cells, then the hatched unavailable cells, the energy arrows (mode 2), the boxes of the
// coupled regions that the section cuts, the outline, the range line of a vertical stack and the
// title box.
void drawPlanCombinedField(ImDrawList* drawList, const ExchangeSlice& slice,
                           const ExchangeSliceSettings& view, const PlanScreen& screen,
                           SliceColourCache* cache = nullptr, uint64_t key = 0);

// The arrow length of an energy-flow arrow over cells `cellPx` wide: 1.1 cells, 2 to 12 px.
float energyArrowLength(float cellPx);

}  // namespace pelk
