#pragma once
// The combined field of coupled regions drawn over a plan: the plan canvas and the 2D export
// frames draw the same slice picture through their own plan-to-pixel mapping.
#include <imgui.h>

#include "app/plan_transform.hpp"
#include "studies/exchange_slice.hpp"

namespace pelk {

struct LocalVolumeState;

// What the plan canvas shows of the held combined field this frame.
struct PlanCombinedField {
  CombinedFieldView view;
  PlanRect sliceExtent;  // the held slice's extent in its plane, m
};
PlanCombinedField planCombinedField(const LocalVolumeState& v);

// The slice's box in its plane's plan coordinates: x from the two corners as they are, y the
// smaller and the larger (vertical planes negate the height).
PlanRect sliceExtent(const ExchangeSlice& slice);

// The coloured available samples of the shown section, each split in 2 x 2 with smoothing; a
// corner's colour comes from the bilinear sample when that succeeds, else from its own cell, so
// no colour crosses an unavailable sample. `view` gives the display mode, component and phase.
void drawPlanCombinedFieldCells(ImDrawList* drawList, const ExchangeSlice& slice,
                                const ExchangeSliceSettings& view, const PlanScreen& screen);
// The cells, then the hatched unavailable cells, the energy arrows (mode 2), the boxes of the
// coupled regions that the section cuts, the outline, the range line of a vertical stack and the
// title box.
void drawPlanCombinedField(ImDrawList* drawList, const ExchangeSlice& slice,
                           const ExchangeSliceSettings& view, const PlanScreen& screen);

// The arrow length of an energy-flow arrow over cells `cellPx` wide: 1.1 cells, 2 to 12 px.
float energyArrowLength(float cellPx);

}  // namespace pelk
