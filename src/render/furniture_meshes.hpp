#pragma once
// Furniture drawn as small recognisable models: boxes placed in fractions of the object's own
// footprint (u along the width, v along the depth) and height (z), turned with the object.
#include <array>
#include <cstdint>

#include "model/furniture_catalogue.hpp"
#include "render/scene_meshes.hpp"

namespace pelk {

// By material preset: wood, metal, glass, ceramic, acrylic, upholstery, composite, water.
extern const std::array<SceneColour, kFurnitureMaterialCount> kFurnitureMaterialColours;

struct FurnitureMeshContext {
  int32_t preset = -1;  // the object's material preset, -1 for none
  SceneMeshContext* scene = nullptr;
  const FurnitureObject* object = nullptr;
};

// The model of the object's drawn kind, appended through `addSceneBox`.
void buildFurnitureMesh(const FurnitureObject& object, SceneMeshContext& context);

// The box over u..u+du, v..v+dv, z0..z1 of the object; with `useMaterial` and a preset, in the
// preset's colour.
void addFurniturePart(const FurnitureMeshContext& context, float u, float v, float du, float dv,
                      float z0, float z1, SceneColour colour, bool useMaterial);
// Four legs 0.07 of the width and depth square, from the floor to `top`.
void addFurnitureLegs(const FurnitureMeshContext& context, float top);

}  // namespace pelk
