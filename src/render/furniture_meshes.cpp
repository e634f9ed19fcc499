/*
 * Turns a piece of furniture into a small group of boxes in the scene. buildFurnitureMesh resolves
 * the object's kind and material preset once, and addModel picks the recipe for that kind, with
 * door discs and legs as shared helpers. Each box, whichever helper asks for it, ends in
 * addFurniturePart, which settles the colour, scales the fractions by the object's size and
 * elevation and hands the result to addSceneBox. The recipes hold fractions only, so one recipe
 * serves objects of different sizes. Low v is the front, where doors and handles sit.
 */
#include "render/furniture_meshes.hpp"

#include <algorithm>
#include <cmath>

#include "model/furniture_geometry.hpp"

namespace pelk {

// The row index is the preset number, so the order must follow the presets; a reordered row
// recolours the furniture without a compile error. Should the count grow, rows left out here are
// zero-filled, not rejected.
const std::array<SceneColour, kFurnitureMaterialCount> kFurnitureMaterialColours = {{
    {0.56f, 0.36f, 0.18f, -1.0f},
    {0.57f, 0.62f, 0.67f, -6.0f},
    {0.47f, 0.74f, 0.78f, -3.0f},
    {0.91f, 0.88f, 0.80f, -8.0f},
    {0.78f, 0.86f, 0.89f, -9.0f},
    {0.38f, 0.53f, 0.62f, -2.0f},
    {0.35f, 0.40f, 0.45f, -5.0f},
    {0.13f, 0.48f, 0.67f, -3.0f},
}};

namespace {

constexpr SceneColour kWood{0.53f, 0.40f, 0.29f, -1.0f};
constexpr SceneColour kFabric{0.43f, 0.56f, 0.60f, -2.0f};
constexpr SceneColour kLinen{0.78f, 0.79f, 0.73f, -2.0f};
constexpr SceneColour kDarkMetal{0.34f, 0.38f, 0.40f, -6.0f};
constexpr SceneColour kGrey{0.45f, 0.51f, 0.55f, -5.0f};

constexpr bool kMaterial = true;  // the part takes the preset's colour
constexpr bool kOwn = false;      // the part keeps its own colour

// Scales the fractions to the object's size from its pos and only then goes through toWorld, so
// recipes can ignore how the object is turned. With pos.x 1, size.x 2 and u 0.5, the x handed over
// is 2.
PlanPoint partPoint(const FurnitureObject& o, float u, float v) {
  return toWorld(o, {o.pos.x + o.size.x * u, o.pos.y + o.size.y * v});
}

// Door discs of the washing machine and the tumble dryer: stacks of slabs, a ring of metal
// around glass.
struct DoorDisc {
  int slabs;
  float slabHeight;
  float ringDepth;
  SceneColour glass;
  // Multiplies the slab's half width, so 2 would cover the ring completely and 1.6 leaves a metal
  // rim of a tenth of the ring's width on either side.
  float glassWidth;
  float glassBottom;
  float glassHeight;
  bool material;
};

// Approximates a circle by horizontal slabs whose widths follow the chord at the slab's middle
// height. With 10 slabs, k 0 gives y -0.9 and a half width g of about 0.139, while k 4 gives y
// -0.1 and about 0.318, so the disc is widest halfway up and stays centred on u 0.5.
void addDoorDisc(const FurnitureMeshContext& c, const DoorDisc& d) {
  const float halfSlabs = float(d.slabs) / 2.0f;
  for (int k = 0; k < d.slabs; ++k) {
    const float y = (float(k) + 0.5f) / halfSlabs - 1.0f;
    // The clamp keeps a negative number out of sqrt, which would turn the width into NaN.
    const float g = 0.32f * std::sqrt(std::max(1.0f - y * y, 0.0f));
    addFurniturePart(c, 0.5f - g, 0.005f, 2.0f * g, d.ringDepth, 0.16f + d.slabHeight * float(k),
                     0.16f + d.slabHeight * float(k + 1), kDarkMetal, d.material);
    // The first and last slabs stay pure metal to close the ring at bottom and top, so k - 1
    // counts the glass slabs from 0; with two slabs or fewer there is no glass.
    if (k >= 1 && k <= d.slabs - 2) {
      const float w = d.glassWidth * g;
      addFurniturePart(c, 0.5f - w / 2.0f, 0.0f, w, 0.005f,
                       d.glassBottom + d.glassHeight * float(k - 1),
                       d.glassBottom + d.glassHeight * float(k), d.glass, d.material);
    }
  }
}

void addModel(const FurnitureMeshContext& c, int32_t kind) {
  auto part = [&](float u, float v, float du, float dv, float z0, float z1, SceneColour colour,
                  bool useMaterial) {
    addFurniturePart(c, u, v, du, dv, z0, z1, colour, useMaterial);
  };
  auto legs = [&](float top) { addFurnitureLegs(c, top); };
  switch (kind) {
    case 2:  // sofa
      legs(0.18f);
      // Starts at 0.15, below the leg tops at 0.18, so the two overlap and no gap shows between
      // them.
      part(0.02f, 0.02f, 0.96f, 0.96f, 0.15f, 0.4f, kFabric, kMaterial);
      part(0.02f, 0.8f, 0.96f, 0.2f, 0.38f, 1.0f, kFabric, kMaterial);
      part(0.0f, 0.0f, 0.12f, 0.8f, 0.35f, 0.72f, kFabric, kMaterial);
      part(0.88f, 0.0f, 0.12f, 0.8f, 0.35f, 0.72f, kFabric, kMaterial);
      // Cushions 0.23 wide at a pitch of 0.245 leave 0.015 between them: they start at 0.135, 0.38
      // and 0.625, and the last ends at 0.855, short of the arm at 0.88.
      for (int k = 0; k < 3; ++k) {
        const float u = 0.135f + 0.245f * float(k);
        part(u, 0.035f, 0.23f, 0.73f, 0.4f, 0.57f, kLinen, kMaterial);
        part(u, 0.73f, 0.23f, 0.075f, 0.58f, 0.93f, kFabric, kMaterial);
      }
      return;
    case 3:  // table
      legs(0.9f);
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.9f, 1.0f, kWood, kMaterial);
      return;
    case 4:  // bed
      legs(0.15f);
      part(0.015f, 0.0f, 0.97f, 0.98f, 0.12f, 0.38f, kWood, kMaterial);
      part(0.015f, 0.94f, 0.97f, 0.06f, 0.15f, 1.0f, kWood, kMaterial);
      part(0.035f, 0.02f, 0.93f, 0.9f, 0.38f, 0.69f, kLinen, kMaterial);
      part(0.035f, 0.02f, 0.93f, 0.57f, 0.69f, 0.73f, kFabric, kMaterial);
      part(0.09f, 0.7f, 0.36f, 0.17f, 0.69f, 0.82f, kLinen, kMaterial);
      part(0.55f, 0.7f, 0.36f, 0.17f, 0.69f, 0.82f, kLinen, kMaterial);
      return;
    case 5:  // cabinet
      // The front is layered in depth: handles from v 0 to 0.02, doors from there to 0.06, then
      // the body. Keeping the ranges adjoining stops a panel from vanishing inside the one behind
      // it.
      part(0.0f, 0.06f, 1.0f, 0.94f, 0.0f, 1.0f, kWood, kMaterial);
      part(0.02f, 0.02f, 0.465f, 0.04f, 0.025f, 0.975f, kWood, kMaterial);
      part(0.515f, 0.02f, 0.465f, 0.04f, 0.025f, 0.975f, kWood, kMaterial);
      part(0.445f, 0.0f, 0.015f, 0.02f, 0.43f, 0.59f, kDarkMetal, kMaterial);
      part(0.54f, 0.0f, 0.015f, 0.02f, 0.43f, 0.59f, kDarkMetal, kMaterial);
      return;
    case 6:  // shelving
      part(0.0f, 0.0f, 0.06f, 1.0f, 0.0f, 1.0f, kWood, kMaterial);
      part(0.94f, 0.0f, 0.06f, 1.0f, 0.0f, 1.0f, kWood, kMaterial);
      part(0.06f, 0.96f, 0.88f, 0.04f, 0.0f, 1.0f, kWood, kMaterial);
      // Five boards at a pitch of 0.24 put the last at 0.96 to 1.0, flush with the top of the
      // sides; another count needs another pitch.
      for (int k = 0; k < 5; ++k)
        part(0.06f, 0.0f, 0.88f, 0.96f, 0.24f * float(k), 0.24f * float(k) + 0.04f, kWood,
             kMaterial);
      return;
    case 7:  // fridge
      part(0.0f, 0.05f, 1.0f, 0.95f, 0.0f, 1.0f, kLinen, kMaterial);
      part(0.015f, 0.015f, 0.97f, 0.035f, 0.015f, 0.3f, kLinen, kMaterial);
      part(0.015f, 0.015f, 0.97f, 0.035f, 0.32f, 0.985f, kLinen, kMaterial);
      part(0.08f, 0.0f, 0.035f, 0.015f, 0.08f, 0.24f, kDarkMetal, kMaterial);
      part(0.08f, 0.0f, 0.035f, 0.015f, 0.4f, 0.7f, kDarkMetal, kMaterial);
      return;
    case 8:  // washing machine
      part(0.0f, 0.05f, 1.0f, 0.95f, 0.0f, 1.0f, kLinen, kMaterial);
      part(0.015f, 0.025f, 0.97f, 0.025f, 0.02f, 0.97f, kLinen, kMaterial);
      part(0.08f, 0.0f, 0.35f, 0.025f, 0.84f, 0.92f, kDarkMetal, kMaterial);
      part(0.72f, 0.0f, 0.12f, 0.025f, 0.84f, 0.94f, kDarkMetal, kMaterial);
      // Ten slabs of 0.06 from 0.16 reach 0.76, below the control panel at 0.84; the eight glass
      // slabs span 0.22 to 0.64.
      addDoorDisc(
          c, {10, 0.06f, 0.02f, {0.22f, 0.36f, 0.41f, -3.0f}, 1.6f, 0.22f, 0.0525f, kMaterial});
      return;
    case 9:  // dishwasher
      part(0.0f, 0.045f, 1.0f, 0.955f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      part(0.02f, 0.015f, 0.96f, 0.03f, 0.04f, 0.86f, kLinen, kMaterial);
      part(0.02f, 0.015f, 0.96f, 0.03f, 0.88f, 0.98f, kDarkMetal, kMaterial);
      part(0.15f, 0.0f, 0.7f, 0.015f, 0.8f, 0.835f, kDarkMetal, kMaterial);
      for (int k = 0; k < 4; ++k)
        part(0.63f + 0.065f * float(k), 0.0f, 0.03f, 0.015f, 0.915f, 0.935f, kLinen, kMaterial);
      return;
    case 10:  // oven
      part(0.0f, 0.05f, 1.0f, 0.95f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      part(0.03f, 0.025f, 0.94f, 0.025f, 0.03f, 0.81f, kLinen, kMaterial);
      part(0.12f, 0.015f, 0.76f, 0.01f, 0.14f, 0.67f, {0.17f, 0.25f, 0.29f, -3.0f}, kMaterial);
      part(0.1f, 0.0f, 0.8f, 0.015f, 0.72f, 0.76f, kDarkMetal, kMaterial);
      for (float u : {0.13f, 0.43f, 0.73f})
        part(u, 0.0f, 0.12f, 0.05f, 0.87f, 0.96f, kLinen, kMaterial);
      for (float u : {0.15f, 0.6f})
        for (float v : {0.23f, 0.63f})
          part(u, v, 0.25f, 0.25f, 0.985f, 1.0f, {0.15f, 0.18f, 0.20f, -6.0f}, kMaterial);
      return;
    case 11:  // armchair
      legs(0.2f);
      part(0.03f, 0.02f, 0.94f, 0.96f, 0.18f, 0.43f, kFabric, kMaterial);
      part(0.02f, 0.8f, 0.96f, 0.2f, 0.4f, 1.0f, kFabric, kMaterial);
      part(0.0f, 0.0f, 0.16f, 0.8f, 0.34f, 0.75f, kFabric, kMaterial);
      part(0.84f, 0.0f, 0.16f, 0.8f, 0.34f, 0.75f, kFabric, kMaterial);
      part(0.18f, 0.03f, 0.64f, 0.74f, 0.43f, 0.59f, kLinen, kMaterial);
      return;
    case 12:  // dresser
      part(0.0f, 0.06f, 1.0f, 0.94f, 0.0f, 1.0f, kWood, kMaterial);
      // Each front is 0.22 high at a pitch of 0.24, so 0.02 of body shows between drawers and the
      // fourth ends at 0.965.
      for (int k = 0; k < 4; ++k) {
        const float z = 0.24f * float(k);
        part(0.02f, 0.02f, 0.96f, 0.04f, 0.025f + z, 0.245f + z, kWood, kMaterial);
        part(0.38f, 0.0f, 0.24f, 0.02f, 0.12f + z, 0.145f + z, kDarkMetal, kMaterial);
      }
      return;
    case 13:  // bathtub
      part(0.06f, 0.06f, 0.88f, 0.88f, 0.0f, 0.18f, kLinen, kMaterial);
      // Four walls around a low base make the tub hollow, where one solid box would hide the
      // inside. The front and back walls span only u 0.1 to 0.9, between the side walls, so the
      // corners do not overlap.
      part(0.0f, 0.0f, 0.1f, 1.0f, 0.12f, 0.82f, kLinen, kMaterial);
      part(0.9f, 0.0f, 0.1f, 1.0f, 0.12f, 0.82f, kLinen, kMaterial);
      part(0.1f, 0.0f, 0.8f, 0.1f, 0.12f, 0.82f, kLinen, kMaterial);
      part(0.1f, 0.9f, 0.8f, 0.1f, 0.12f, 0.82f, kLinen, kMaterial);
      part(0.42f, 0.9f, 0.06f, 0.05f, 0.82f, 1.0f, kDarkMetal, kMaterial);
      part(0.42f, 0.77f, 0.06f, 0.18f, 0.94f, 1.0f, kDarkMetal, kMaterial);
      return;
    // The braces bound the glass constant: without them later case labels would jump past its
    // initialisation, which C++ rejects.
    case 14: {  // shower
      const SceneColour glass{0.49f, 0.73f, 0.76f, -3.0f};
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.06f, kLinen, kMaterial);
      part(0.0f, 0.04f, 0.025f, 0.96f, 0.06f, 0.98f, glass, kMaterial);
      part(0.02f, 0.975f, 0.96f, 0.025f, 0.06f, 0.98f, glass, kMaterial);
      for (float u : {0.0f, 0.975f})
        part(u, 0.975f, 0.025f, 0.025f, 0.06f, 1.0f, kDarkMetal, kMaterial);
      part(0.45f, 0.93f, 0.025f, 0.025f, 0.42f, 0.94f, kDarkMetal, kMaterial);
      part(0.45f, 0.69f, 0.025f, 0.26f, 0.92f, 0.94f, kDarkMetal, kMaterial);
      part(0.36f, 0.62f, 0.2f, 0.17f, 0.9f, 0.92f, kDarkMetal, kMaterial);
      part(0.42f, 0.44f, 0.12f, 0.12f, 0.06f, 0.065f, kDarkMetal, kMaterial);
      return;
    }
    case 15:  // toilet
      part(0.28f, 0.24f, 0.44f, 0.5f, 0.0f, 0.38f, kLinen, kMaterial);
      part(0.12f, 0.12f, 0.76f, 0.65f, 0.32f, 0.44f, kLinen, kMaterial);
      // Four strips leave an opening from u 0.25 to 0.75 and v 0.24 to 0.65, with the slab below
      // as its bottom.
      part(0.12f, 0.12f, 0.13f, 0.65f, 0.44f, 0.58f, kLinen, kMaterial);
      part(0.75f, 0.12f, 0.13f, 0.65f, 0.44f, 0.58f, kLinen, kMaterial);
      part(0.25f, 0.12f, 0.5f, 0.12f, 0.44f, 0.58f, kLinen, kMaterial);
      part(0.25f, 0.65f, 0.5f, 0.12f, 0.44f, 0.58f, kLinen, kMaterial);
      part(0.14f, 0.77f, 0.72f, 0.23f, 0.35f, 0.96f, kLinen, kMaterial);
      part(0.14f, 0.77f, 0.72f, 0.23f, 0.96f, 1.0f, kLinen, kMaterial);
      part(0.69f, 0.75f, 0.1f, 0.02f, 0.85f, 0.89f, kDarkMetal, kMaterial);
      return;
    case 16:  // washbasin
      part(0.37f, 0.4f, 0.26f, 0.4f, 0.0f, 0.65f, kLinen, kMaterial);
      part(0.05f, 0.06f, 0.9f, 0.86f, 0.65f, 0.72f, kLinen, kMaterial);
      part(0.05f, 0.06f, 0.09f, 0.86f, 0.72f, 0.85f, kLinen, kMaterial);
      part(0.86f, 0.06f, 0.09f, 0.86f, 0.72f, 0.85f, kLinen, kMaterial);
      part(0.14f, 0.06f, 0.72f, 0.09f, 0.72f, 0.85f, kLinen, kMaterial);
      part(0.14f, 0.83f, 0.72f, 0.09f, 0.72f, 0.85f, kLinen, kMaterial);
      part(0.47f, 0.84f, 0.06f, 0.06f, 0.85f, 1.0f, kDarkMetal, kMaterial);
      part(0.47f, 0.67f, 0.06f, 0.23f, 0.96f, 1.0f, kDarkMetal, kMaterial);
      return;
    case 17:  // kitchen sink
      part(0.02f, 0.05f, 0.96f, 0.93f, 0.0f, 0.72f, kWood, kMaterial);
      part(0.0f, 0.0f, 0.12f, 1.0f, 0.72f, 0.82f, kDarkMetal, kMaterial);
      part(0.78f, 0.0f, 0.22f, 1.0f, 0.72f, 0.82f, kDarkMetal, kMaterial);
      part(0.12f, 0.0f, 0.66f, 0.12f, 0.72f, 0.82f, kDarkMetal, kMaterial);
      part(0.12f, 0.84f, 0.66f, 0.16f, 0.72f, 0.82f, kDarkMetal, kMaterial);
      // A floor 0.01 thick inside the four rim strips, resting on the base at 0.72 and lying 0.09
      // below the rim.
      part(0.12f, 0.12f, 0.66f, 0.72f, 0.72f, 0.73f, kDarkMetal, kMaterial);
      part(0.44f, 0.87f, 0.05f, 0.05f, 0.82f, 1.0f, kDarkMetal, kMaterial);
      part(0.44f, 0.65f, 0.05f, 0.27f, 0.96f, 1.0f, kDarkMetal, kMaterial);
      part(0.48f, 0.02f, 0.02f, 0.03f, 0.07f, 0.69f, kDarkMetal, kMaterial);
      for (float u : {0.38f, 0.56f})
        part(u, 0.0f, 0.06f, 0.05f, 0.54f, 0.58f, kDarkMetal, kMaterial);
      return;
    case 18:  // dining chair
      legs(0.47f);
      part(0.02f, 0.02f, 0.96f, 0.96f, 0.47f, 0.55f, kWood, kMaterial);
      // The posts reuse the position and thickness of the rear legs from addFurnitureLegs, 0.055
      // and 0.875 in u and 0.865 in v, so they look like one upright through the seat. Change them
      // together.
      part(0.055f, 0.865f, 0.07f, 0.07f, 0.55f, 1.0f, kWood, kMaterial);
      part(0.875f, 0.865f, 0.07f, 0.07f, 0.55f, 1.0f, kWood, kMaterial);
      part(0.055f, 0.865f, 0.89f, 0.07f, 0.72f, 0.97f, kWood, kMaterial);
      return;
    case 19:  // bedside table
      legs(0.14f);
      part(0.0f, 0.04f, 1.0f, 0.96f, 0.14f, 1.0f, kWood, kMaterial);
      for (int k = 0; k < 2; ++k) {
        const float z = 0.39f * float(k);
        part(0.03f, 0.015f, 0.94f, 0.025f, 0.18f + z, 0.54f + z, kWood, kMaterial);
        part(0.4f, 0.0f, 0.2f, 0.015f, 0.34f + z, 0.38f + z, kDarkMetal, kMaterial);
      }
      return;
    case 20:  // coffee table
      legs(0.86f);
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.86f, 1.0f, kWood, kMaterial);
      part(0.08f, 0.08f, 0.84f, 0.84f, 0.3f, 0.35f, kWood, kMaterial);
      return;
    case 21:  // television
      part(0.15f, 0.15f, 0.7f, 0.7f, 0.0f, 0.06f, kDarkMetal, kMaterial);
      part(0.46f, 0.44f, 0.08f, 0.12f, 0.06f, 0.23f, kDarkMetal, kMaterial);
      part(0.0f, 0.4f, 1.0f, 0.18f, 0.2f, 1.0f, kDarkMetal, kMaterial);
      part(0.03f, 0.385f, 0.94f, 0.015f, 0.25f, 0.96f, {0.10f, 0.17f, 0.23f, -3.0f}, kMaterial);
      return;
    case 22:  // radiator
      part(0.05f, 0.3f, 0.9f, 0.4f, 0.12f, 0.2f, kDarkMetal, kMaterial);
      part(0.05f, 0.3f, 0.9f, 0.4f, 0.83f, 0.91f, kDarkMetal, kMaterial);
      // Ten columns 0.065 wide at a pitch of 0.09 end at 0.925, within the rails that run to 0.95
      // and show through the gaps.
      for (int k = 0; k < 10; ++k)
        part(0.05f + 0.09f * float(k), 0.1f, 0.065f, 0.8f, 0.08f, 0.96f, kLinen, kMaterial);
      part(0.02f, 0.35f, 0.06f, 0.3f, 0.9f, 1.0f, kDarkMetal, kMaterial);
      return;
    case 23:  // desk
      legs(0.91f);
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.91f, 1.0f, kWood, kMaterial);
      part(0.05f, 0.1f, 0.28f, 0.8f, 0.08f, 0.88f, kWood, kMaterial);
      for (int k = 0; k < 3; ++k) {
        const float z = 0.24f * float(k);
        part(0.065f, 0.07f, 0.25f, 0.03f, 0.13f + z, 0.34f + z, kWood, kMaterial);
        // kOwn keeps the handles metal when a preset recolours the wood around them.
        part(0.13f, 0.045f, 0.12f, 0.02f, 0.22f + z, 0.245f + z, kDarkMetal, kOwn);
      }
      return;
    case 24:  // office chair
      // The frame keeps its metal under a preset, and only the seat, back and arm pads change
      // colour.
      part(0.43f, 0.43f, 0.14f, 0.14f, 0.08f, 0.47f, kDarkMetal, kOwn);
      part(0.08f, 0.44f, 0.84f, 0.12f, 0.06f, 0.1f, kDarkMetal, kOwn);
      part(0.44f, 0.08f, 0.12f, 0.84f, 0.06f, 0.1f, kDarkMetal, kOwn);
      for (float u : {0.1f, 0.8f})
        for (float v : {0.1f, 0.8f}) part(u, v, 0.1f, 0.1f, 0.0f, 0.09f, kDarkMetal, kOwn);
      part(0.14f, 0.12f, 0.72f, 0.7f, 0.45f, 0.54f, kFabric, kMaterial);
      part(0.17f, 0.76f, 0.66f, 0.14f, 0.54f, 1.0f, kFabric, kMaterial);
      for (float u : {0.08f, 0.84f}) {
        part(u, 0.25f, 0.08f, 0.08f, 0.48f, 0.7f, kDarkMetal, kOwn);
        part(u, 0.18f, 0.08f, 0.52f, 0.69f, 0.74f, kFabric, kMaterial);
      }
      return;
    case 25:  // TV stand
      legs(0.15f);
      part(0.0f, 0.03f, 1.0f, 0.94f, 0.15f, 0.23f, kWood, kMaterial);
      part(0.0f, 0.03f, 1.0f, 0.94f, 0.91f, 1.0f, kWood, kMaterial);
      // Four uprights make three bays. The doors close the outer two, and the middle one, u 0.35
      // to 0.65, stays open to show the dark box placed in it.
      for (float u : {0.0f, 0.32f, 0.65f, 0.97f})
        part(u, 0.05f, 0.03f, 0.9f, 0.23f, 0.91f, kWood, kMaterial);
      part(0.03f, 0.92f, 0.94f, 0.04f, 0.23f, 0.91f, kWood, kMaterial);
      for (float u : {0.025f, 0.675f}) part(u, 0.015f, 0.3f, 0.03f, 0.24f, 0.9f, kWood, kMaterial);
      // The offset 0.11 centres a handle 0.08 wide on a door 0.3 wide: 0.11 + 0.04 is 0.15.
      for (float u : {0.025f, 0.675f})
        part(u + 0.11f, 0.0f, 0.08f, 0.015f, 0.7f, 0.74f, kDarkMetal, kOwn);
      part(0.37f, 0.15f, 0.23f, 0.58f, 0.25f, 0.4f, kDarkMetal, kOwn);
      return;
    case 26:  // kitchen island
      part(0.04f, 0.06f, 0.92f, 0.88f, 0.0f, 0.91f, kWood, kMaterial);
      // The top overhangs the body on all sides and keeps its pale colour, so a preset changes the
      // body and the fronts beneath it but not the top.
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.91f, 1.0f, kLinen, kOwn);
      for (int k = 0; k < 3; ++k) {
        const float u = 0.3f * float(k);
        part(0.05f + u, 0.025f, 0.29f, 0.035f, 0.1f, 0.89f, kWood, kMaterial);
        part(0.12f + u, 0.01f, 0.13f, 0.015f, 0.73f, 0.76f, kDarkMetal, kOwn);
      }
      part(0.08f, 0.06f, 0.84f, 0.84f, 0.0f, 0.08f, kDarkMetal, kOwn);
      return;
    case 27:  // kitchen base cabinet
      part(0.03f, 0.08f, 0.94f, 0.88f, 0.0f, 0.94f, kWood, kMaterial);
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.94f, 1.0f, kLinen, kOwn);
      part(0.05f, 0.025f, 0.9f, 0.04f, 0.1f, 0.75f, kWood, kMaterial);
      part(0.05f, 0.025f, 0.9f, 0.04f, 0.78f, 0.91f, kWood, kMaterial);
      part(0.32f, 0.0f, 0.36f, 0.02f, 0.83f, 0.86f, kDarkMetal, kOwn);
      part(0.73f, 0.0f, 0.12f, 0.02f, 0.6f, 0.63f, kDarkMetal, kOwn);
      return;
    // Nothing here lifts the model off the floor: z 0 lies at the object's elevation, which must
    // carry the mounting height.
    case 28:  // wall-mounted kitchen cabinet
      part(0.0f, 0.06f, 1.0f, 0.94f, 0.0f, 1.0f, kWood, kMaterial);
      for (float u : {0.025f, 0.515f})
        part(u, 0.025f, 0.46f, 0.035f, 0.03f, 0.97f, kWood, kMaterial);
      for (float u : {0.43f, 0.54f}) part(u, 0.0f, 0.025f, 0.02f, 0.2f, 0.43f, kDarkMetal, kOwn);
      return;
    case 29:  // microwave oven
      part(0.0f, 0.06f, 1.0f, 0.94f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      part(0.04f, 0.025f, 0.72f, 0.035f, 0.1f, 0.9f, kDarkMetal, kMaterial);
      part(0.08f, 0.01f, 0.6f, 0.015f, 0.18f, 0.81f, {0.09f, 0.15f, 0.18f, -3.0f}, kOwn);
      part(0.7f, 0.0f, 0.035f, 0.025f, 0.25f, 0.76f, kDarkMetal, kOwn);
      part(0.81f, 0.02f, 0.14f, 0.02f, 0.7f, 0.86f, {0.18f, 0.42f, 0.44f, -5.0f}, kOwn);
      // A three by three keypad: columns at u 0.82, 0.865 and 0.91, rows from z 0.25, 0.37 and
      // 0.49, the top row ending at 0.54, below the display at 0.7.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          part(0.82f + 0.045f * float(i), 0.015f, 0.025f, 0.015f, 0.25f + 0.12f * float(j),
               0.3f + 0.12f * float(j), kLinen, kOwn);
      return;
    case 30:  // extractor hood
      // Four slabs, each starting at the height where the last one ended and narrower than it,
      // 1.0, 0.84, 0.6 and 0.32 wide, suggest a taper with boxes alone.
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.09f, kDarkMetal, kMaterial);
      part(0.08f, 0.08f, 0.84f, 0.84f, 0.09f, 0.2f, kDarkMetal, kMaterial);
      part(0.2f, 0.2f, 0.6f, 0.6f, 0.2f, 0.33f, kDarkMetal, kMaterial);
      part(0.34f, 0.38f, 0.32f, 0.5f, 0.33f, 1.0f, kDarkMetal, kMaterial);
      for (int k = 0; k < 7; ++k)
        part(0.1f + 0.12f * float(k), 0.07f, 0.055f, 0.68f, 0.0f, 0.015f, kGrey, kOwn);
      return;
    case 31:  // freezer
      part(0.0f, 0.06f, 1.0f, 0.94f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      part(0.025f, 0.025f, 0.95f, 0.035f, 0.045f, 0.98f, kLinen, kMaterial);
      part(0.1f, 0.0f, 0.04f, 0.025f, 0.39f, 0.68f, kDarkMetal, kOwn);
      for (int k = 0; k < 4; ++k)
        part(0.15f + 0.18f * float(k), 0.0f, 0.1f, 0.02f, 0.025f, 0.04f, kGrey, kOwn);
      return;
    case 32:  // tumble dryer
      part(0.0f, 0.06f, 1.0f, 0.94f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      part(0.03f, 0.025f, 0.94f, 0.035f, 0.025f, 0.97f, kLinen, kMaterial);
      part(0.07f, 0.0f, 0.2f, 0.025f, 0.85f, 0.93f, kGrey, kOwn);
      part(0.6f, 0.0f, 0.28f, 0.025f, 0.85f, 0.93f, {0.21f, 0.43f, 0.46f, -5.0f}, kOwn);
      // Twelve slabs of 0.052 reach from 0.16 to 0.784, and the ten glass slabs from 0.21 to 0.73.
      // Unlike on the washing machine, kOwn keeps the disc's colours under a preset.
      addDoorDisc(c,
                  {12, 0.052f, 0.015f, {0.19f, 0.30f, 0.33f, -3.0f}, 1.58f, 0.21f, 0.052f, kOwn});
      return;
    case 33:  // water heater: a cylinder of vertical slabs
      // Slices the cylinder across the width and gives each slice the chord at its middle as
      // depth. Slice 0 has x about -0.929 and s about 0.371, so it is about 0.341 deep from v
      // 0.329; slice 6 has nearly the full depth of 0.92. Starting at 0.5 - 0.46 * s keeps the
      // slices centred on v 0.5.
      for (int i = 0; i < 14; ++i) {
        const float x = (float(i) + 0.5f) / 7.0f - 1.0f;
        const float s = std::sqrt(std::max(1.0f - x * x, 0.0f));
        part(0.04f + 0.92f * float(i) / 14.0f, 0.5f - 0.46f * s, 0.92f / 14.0f, 0.92f * s, 0.06f,
             0.98f, kDarkMetal, kMaterial);
      }
      part(0.2f, 0.2f, 0.6f, 0.6f, 0.0f, 0.06f, kDarkMetal, kMaterial);
      part(0.27f, 0.4f, 0.08f, 0.1f, 0.98f, 1.0f, {0.18f, 0.39f, 0.70f, -5.0f}, kOwn);
      part(0.65f, 0.4f, 0.08f, 0.1f, 0.98f, 1.0f, {0.77f, 0.28f, 0.20f, -5.0f}, kOwn);
      part(0.38f, 0.025f, 0.24f, 0.02f, 0.35f, 0.44f, kGrey, kOwn);
      return;
    case 34:  // wall-mounted air conditioner
      part(0.0f, 0.08f, 1.0f, 0.92f, 0.08f, 1.0f, kDarkMetal, kMaterial);
      part(0.025f, 0.025f, 0.95f, 0.055f, 0.33f, 0.95f, kLinen, kMaterial);
      part(0.05f, 0.02f, 0.9f, 0.06f, 0.12f, 0.31f, kGrey, kOwn);
      for (int k = 0; k < 5; ++k)
        part(0.07f, 0.005f, 0.86f, 0.03f, 0.14f + 0.031f * float(k), 0.15f + 0.031f * float(k),
             kDarkMetal, kOwn);
      part(0.83f, 0.005f, 0.07f, 0.02f, 0.44f, 0.49f, {0.21f, 0.65f, 0.71f, -5.0f}, kOwn);
      return;
    case 35:  // mirror
      part(0.0f, 0.25f, 1.0f, 0.75f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      // The glass fills exactly the hole left by the four frame strips, u 0.035 to 0.965 and z
      // 0.025 to 0.975, so a change to one strip needs the matching change here.
      part(0.035f, 0.0f, 0.93f, 0.25f, 0.025f, 0.975f, {0.65f, 0.82f, 0.87f, -3.0f}, kOwn);
      part(0.0f, 0.0f, 0.035f, 0.25f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      part(0.965f, 0.0f, 0.035f, 0.25f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      part(0.035f, 0.0f, 0.93f, 0.25f, 0.0f, 0.025f, kDarkMetal, kMaterial);
      part(0.035f, 0.0f, 0.93f, 0.25f, 0.975f, 1.0f, kDarkMetal, kMaterial);
      return;
    case 36: {  // aquarium
      const SceneColour glass{0.52f, 0.76f, 0.80f, -3.0f};
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.06f, kDarkMetal, kOwn);
      // The contents take the preset while glass and frame do not. They stop at 0.9, below the
      // glass edge at 1.0, and stay 0.01 inside the side panes so that no faces coincide.
      part(0.035f, 0.05f, 0.93f, 0.9f, 0.06f, 0.9f, {0.13f, 0.48f, 0.67f, -3.0f}, kMaterial);
      part(0.0f, 0.0f, 0.025f, 1.0f, 0.06f, 1.0f, glass, kOwn);
      part(0.975f, 0.0f, 0.025f, 1.0f, 0.06f, 1.0f, glass, kOwn);
      part(0.025f, 0.0f, 0.95f, 0.025f, 0.06f, 1.0f, glass, kOwn);
      part(0.025f, 0.975f, 0.95f, 0.025f, 0.06f, 1.0f, glass, kOwn);
      part(0.0f, 0.0f, 1.0f, 0.04f, 0.96f, 1.0f, kDarkMetal, kOwn);
      part(0.0f, 0.96f, 1.0f, 0.04f, 0.96f, 1.0f, kDarkMetal, kOwn);
      return;
    }
    case 37:  // book-filled bookcase; the books keep their colours
      part(0.0f, 0.0f, 0.055f, 1.0f, 0.0f, 1.0f, kWood, kMaterial);
      part(0.945f, 0.0f, 0.055f, 1.0f, 0.0f, 1.0f, kWood, kMaterial);
      part(0.055f, 0.96f, 0.89f, 0.04f, 0.0f, 1.0f, kWood, kMaterial);
      for (int i = 0; i < 4; ++i) {
        // Top of the board, on which the books stand. The tallest book is 0.205 high and the next
        // board comes 0.22 above b, so it fits; a larger height step could pierce that board.
        const float b = 0.245f * float(i) + 0.025f;
        part(0.055f, 0.0f, 0.89f, 0.96f, 0.245f * float(i), b, kWood, kMaterial);
        for (int k = 0; k < 6; ++k) {
          // Remainders of i and k vary the shades without random numbers, so a rebuilt mesh looks
          // the same. For i 1 and k 2 they are 3, 1 and 2, giving 0.61, 0.38 and 0.58.
          const SceneColour book{0.25f + 0.12f * float((i + k) % 4),
                                 0.25f + 0.13f * float((2 * i + k) % 3),
                                 0.3f + 0.14f * float(k % 3), -5.0f};
          part(0.075f + 0.145f * float(k), 0.13f, 0.12f, 0.7f, b,
               b + 0.15f + 0.5f * 0.055f * float((i + k) % 3), book, kOwn);
        }
      }
      return;
    case 38:  // metal filing cabinet
      part(0.0f, 0.055f, 1.0f, 0.945f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      for (int k = 0; k < 4; ++k) {
        const float z = 0.24f * float(k);
        part(0.04f, 0.025f, 0.92f, 0.03f, 0.03f + z, 0.25f + z, kDarkMetal, kMaterial);
        part(0.3f, 0.0f, 0.4f, 0.02f, 0.18f + z, 0.205f + z, kGrey, kOwn);
        part(0.38f, 0.005f, 0.24f, 0.015f, 0.09f + z, 0.14f + z, kLinen, kOwn);
      }
      return;
    case 39:  // metal storage rack
      for (float u : {0.0f, 0.96f})
        for (float v : {0.0f, 0.94f}) part(u, v, 0.04f, 0.06f, 0.0f, 1.0f, kDarkMetal, kMaterial);
      for (int k = 0; k < 5; ++k)
        part(0.035f, 0.035f, 0.93f, 0.93f, 0.03f + 0.23f * float(k), 0.055f + 0.23f * float(k),
             kDarkMetal, kMaterial);
      return;
    case 40:  // wood-burning stove
      legs(0.13f);
      part(0.05f, 0.08f, 0.9f, 0.84f, 0.13f, 0.77f, kDarkMetal, kMaterial);
      part(0.12f, 0.035f, 0.76f, 0.045f, 0.25f, 0.68f, kDarkMetal, kMaterial);
      part(0.18f, 0.02f, 0.64f, 0.015f, 0.3f, 0.62f, {0.10f, 0.15f, 0.16f, -3.0f}, kOwn);
      // The orange bars lie at v 0.01 to 0.02, just in front of the dark pane, and grow with k:
      // their tops are at 0.42, 0.48 and 0.54.
      for (int k = 0; k < 3; ++k)
        part(0.3f + 0.14f * float(k), 0.01f, 0.09f, 0.01f, 0.32f, 0.42f + 0.06f * float(k),
             {0.95f, 0.40f, 0.10f, -5.0f}, kOwn);
      part(0.4f, 0.45f, 0.2f, 0.28f, 0.77f, 1.0f, kDarkMetal, kMaterial);
      part(0.84f, 0.0f, 0.035f, 0.025f, 0.42f, 0.61f, kDarkMetal, kOwn);
      return;
    case 41: {  // glass display cabinet
      const SceneColour glass{0.47f, 0.74f, 0.78f, -3.0f};
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.05f, kWood, kOwn);
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.95f, 1.0f, kWood, kOwn);
      for (float u : {0.0f, 0.96f})
        for (float v : {0.0f, 0.96f}) part(u, v, 0.04f, 0.04f, 0.05f, 0.95f, kWood, kOwn);
      // Here the preset recolours the glass while the wooden frame keeps its own colour. The
      // default glass equals the third row of the preset table, so that preset leaves it
      // unchanged.
      part(0.04f, 0.015f, 0.92f, 0.02f, 0.05f, 0.95f, glass, kMaterial);
      for (int k = 0; k < 4; ++k)
        part(0.04f, 0.04f, 0.92f, 0.92f, 0.22f + 0.22f * float(k), 0.23f + 0.22f * float(k), glass,
             kMaterial);
      part(0.85f, 0.0f, 0.025f, 0.015f, 0.45f, 0.55f, kDarkMetal, kOwn);
      return;
    }
    case 42:  // shoe cabinet
      part(0.0f, 0.06f, 1.0f, 0.94f, 0.0f, 1.0f, kWood, kMaterial);
      for (int k = 0; k < 3; ++k) {
        const float z = 0.32f * float(k);
        part(0.03f, 0.025f, 0.94f, 0.035f, 0.03f + z, 0.32f + z, kWood, kMaterial);
        part(0.35f, 0.0f, 0.3f, 0.025f, 0.25f + z, 0.275f + z, kDarkMetal, kOwn);
      }
      return;
    // An unknown kind still draws a full-size box, so the object does not vanish from the scene.
    default:  // 0 and 1, and any kind outside the catalogue: the bare box
      part(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, kGrey, kMaterial);
      return;
  }
}

}  // namespace

// Both pointers in the context must be set, as they are dereferenced unchecked. addSceneBox gets
// the part as a centre line plus a thickness: v 0.8 and dv 0.2 on an object 2 deep give a line at
// v 0.9 and a thickness of 0.4. Heights are fractions of the object's height added to its
// elevation.
void addFurniturePart(const FurnitureMeshContext& c, float u, float v, float du, float dv, float z0,
                      float z1, SceneColour colour, bool useMaterial) {
  const FurnitureObject& o = *c.object;
  // The range check guards the unchecked array index and lets -1, or an unknown preset, fall
  // through to the part's own colour. The parameter is a copy, so the caller's colour is
  // untouched.
  if (useMaterial && c.preset >= 0 && c.preset < kFurnitureMaterialCount)
    colour = kFurnitureMaterialColours[c.preset];
  const float middle = v + dv / 2.0f;
  addSceneBox(*c.scene, partPoint(o, u, middle), partPoint(o, u + du, middle), o.size.y * dv,
              o.elevation + o.height * z0, o.elevation + o.height * z1, colour);
}

// The far positions mirror the near ones: 0.875 + 0.07 is 1 - 0.055, and 0.865 + 0.07 is 1 -
// 0.065. Changing the thickness means changing them too. Legs follow the preset.
void addFurnitureLegs(const FurnitureMeshContext& c, float top) {
  for (float u : {0.055f, 0.875f})
    for (float v : {0.065f, 0.865f})
      addFurniturePart(c, u, v, 0.07f, 0.07f, 0.0f, top, kWood, true);
}

// The context only points at the arguments and lives for this call. inferKind decides which model
// is drawn, and the preset is read once for all parts.
void buildFurnitureMesh(const FurnitureObject& object, SceneMeshContext& context) {
  const FurnitureMeshContext c{materialPreset(object), &context, &object};
  addModel(c, inferKind(object));
}

}  // namespace pelk
