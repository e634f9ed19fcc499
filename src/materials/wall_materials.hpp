#pragma once
#include <array>
#include <cstdint>

#include "model/elements.hpp"

namespace pelk {

// One row of the wall material catalogue; a wall's `material` is its index.
struct WallMaterial {
  const char* name = "";  // English, shown through translateLabel
  float epsilon = 1.0f;   // relative permittivity
  float sigma = 0.0f;     // S/m
};

constexpr int32_t kWallMaterialCount = 5;
// The material number beside the catalogue that means an ideal metal (RF screens, floor, ceiling).
constexpr int32_t kIdealMetalMaterial = 5;

extern const std::array<WallMaterial, kWallMaterialCount> kWallMaterials;

// What fills an opening of a wall: a closed window is a pane of glass (catalogue row 3), a closed
// door a wooden panel (row 4); an open one is air (-1) over the same thickness.
struct OpeningFill {
  int32_t material = -1;
  float thicknessM = 0.0f;
};
OpeningFill openingFill(const Opening& opening);

// The reference material of catalogue row `index` at `frequencyGHz`: epsilon a, sigma c f^d.
// Throws std::runtime_error outside the row's fitted frequency range.
WallMaterial referenceMaterial(int32_t index, float frequencyGHz);

struct ReferencePoleFit {
  WallLayer layer{};
  double rms = 0.0;              // of the 64 weighted residuals
  double maxEpsilonError = 0.0;  // relative, over the check frequencies
  double maxLossError = 0.0;     // relative, over the check frequencies
};

// Passive one-pole Debye fit of reference row `index` over 1 to 7 GHz.
ReferencePoleFit fitReferencePole(int32_t index);

// A layer of these values made by the program: user-defined (no reference), without relaxation
// and isotropic.
WallLayer newWallLayer(float thickness, float epsilon, float sigma);

// The layers and material of assembly preset 0 (homogeneous), 1 (plasterboard / air /
// plasterboard) or 2 (brick / air / brick); other numbers keep them. A layered wall's thickness
// becomes the sum of its layers. The undoable edit around it belongs to the application.
void applyAssemblyPreset(Wall& wall, int32_t preset);

}  // namespace pelk
