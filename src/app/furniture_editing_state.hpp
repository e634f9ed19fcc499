#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <string>

#include "model/furniture_catalogue.hpp"
#include "platform/gl/gl_objects.hpp"

namespace pelk {

// The material and furniture editors of the selection panel and the furniture library
// (src/ui/layer_ui.cpp, obstacle_ui.cpp, furniture_library.cpp, furniture_pictograms.cpp). A
// library tile arms `plan.armedObjectKind`. The screen points are kept for the validation runs.
struct FurnitureEditingState {
  bool furnitureLibraryOpen = false;
  std::array<char, 128> furnitureSearch{};
  std::array<glm::vec2, kFurnitureKindCount> libraryTileCenters{};  // (0, 0): not drawn
  glm::vec2 advancedSettingsHeaderPos{0.0f, 0.0f};
  glm::vec2 furnitureNameFieldPos{0.0f, 0.0f};
  glm::vec2 tensorAngleFieldPos{0.0f, 0.0f};
  std::string obstacleMaterialError;  // the last refused tensor, until an edit is accepted
  bool revealTensorEditor = false;    // opens the tensor fields once and scrolls to them
  // Every kind's tile picture, drawn on the CPU and uploaded once, and where each kind's picture
  // lies in it (x, y, width, height in texels).
  GlTexture furnitureTileTexture;
  std::array<std::array<int32_t, 4>, kFurnitureKindCount> furnitureTileCells{};
};

}  // namespace pelk
