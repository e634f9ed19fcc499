#pragma once
#include <array>
#include <cstdint>

#include "model/elements.hpp"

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

// One material preset of the object editor.
struct FurnitureMaterial {
  const char* name;  // English, shown through translate
  float epsilon;
  float sigma;
  bool metal;
};

constexpr int32_t kFurnitureMaterialCount = 8;

extern const std::array<FurnitureMaterial, kFurnitureMaterialCount> kFurnitureMaterials;

// Gives the object a catalogue kind. Kinds with a default size also take its size (about the
// same footprint centre), height, elevation and material, and drop a volume material; kinds 0 and
// 1 keep the box. False, with nothing changed, for a kind outside the catalogue or the current one.
bool setKind(FurnitureObject& object, int32_t kind);

// The first preset that the object's material equals (any metal object reads as "Metal"), or -1,
// always -1 with a volume material.
int32_t materialPreset(const FurnitureObject& object);

// Applies a preset's epsilon, sigma and metal flag and drops a volume material. False, with
// nothing changed, for a preset outside the table or the one the object already reads as.
bool setMaterialPreset(FurnitureObject& object, int32_t preset);

// The kind to draw the object as: its own kind, or for kind 0 a kind recognised in its English or
// French name (never 0).
int32_t inferKind(const FurnitureObject& object);

// A new automatically named object of a kind, centred at a point; a kind without a default size
// (or outside the catalogue) gives a 0.6 m wooden cube.
FurnitureObject makeCatalogObject(int32_t kind, PlanPoint centre, TranslateFn translate);

// The one order of furniture kinds in every list: the kind names through `translate`, then
// accent-folded, compared byte by byte as unsigned values (a proper prefix first); equal names
// keep the order of their numbers. True when kind a goes before kind b.
bool compareFurnitureKinds(int32_t a, int32_t b, TranslateFn translate);
// All kinds, 0 included, in that order.
std::array<int32_t, kFurnitureKindCount> furnitureKindOrder(TranslateFn translate);

struct Project;

// The project side of placing the furniture library's armed kind at a plan point: appends
// `makeCatalogObject` and returns its index, or -1 with nothing changed when the armed kind is
// below 1 or the project holds the most objects it may. The caller wraps it in one undoable edit
// and selects the new object.
int32_t placeCatalogObject(Project& project, int32_t armedKind, PlanPoint point,
                           TranslateFn translate);

}  // namespace pelk
