#pragma once
// The display settings' shared widgets and the texture memory rule of the 2D field.
#include <cstdint>

namespace pelk {

struct ViewSettings;
enum class ParticleDensity : int32_t;

// The "Walls" choice of the 3D appearance, in the order of its list.
enum class WallAppearance : int32_t {
  fullHeight = 0,
  automaticFade = 1,
  automaticCutaway = 2,
  allLowered = 3,
};
WallAppearance wallAppearance(const ViewSettings& view);
void setWallAppearance(ViewSettings& view, WallAppearance walls);
// "3D appearance": walls, wave style, palette, materials and ambient depth, in the current window
// (the Waves tab's `displaySettings` and the view tools). True when it changed one.
bool appearanceControls(ViewSettings& viewSettings);

// "Low", "Medium", "High" (1, 2, 3) as three buttons in a row. True when it changed.
bool particleDensityControl(ParticleDensity& density);
// A slider drawn as a track with a round grab and a number field beside it; 0.25 .. 3, a value
// that is not finite becomes 0.5. True when it changed.
bool particleSizeControl(float& size);

// Bytes the 2D field's textures take per cell: 120, or with dispersive layers 32 per Debye pole
// (at least one) + 136; then 144 more, less 64 without the rotated-tensor update and less 80
// without the convolutional absorber.
int32_t fieldTextureBytesPerCell(bool dispersive, int32_t poles, bool tensorUpdate, bool cpml);
// MiB for a grid of `cells` per side.
double fieldTextureMiB(int32_t bytesPerCell, int32_t cells);

}  // namespace pelk
