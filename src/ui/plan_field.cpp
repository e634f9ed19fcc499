// What the plan draws of the main 2D field: its grid, its colour image and the averaged energy
// flow of its diagnostics, and the contour of the wall scattering measurement.
#include "app/app.hpp"
#include "ui/plan_layers.hpp"

namespace pelk {

PlanFieldProducts planFieldProducts(const App& app) {
  PlanFieldProducts products;
  const FieldScatteringState& scattering = app.waveField.fieldScattering;
  products.scatteringOpen = scattering.windowOpen;
  products.scatteringCoherent = scattering.allEmitters;
  products.measuredWall = scattering.measuredWall;
  products.fluxSegments = scattering.fluxSegments;
  const FieldGpu& field = app.renderer.field;
  if (!field.configured) return products;
  const FieldStudy& s = field.study;
  products.grid = {s.cells, s.regionMin, s.regionMax, s.dx, s.dy};
  products.neededCells = double(s.thinCells);
  products.image = field.colour ? &field.colour : nullptr;
  products.energyFlow = app.waveField.energyDiagnosticsOpen;
  products.flowBlocks.assign(app.waveField.energyTiles.begin(), app.waveField.energyTiles.end());
  return products;
}

}  // namespace pelk
