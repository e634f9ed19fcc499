/*
 * Supplies material values to walls, layers and openings by catalogue index. Two parallel tables
 * serve this: one has fixed values, the other has coefficients from which referenceMaterial
 * computes values at a frequency, taking the name from the first. The preset function builds
 * layered walls from newWallLayer and keeps the wall's total thickness in step.
 */
#include "materials/wall_materials.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {

const std::array<WallMaterial, kWallMaterialCount> kWallMaterials{{
    {"Plasterboard (approx.)", 2.5f, 0.015f},
    {"Brick (approx.)", 4.0f, 0.035f},
    {"Concrete (approx.)", 5.3f, 0.08f},
    {"Glass (approx.)", 6.3f, 0.012f},
    {"Wood (approx.)", 2.0f, 0.008f},
}};

namespace {

// ITU-R P.2040-1 (2015), Table 3: epsilon = a, sigma = c f^d (f in GHz; b is 0 for these rows).
struct ReferenceRow {
  float a;
  float c;
  float d;
  float lowestGHz;
  float highestGHz;
};

// Row order must match kWallMaterials, because one index reads both tables.
constexpr std::array<ReferenceRow, kWallMaterialCount> kReferenceRows{{
    {2.94f, 0.0116f, 0.7076f, 1.0f, 100.0f},
    {3.75f, 0.038f, 0.0f, 1.0f, 10.0f},
    {5.31f, 0.0326f, 0.8095f, 1.0f, 100.0f},
    {6.27f, 0.0043f, 1.1925f, 0.1f, 100.0f},
    {1.99f, 0.0047f, 1.0718f, 0.001f, 100.0f},
}};

}  // namespace

WallLayer newWallLayer(float thickness, float epsilon, float sigma) {
  WallLayer layer;
  layer.thickness = thickness;
  layer.epsilon = epsilon;
  layer.sigma = sigma;
  return layer;
}

WallMaterial referenceMaterial(int32_t index, float frequencyGHz) {
  // The index tests come first so that short-circuiting keeps a bad index away from the table.
  // Both range ends are accepted.
  if (index < 0 || index >= kWallMaterialCount || !std::isfinite(frequencyGHz) ||
      frequencyGHz < kReferenceRows[index].lowestGHz ||
      frequencyGHz > kReferenceRows[index].highestGHz) {
    throw std::runtime_error("Frequency outside the selected reference material's fitted range.");
  }
  const ReferenceRow& row = kReferenceRows[index];
  // Concrete at 2.4 GHz gives 0.0326 x 2.4^0.8095, about 0.066 S/m; brick has exponent 0 and stays
  // at 0.038.
  return {kWallMaterials[index].name, row.a, row.c * std::pow(frequencyGHz, row.d)};
}

void applyAssemblyPreset(Wall& wall, int32_t preset) {
  if (preset == 0) {
    wall.layers.clear();
  } else if (preset == 1) {
    wall.layers = {newWallLayer(0.0125f, 2.5f, 0.015f), newWallLayer(0.075f, 1.0f, 0.0f),
                   newWallLayer(0.0125f, 2.5f, 0.015f)};
    wall.material = 0;
  } else if (preset == 2) {
    wall.layers = {newWallLayer(0.1f, 4.0f, 0.035f), newWallLayer(0.05f, 1.0f, 0.0f),
                   newWallLayer(0.1f, 4.0f, 0.035f)};
    wall.material = 1;
  }
  // Preset 1 sums to 0.1 m, preset 2 to 0.25 m. After preset 0 there are no layers, so the wall
  // keeps its previous thickness.
  if (!wall.layers.empty()) {
    float total = 0.0f;
    for (const WallLayer& layer : wall.layers) total += layer.thickness;
    wall.thickness = total;
  }
}

OpeningFill openingFill(const Opening& opening) {
  constexpr float kWindowPaneM = 0.012f;
  constexpr float kDoorPanelM = 0.04f;
  constexpr int32_t kGlassMaterial = 3;
  constexpr int32_t kWoodMaterial = 4;
  return {opening.open ? -1 : (opening.window ? kGlassMaterial : kWoodMaterial),
          opening.window ? kWindowPaneM : kDoorPanelM};
}

}  // namespace pelk
