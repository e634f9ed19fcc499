#pragma once
#include <array>
#include <cstdint>

namespace pelk {

// One catalogue kind of furniture, indexed by `FurnitureObject::appearance`. A width of 0 means
// the kind has no default size and keeps the object's box and material.
struct FurnitureKind {
  const char* name;  // English, shown through translate
  float width;
  float depth;
  float height;
  float elevation;
  float epsilon;
  float sigma;
  bool metal;  // perfect electric conductor
};

constexpr int32_t kFurnitureKindCount = 43;

// The name of kind 0 when it names an object automatically (its catalogue name is "Auto").
constexpr const char* kObstacleName = "Obstacle";

extern const std::array<FurnitureKind, kFurnitureKindCount> kFurnitureKinds;

}  // namespace pelk
