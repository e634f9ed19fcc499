// What the plan draws of the main 2D field: its grid, its colour image and the averaged energy
// flow of its diagnostics, and the contour of the wall scattering measurement.
#include "app/wave_field_state.hpp"
#include "render/field_stepper.hpp"
#include "ui/plan_layers.hpp"

namespace pelk {

PlanFieldProducts planFieldProducts(const WaveFieldState& waveField, const FieldStepper& field) {
  PlanFieldProducts products;
  const FieldScatteringState& scattering = waveField.fieldScattering;
  products.scatteringOpen = scattering.windowOpen;
  products.scatteringCoherent = scattering.allEmitters;
  products.measuredWall = scattering.measuredWall;
  products.fluxSegments = scattering.fluxSegments;
  if (!field.configured) return products;
  const FieldStudy& s = field.study;
  products.grid = {s.cells, s.regionMin, s.regionMax, s.dx, s.dy};
  products.neededCells = double(s.thinCells);
  products.image = field.colour ? &field.colour : nullptr;
  products.energyFlow = waveField.energyDiagnosticsOpen;
  products.flowBlocks.assign(waveField.energyTiles.begin(), waveField.energyTiles.end());
  return products;
}

}  // namespace pelk
