/*
 * Builds a small oblique picture of each furniture kind from shaded boxes and shows it on the
 * library tiles. A kind's drawing function gives boxes as fractions of the object;
 * PictogramBuilder turns them into slabs in metres, and PictogramFaces projects each slab to three
 * faces while growing the picture's bounds. The faces are sorted from far to near, rasterized on
 * the CPU and packed into one texture. That texture and its table of cells live in
 * FurnitureEditingState, are made at the first preview and are reused afterwards.
 */
#include "ui/furniture_pictograms.hpp"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/furniture_editing_state.hpp"
#include "i18n/translation.hpp"
#include "model/furniture_geometry.hpp"
#include "platform/worker_pool.hpp"
#include "render/imgui_renderer.hpp"
#include "render/renderer.hpp"

namespace pelk {

// Indexed by material preset in PictogramBuilder::addBox, so the order must be that of the
// presets. The flag marks a translucent colour.
const std::array<PictogramColour, kFurnitureMaterialCount> kPictogramPresetColours = {{
    {{0.56f, 0.36f, 0.18f}, false},  // wood
    {{0.57f, 0.62f, 0.67f}, false},  // metal
    {{0.47f, 0.74f, 0.78f}, true},   // glass
    {{0.91f, 0.88f, 0.80f}, false},  // ceramic
    {{0.78f, 0.86f, 0.89f}, false},  // acrylic
    {{0.38f, 0.53f, 0.62f}, false},  // upholstery
    {{0.35f, 0.40f, 0.45f}, false},  // composite
    {{0.13f, 0.48f, 0.67f}, true},   // water
}};

namespace {

constexpr float kTranslucentAlpha = 0.55f;
// Three fixed brightness factors stand in for lighting, so that the faces of a box in one colour
// can be told apart.
constexpr float kFrontShade = 0.72f;
constexpr float kEndShade = 0.87f;
constexpr float kTopShade = 1.0f;
// Lower bound for a picture's extent, which keeps the divisions in fitPictogram finite for empty
// or flat pictures.
constexpr float kMinExtent = 0.01f;
// Per axis, so each texel averages 4 * 4 = 16 samples.
constexpr int kSamplesPerSide = 4;
// The largest preview of a library tile: each kind's picture is drawn once at the size it
// takes there, so the tiles show it texel for texel.
constexpr glm::vec2 kLargestTilePreview{272.0f, 69.0f};
constexpr int kTileTextureWidth = 1024;
// The gap keeps filtered sampling at a picture's border from reaching its neighbour in the
// texture.
constexpr int kTileSpacing = 2;  // transparent texels around each picture

constexpr PictogramColour kWoodBrown{{0.53f, 0.40f, 0.29f}};
constexpr PictogramColour kBlueGrey{{0.43f, 0.56f, 0.60f}};
constexpr PictogramColour kOffWhite{{0.78f, 0.79f, 0.73f}};
constexpr PictogramColour kDarkMetal{{0.34f, 0.38f, 0.40f}};
constexpr PictogramColour kMidGrey{{0.45f, 0.51f, 0.55f}};
constexpr PictogramColour kGlassPreset = kPictogramPresetColours[2];

constexpr PictogramColour rgb(float r, float g, float b) { return {{r, g, b}, false}; }
constexpr PictogramColour glass(float r, float g, float b) { return {{r, g, b}, true}; }

// Passed as `follows` for parts such as handles that keep their colour whatever the object's
// material preset is.
constexpr bool kOwnColour = false;
// Front details whose depth the kinds leave open are plates this deep (fraction of the depth)
// standing in front of what they are mounted on.
constexpr float kPlate = 0.03f;

// Only the colour is darkened; alpha stays the same on every face of a box.
ImU32 shaded(PictogramColour colour, float s) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(colour.rgb.r * s, colour.rgb.g * s,
                                               colour.rgb.b * s,
                                               colour.translucent ? kTranslucentAlpha : 1.0f));
}

// A box by its ranges of fractions, as the kinds give them.
void box(PictogramBuilder& b, float x0, float x1, float y0, float y1, float z0, float z1,
         PictogramColour colour, bool follows = true) {
  // addBox wants a corner with width and depth, then the two heights, so the x and y ranges are
  // converted while the z range passes through.
  b.addBox(x0, y0, x1 - x0, y1 - y0, z0, z1, colour, follows);
}

// Half width of row i of n stacked slabs that draw a disc of radius `radius` (fractions).
float discHalfWidth(int i, int n, float radius) {
  // t is the row's centre scaled to -1..1 across the disc. For row 0 of 10 it is 0.5 / 5 - 1 =
  // -0.9, and a radius of 0.32 gives 0.32 * sqrt(0.19), about 0.14. The max keeps a rounding error
  // from reaching the square root as a negative number.
  const float t = (float(i) + 0.5f) / (float(n) / 2.0f) - 1.0f;
  return radius * std::sqrt(std::max(0.0f, 1.0f - t * t));
}

void wholeBox(PictogramBuilder& b) { box(b, 0, 1, 0, 1, 0, 1, kMidGrey); }

// In all these drawings x runs along the width, y from the front (0) to the back (1) and z from
// the object's underside (0) to its top (1). The backrest therefore lies at y 0.8 to 1.
void sofa(PictogramBuilder& b) {
  b.addLegs(0.18f);
  box(b, 0.02f, 0.98f, 0.02f, 0.98f, 0.15f, 0.40f, kBlueGrey);
  box(b, 0, 1, 0.8f, 1.0f, 0.38f, 1.0f, kBlueGrey);
  box(b, 0, 0.12f, 0, 0.8f, 0.35f, 0.72f, kBlueGrey);
  box(b, 0.88f, 1.0f, 0, 0.8f, 0.35f, 0.72f, kBlueGrey);
  for (int i = 0; i < 3; ++i) {
    // The cushions start at 0.135, 0.38 and 0.625; the last ends at 0.855, just short of the right
    // armrest at 0.88.
    const float x = 0.135f + 0.245f * float(i);
    box(b, x, x + 0.23f, 0.4f - 0.365f, 0.4f + 0.365f, 0.40f, 0.57f, kOffWhite);
  }
  for (int i = 0; i < 3; ++i) {
    const float x = 0.135f + 0.245f * float(i);
    box(b, x, x + 0.23f, 0.7675f - 0.0375f, 0.7675f + 0.0375f, 0.58f, 0.93f, kBlueGrey);
  }
}

void table(PictogramBuilder& b) {
  b.addLegs(0.9f);
  box(b, 0, 1, 0, 1, 0.9f, 1.0f, kWoodBrown);
}

void bed(PictogramBuilder& b) {
  b.addLegs(0.15f);
  box(b, 0.015f, 0.985f, 0, 0.98f, 0.12f, 0.38f, kWoodBrown);
  box(b, 0, 1, 0.94f, 1.0f, 0.15f, 1.0f, kWoodBrown);
  box(b, 0.035f, 0.965f, 0.02f, 0.92f, 0.38f, 0.69f, kOffWhite);
  box(b, 0.035f, 0.965f, 0.02f, 0.59f, 0.69f, 0.73f, kBlueGrey);
  for (const float x : {0.09f, 0.55f}) box(b, x, x + 0.36f, 0.7f, 0.87f, 0.69f, 0.82f, kOffWhite);
}

void cabinet(PictogramBuilder& b) {
  // The body starts at y 0.06 to leave room for the doors at 0.02 to 0.06 and the handles at 0 to
  // 0.02, all within the object's depth.
  box(b, 0, 1, 0.06f, 1.0f, 0, 1, kWoodBrown);
  box(b, 0.02f, 0.485f, 0.02f, 0.06f, 0.025f, 0.975f, kWoodBrown);
  box(b, 0.515f, 0.98f, 0.02f, 0.06f, 0.025f, 0.975f, kWoodBrown);
  for (const float x : {0.445f, 0.54f}) box(b, x, x + 0.015f, 0, 0.02f, 0.43f, 0.59f, kDarkMetal);
}

void shelving(PictogramBuilder& b) {
  box(b, 0, 0.06f, 0, 1, 0, 1, kWoodBrown);
  box(b, 0.94f, 1.0f, 0, 1, 0, 1, kWoodBrown);
  box(b, 0, 1, 0.96f, 1.0f, 0, 1, kWoodBrown);
  for (int i = 0; i < 5; ++i) {
    // Five shelves 0.24 apart and 0.04 thick: the last runs from 0.96 to 1.0, flush with the side
    // panels.
    const float z = 0.24f * float(i);
    box(b, 0.06f, 0.94f, 0, 0.96f, z, z + 0.04f, kWoodBrown);
  }
}

void fridge(PictogramBuilder& b) {
  box(b, 0, 1, 0.05f, 1.0f, 0, 1, kOffWhite);
  box(b, 0.015f, 0.985f, 0, 0.05f, 0.015f, 0.3f, kOffWhite);
  box(b, 0.015f, 0.985f, 0, 0.05f, 0.32f, 0.985f, kOffWhite);
  // Negative y puts the handle in front of the object's own depth. The picture's bounds grow with
  // it, so it is not cut off.
  box(b, 0.08f, 0.115f, -kPlate, 0, 0.08f, 0.24f, kDarkMetal);
  box(b, 0.08f, 0.115f, -kPlate, 0, 0.4f, 0.7f, kDarkMetal);
}

void washingMachine(PictogramBuilder& b) {
  box(b, 0, 1, 0.05f, 1.0f, 0, 1, kOffWhite);
  box(b, 0, 1, 0, 0.05f, 0, 1, kOffWhite);
  box(b, 0.08f, 0.43f, -kPlate, 0, 0.84f, 0.92f, kDarkMetal);
  box(b, 0.72f, 0.84f, -kPlate, 0, 0.84f, 0.94f, kDarkMetal);
  for (int i = 0; i < 10; ++i) {
    // Ten stacked strips of 0.06 approximate the round door from z 0.16 to 0.76.
    const float h = discHalfWidth(i, 10, 0.32f);
    box(b, 0.5f - h, 0.5f + h, -kPlate, 0, 0.16f + 0.06f * float(i), 0.16f + 0.06f * float(i + 1),
        kDarkMetal);
  }
  for (int i = 1; i <= 8; ++i) {
    // The glass reuses rows 1 to 8 of the same disc at 0.8 of their width and stands one plate
    // further forward, so the dark strips remain as a ring around it.
    const float h = 0.8f * discHalfWidth(i, 10, 0.32f);
    const float z = 0.22f + 0.0525f * float(i - 1);
    box(b, 0.5f - h, 0.5f + h, -2.0f * kPlate, -kPlate, z, z + 0.0525f, glass(0.22f, 0.36f, 0.41f));
  }
}

void dishwasher(PictogramBuilder& b) {
  box(b, 0, 1, 0.045f, 1.0f, 0, 1, kDarkMetal);
  box(b, 0.02f, 0.98f, 0, 0.045f, 0.04f, 0.86f, kOffWhite);
  box(b, 0.02f, 0.98f, 0, 0.045f, 0.88f, 0.98f, kDarkMetal);
  box(b, 0.15f, 0.85f, -kPlate, 0, 0.8f, 0.835f, kDarkMetal);
  for (int i = 0; i < 4; ++i) {
    const float x = 0.63f + 0.065f * float(i);
    box(b, x, x + 0.03f, -kPlate, 0, 0.915f, 0.935f, kOffWhite);
  }
}

void oven(PictogramBuilder& b) {
  box(b, 0, 1, 0, 1, 0, 1, kDarkMetal);
  box(b, 0.03f, 0.97f, -kPlate, 0, 0.03f, 0.81f, kOffWhite);
  box(b, 0.12f, 0.88f, -2.0f * kPlate, -kPlate, 0.14f, 0.67f, glass(0.17f, 0.25f, 0.29f));
  box(b, 0.1f, 0.9f, -2.0f * kPlate, -kPlate, 0.72f, 0.76f, kDarkMetal);
  for (const float x : {0.13f, 0.43f, 0.73f})
    box(b, x, x + 0.12f, -kPlate, 0, 0.87f, 0.96f, kOffWhite);
  for (const float x : {0.15f, 0.6f})
    for (const float y : {0.23f, 0.63f})
      box(b, x, x + 0.25f, y, y + 0.25f, 0.985f, 1.0f, rgb(0.15f, 0.18f, 0.20f));
}

void armchair(PictogramBuilder& b) {
  b.addLegs(0.2f);
  box(b, 0, 1, 0, 1, 0.18f, 0.43f, kBlueGrey);
  box(b, 0, 1, 0.8f, 1.0f, 0.4f, 1.0f, kBlueGrey);
  box(b, 0, 0.16f, 0, 0.8f, 0.34f, 0.75f, kBlueGrey);
  box(b, 0.84f, 1.0f, 0, 0.8f, 0.34f, 0.75f, kBlueGrey);
  box(b, 0.18f, 0.82f, 0.03f, 0.77f, 0.43f, 0.59f, kOffWhite);
}

void dresser(PictogramBuilder& b) {
  box(b, 0, 1, 0.06f, 1.0f, 0, 1, kWoodBrown);
  for (int i = 0; i < 4; ++i) {
    // Drawer fronts are 0.22 high at a step of 0.24, which leaves a 0.02 gap. The last one ends at
    // 0.245 + 0.72 = 0.965.
    const float z = 0.24f * float(i);
    box(b, 0.02f, 0.98f, 0, 0.06f, 0.025f + z, 0.245f + z, kWoodBrown);
    box(b, 0.38f, 0.62f, -kPlate, 0, 0.12f + z, 0.145f + z, kDarkMetal);
  }
}

void bathtub(PictogramBuilder& b) {
  box(b, 0.06f, 0.94f, 0.06f, 0.94f, 0, 0.18f, kOffWhite);
  box(b, 0, 1, 0, 0.1f, 0.12f, 0.82f, kOffWhite);
  box(b, 0, 1, 0.9f, 1.0f, 0.12f, 0.82f, kOffWhite);
  // The end walls span only y 0.1 to 0.9, between the long walls. Overlapping corners would be
  // blended twice under a translucent material.
  box(b, 0, 0.1f, 0.1f, 0.9f, 0.12f, 0.82f, kOffWhite);
  box(b, 0.9f, 1.0f, 0.1f, 0.9f, 0.12f, 0.82f, kOffWhite);
  box(b, 0.42f, 0.48f, 0.92f, 0.98f, 0.82f, 1.0f, kDarkMetal);
  box(b, 0.42f, 0.48f, 0.77f, 0.98f, 0.94f, 1.0f, kDarkMetal);
}

void shower(PictogramBuilder& b) {
  box(b, 0, 1, 0, 1, 0, 0.06f, kOffWhite);
  box(b, 0, 0.025f, 0, 1, 0.06f, 0.98f, glass(0.49f, 0.73f, 0.76f));
  box(b, 0, 1, 0.975f, 1.0f, 0.06f, 0.98f, glass(0.49f, 0.73f, 0.76f));
  box(b, 0, 0.025f, 0.975f, 1.0f, 0.06f, 1.0f, kDarkMetal);
  box(b, 0.975f, 1.0f, 0.975f, 1.0f, 0.06f, 1.0f, kDarkMetal);
  box(b, 0.45f, 0.475f, 0.94f, 0.965f, 0.42f, 0.94f, kDarkMetal);
  box(b, 0.45f, 0.475f, 0.965f - 0.26f, 0.965f, 0.92f, 0.94f, kDarkMetal);
  // Centred on y 0.705, the free end of the arm, which reaches 0.26 forward from the pipe at
  // 0.965.
  box(b, 0.36f, 0.56f, 0.705f - 0.085f, 0.705f + 0.085f, 0.9f, 0.92f, kDarkMetal);
  box(b, 0.42f, 0.54f, 0.44f, 0.56f, 0.06f, 0.065f, kDarkMetal);
}

// Four walls of thickness t (fraction) standing on the outline of a rectangle.
void rim(PictogramBuilder& b, float x0, float x1, float y0, float y1, float t, float z0, float z1,
         PictogramColour colour) {
  box(b, x0, x1, y0, y0 + t, z0, z1, colour);
  box(b, x0, x1, y1 - t, y1, z0, z1, colour);
  // The side walls are shortened by t at both ends so that they meet the front and back walls
  // without overlapping. This needs a rectangle deeper than 2 * t.
  box(b, x0, x0 + t, y0 + t, y1 - t, z0, z1, colour);
  box(b, x1 - t, x1, y0 + t, y1 - t, z0, z1, colour);
}

void toilet(PictogramBuilder& b) {
  box(b, 0.28f, 0.72f, 0.24f, 0.74f, 0, 0.38f, kOffWhite);
  box(b, 0.12f, 0.88f, 0.12f, 0.77f, 0.32f, 0.44f, kOffWhite);
  rim(b, 0.12f, 0.88f, 0.12f, 0.77f, 0.06f, 0.44f, 0.58f, kOffWhite);
  box(b, 0.14f, 0.86f, 0.77f, 1.0f, 0.35f, 0.96f, kOffWhite);
  box(b, 0.14f, 0.86f, 0.77f, 1.0f, 0.96f, 1.0f, kOffWhite);
  box(b, 0.69f, 0.79f, 0.77f - kPlate, 0.77f, 0.85f, 0.89f, kDarkMetal);
}

void washbasin(PictogramBuilder& b) {
  box(b, 0.37f, 0.63f, 0.4f, 0.8f, 0, 0.65f, kOffWhite);
  box(b, 0.05f, 0.95f, 0.06f, 0.92f, 0.65f, 0.72f, kOffWhite);
  rim(b, 0.05f, 0.95f, 0.06f, 0.92f, 0.06f, 0.72f, 0.85f, kOffWhite);
  box(b, 0.47f, 0.53f, 0.8f, 0.86f, 0.85f, 1.0f, kDarkMetal);
  box(b, 0.47f, 0.53f, 0.68f, 0.86f, 0.96f, 1.0f, kDarkMetal);
}

void kitchenSink(PictogramBuilder& b) {
  box(b, 0.02f, 0.98f, 0.05f, 0.98f, 0, 0.72f, kWoodBrown);
  // The worktop is four strips around an opening at x 0.12 to 0.78 and y 0.12 to 0.84; the thin
  // box after them is the bottom seen through it. Moving one edge means changing its neighbours
  // too.
  box(b, 0, 0.12f, 0, 1, 0.72f, 0.82f, kDarkMetal);
  box(b, 0.78f, 1.0f, 0, 1, 0.72f, 0.82f, kDarkMetal);
  box(b, 0.12f, 0.78f, 0, 0.12f, 0.72f, 0.82f, kDarkMetal);
  box(b, 0.12f, 0.78f, 0.84f, 1.0f, 0.72f, 0.82f, kDarkMetal);
  box(b, 0.12f, 0.78f, 0.12f, 0.84f, 0.72f, 0.73f, kDarkMetal);
  box(b, 0.42f, 0.48f, 0.88f, 0.94f, 0.82f, 1.0f, kDarkMetal);
  box(b, 0.42f, 0.48f, 0.65f, 0.94f, 0.95f, 1.0f, kDarkMetal);
  box(b, 0.48f, 0.5f, 0.05f - kPlate, 0.05f, 0.07f, 0.69f, kDarkMetal);
  for (const float x : {0.38f, 0.56f})
    box(b, x, x + 0.06f, 0.05f - kPlate, 0.05f, 0.54f, 0.58f, kDarkMetal);
}

void diningChair(PictogramBuilder& b) {
  b.addLegs(0.47f);
  box(b, 0, 1, 0, 1, 0.47f, 0.55f, kWoodBrown);
  // The posts have the same x, y and thickness as the rear legs from addLegs, so leg and post read
  // as one piece above and below the seat.
  for (const float x : {0.055f, 0.875f})
    box(b, x, x + 0.07f, 0.865f, 0.935f, 0.55f, 1.0f, kWoodBrown);
  box(b, 0.055f, 0.945f, 0.865f, 0.935f, 0.72f, 0.97f, kWoodBrown);
}

void bedsideTable(PictogramBuilder& b) {
  b.addLegs(0.14f);
  box(b, 0, 1, 0.04f, 1.0f, 0.14f, 1.0f, kWoodBrown);
  box(b, 0.03f, 0.97f, 0, 0.04f, 0.18f, 0.54f, kWoodBrown);
  box(b, 0.4f, 0.6f, -kPlate, 0, 0.34f, 0.38f, kDarkMetal);
  box(b, 0.03f, 0.97f, 0, 0.04f, 0.57f, 0.93f, kWoodBrown);
  box(b, 0.4f, 0.6f, -kPlate, 0, 0.73f, 0.77f, kDarkMetal);
}

void coffeeTable(PictogramBuilder& b) {
  b.addLegs(0.86f);
  box(b, 0, 1, 0, 1, 0.86f, 1.0f, kWoodBrown);
  box(b, 0.08f, 0.92f, 0.08f, 0.92f, 0.3f, 0.35f, kWoodBrown);
}

void television(PictogramBuilder& b) {
  box(b, 0.15f, 0.85f, 0.15f, 0.85f, 0, 0.06f, kDarkMetal);
  box(b, 0.46f, 0.54f, 0.44f, 0.56f, 0.06f, 0.23f, kDarkMetal);
  box(b, 0, 1, 0.4f, 0.58f, 0.2f, 1.0f, kDarkMetal);
  box(b, 0.03f, 0.97f, 0.4f - kPlate, 0.4f, 0.25f, 0.96f, glass(0.10f, 0.17f, 0.23f));
}

void radiator(PictogramBuilder& b) {
  box(b, 0.05f, 0.95f, 0.3f, 0.7f, 0.12f, 0.2f, kDarkMetal);
  box(b, 0.05f, 0.95f, 0.3f, 0.7f, 0.83f, 0.91f, kDarkMetal);
  for (int i = 0; i < 10; ++i) {
    // Ten fins 0.065 wide at a step of 0.09, the last ending at 0.925, inside the rails' 0.95.
    const float x = 0.05f + 0.09f * float(i);
    box(b, x, x + 0.065f, 0.1f, 0.9f, 0.08f, 0.96f, kOffWhite);
  }
  box(b, 0.02f, 0.08f, 0.3f, 0.7f, 0.9f, 1.0f, kDarkMetal);
}

void desk(PictogramBuilder& b) {
  b.addLegs(0.91f);
  box(b, 0, 1, 0, 1, 0.91f, 1.0f, kWoodBrown);
  box(b, 0.05f, 0.33f, 0.1f, 0.9f, 0.08f, 0.88f, kWoodBrown);
  for (int i = 0; i < 3; ++i) {
    const float z = 0.24f * float(i);
    box(b, 0.065f, 0.315f, 0.1f - kPlate, 0.1f, 0.13f + z, 0.34f + z, kWoodBrown);
    // Pedestal, drawer fronts and handles are layered one plate apart towards the viewer: 0.1,
    // 0.07 and 0.04.
    box(b, 0.13f, 0.25f, 0.1f - 2.0f * kPlate, 0.1f - kPlate, 0.22f + z, 0.245f + z, kDarkMetal,
        kOwnColour);
  }
}

void officeChair(PictogramBuilder& b) {
  const FurnitureObject& o = b.object;
  // The crossed foot bars run diagonally, which box cannot express, so their ends are converted to
  // world coordinates here and passed to addSlab directly.
  const auto at = [&](float x, float y) {
    return toWorld(o, o.pos + PlanPoint(x * o.size.x, y * o.size.y));
  };
  // In metres rather than a fraction, so the bars keep their thickness when the chair is resized.
  constexpr float kBarM = 0.05f;
  box(b, 0.43f, 0.57f, 0.43f, 0.57f, 0.08f, 0.47f, kDarkMetal, kOwnColour);
  // addSlab takes absolute heights, so the elevation is added here as addBox does for the other
  // parts. Skipping addBox also means that the bars do not take the material preset's colour.
  const float z0 = o.elevation + 0.06f * o.height;
  const float z1 = o.elevation + 0.1f * o.height;
  b.faces.addSlab(at(0.08f, 0.08f), at(0.92f, 0.92f), kBarM, z0, z1, kDarkMetal);
  b.faces.addSlab(at(0.08f, 0.92f), at(0.92f, 0.08f), kBarM, z0, z1, kDarkMetal);
  for (const float x : {0.1f, 0.8f})
    for (const float y : {0.1f, 0.8f}) box(b, x, x + 0.1f, y, y + 0.1f, 0, 0.09f, kDarkMetal, kOwnColour);
  box(b, 0.14f, 0.86f, 0.12f, 0.82f, 0.45f, 0.54f, kBlueGrey);
  box(b, 0.17f, 0.83f, 0.76f, 0.9f, 0.54f, 1.0f, kBlueGrey);
  for (const float x : {0.08f, 0.84f}) {
    box(b, x, x + 0.08f, 0.42f, 0.5f, 0.48f, 0.7f, kDarkMetal, kOwnColour);
    box(b, x, x + 0.08f, 0.46f - 0.26f, 0.46f + 0.26f, 0.69f, 0.74f, kBlueGrey);
  }
}

void tvStand(PictogramBuilder& b) {
  b.addLegs(0.15f);
  box(b, 0, 1, 0, 1, 0.15f, 0.23f, kWoodBrown);
  box(b, 0, 1, 0, 1, 0.91f, 1.0f, kWoodBrown);
  for (const float x : {0.0f, 0.32f, 0.65f, 0.97f})
    box(b, x, x + 0.03f, 0, 0.92f, 0.23f, 0.91f, kWoodBrown);
  box(b, 0, 1, 0.92f, 0.96f, 0.23f, 0.91f, kWoodBrown);
  // The doors cover the outer two bays. The middle one, between the uprights at 0.35 and 0.65,
  // stays open and shows the box drawn last.
  for (const float x : {0.025f, 0.675f}) {
    box(b, x, x + 0.3f, -kPlate, 0, 0.24f, 0.9f, kWoodBrown);
    box(b, x + 0.11f, x + 0.19f, -2.0f * kPlate, -kPlate, 0.7f, 0.74f, kDarkMetal, kOwnColour);
  }
  box(b, 0.37f, 0.6f, 0.1f, 0.8f, 0.25f, 0.4f, kDarkMetal, kOwnColour);
}

void kitchenIsland(PictogramBuilder& b) {
  box(b, 0.04f, 0.96f, 0.06f, 0.94f, 0, 0.91f, kWoodBrown);
  // The worktop keeps its own colour, so a material preset recolours the body and doors but not
  // the top.
  box(b, 0, 1, 0, 1, 0.91f, 1.0f, kOffWhite, kOwnColour);
  for (int i = 0; i < 3; ++i) {
    const float x = 0.05f + 0.3f * float(i);
    box(b, x, x + 0.29f, 0.06f - kPlate, 0.06f, 0.1f, 0.89f, kWoodBrown);
    box(b, x + 0.08f, x + 0.21f, 0.06f - 2.0f * kPlate, 0.06f - kPlate, 0.73f, 0.76f, kDarkMetal,
        kOwnColour);
  }
  box(b, 0.08f, 0.92f, 0.06f - kPlate, 0.06f, 0, 0.08f, kDarkMetal, kOwnColour);
}

void kitchenBaseCabinet(PictogramBuilder& b) {
  box(b, 0.03f, 0.97f, 0.08f, 1.0f, 0, 0.94f, kWoodBrown);
  box(b, 0, 1, 0, 1, 0.94f, 1.0f, kOffWhite, kOwnColour);
  box(b, 0.05f, 0.95f, 0.08f - kPlate, 0.08f, 0.1f, 0.75f, kWoodBrown);
  box(b, 0.05f, 0.95f, 0.08f - kPlate, 0.08f, 0.78f, 0.91f, kWoodBrown);
  box(b, 0.32f, 0.68f, 0.08f - 2.0f * kPlate, 0.08f - kPlate, 0.83f, 0.86f, kDarkMetal, kOwnColour);
  box(b, 0.73f, 0.85f, 0.08f - 2.0f * kPlate, 0.08f - kPlate, 0.6f, 0.63f, kDarkMetal, kOwnColour);
}

void wallKitchenCabinet(PictogramBuilder& b) {
  box(b, 0, 1, 0.06f, 1.0f, 0, 1, kWoodBrown);
  for (const float x : {0.025f, 0.515f}) box(b, x, x + 0.46f, 0, 0.06f, 0.03f, 0.97f, kWoodBrown);
  for (const float x : {0.43f, 0.54f})
    box(b, x, x + 0.025f, -kPlate, 0, 0.2f, 0.43f, kDarkMetal, kOwnColour);
}

void microwave(PictogramBuilder& b) {
  box(b, 0, 1, 0.06f, 1.0f, 0, 1, kDarkMetal);
  box(b, 0.04f, 0.76f, 0.06f - kPlate, 0.06f, 0.1f, 0.9f, kDarkMetal);
  box(b, 0.08f, 0.68f, 0.06f - 2.0f * kPlate, 0.06f - kPlate, 0.18f, 0.81f,
      glass(0.09f, 0.15f, 0.18f), kOwnColour);
  box(b, 0.7f, 0.735f, 0.06f - 2.0f * kPlate, 0.06f - kPlate, 0.25f, 0.76f, kDarkMetal, kOwnColour);
  box(b, 0.81f, 0.95f, 0.06f - kPlate, 0.06f, 0.7f, 0.86f, rgb(0.18f, 0.42f, 0.44f), kOwnColour);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      // The keys start at x 0.82, 0.865 and 0.91 and end at 0.945, so the pad stays under the
      // display at 0.81 to 0.95.
      const float x = 0.82f + 0.045f * float(c);
      const float z = 0.25f + 0.12f * float(r);
      box(b, x, x + 0.035f, 0.06f - kPlate, 0.06f, z, z + 0.05f, kOffWhite, kOwnColour);
    }
}

void extractorHood(PictogramBuilder& b) {
  box(b, 0, 1, 0, 1, 0, 0.09f, kDarkMetal);
  box(b, 0.08f, 0.92f, 0.08f, 0.92f, 0.09f, 0.2f, kDarkMetal);
  box(b, 0.2f, 0.8f, 0.2f, 0.8f, 0.2f, 0.33f, kDarkMetal);
  box(b, 0.34f, 0.66f, 0.38f, 0.88f, 0.33f, 1.0f, kDarkMetal);
  for (int i = 0; i < 7; ++i) {
    const float x = 0.1f + 0.12f * float(i);
    box(b, x, x + 0.055f, 0.1f, 0.9f, 0, 0.015f, kMidGrey, kOwnColour);
  }
}

void freezer(PictogramBuilder& b) {
  box(b, 0, 1, 0.06f, 1.0f, 0, 1, kDarkMetal);
  box(b, 0.025f, 0.975f, 0, 0.06f, 0.045f, 0.98f, kOffWhite);
  box(b, 0.1f, 0.14f, -kPlate, 0, 0.39f, 0.68f, kDarkMetal, kOwnColour);
  for (int i = 0; i < 4; ++i) {
    const float x = 0.15f + 0.18f * float(i);
    box(b, x, x + 0.1f, 0.06f - kPlate, 0.06f, 0.025f, 0.04f, kMidGrey, kOwnColour);
  }
}

void tumbleDryer(PictogramBuilder& b) {
  box(b, 0, 1, 0.06f, 1.0f, 0, 1, kDarkMetal);
  box(b, 0.03f, 0.97f, 0, 0.06f, 0.025f, 0.97f, kOffWhite);
  box(b, 0.07f, 0.27f, -kPlate, 0, 0.85f, 0.93f, kMidGrey, kOwnColour);
  box(b, 0.6f, 0.88f, -kPlate, 0, 0.85f, 0.93f, rgb(0.21f, 0.43f, 0.46f), kOwnColour);
  for (int i = 0; i < 12; ++i) {
    const float h = discHalfWidth(i, 12, 0.32f);
    box(b, 0.5f - h, 0.5f + h, -kPlate, 0, 0.16f + 0.052f * float(i),
        0.16f + 0.052f * float(i + 1), kDarkMetal, kOwnColour);
  }
  for (int i = 1; i <= 10; ++i) {
    // Rows 1 to 10 of the 12 door strips, narrowed to 0.79, form the window. It spans z 0.21 to
    // 0.73 and leaves a border of the darker door.
    const float h = 0.79f * discHalfWidth(i, 12, 0.32f);
    const float z = 0.21f + 0.052f * float(i - 1);
    box(b, 0.5f - h, 0.5f + h, -2.0f * kPlate, -kPlate, z, z + 0.052f, glass(0.19f, 0.30f, 0.33f),
        kOwnColour);
  }
}

void waterHeater(PictogramBuilder& b) {
  for (int i = 0; i < 14; ++i) {
    // Here the disc lies in plan: 14 upright slices side by side along x, each as deep as the
    // circle is at that place, make a standing cylinder. Their range of 0.04 to 0.96 equals twice
    // the radius of 0.46.
    const float h = discHalfWidth(i, 14, 0.46f);
    const float x = 0.04f + 0.92f * float(i) / 14.0f;
    box(b, x, x + 0.92f / 14.0f, 0.5f - h, 0.5f + h, 0.06f, 0.98f, kDarkMetal);
  }
  box(b, 0.2f, 0.8f, 0.2f, 0.8f, 0, 0.06f, kDarkMetal);
  box(b, 0.27f, 0.35f, 0.4f, 0.5f, 0.98f, 1.0f, rgb(0.18f, 0.39f, 0.70f), kOwnColour);
  box(b, 0.65f, 0.73f, 0.4f, 0.5f, 0.98f, 1.0f, rgb(0.77f, 0.28f, 0.20f), kOwnColour);
  box(b, 0.38f, 0.62f, 0.04f - kPlate, 0.04f, 0.35f, 0.44f, kMidGrey, kOwnColour);
}

void airConditioner(PictogramBuilder& b) {
  box(b, 0, 1, 0.08f, 1.0f, 0.08f, 1.0f, kDarkMetal);
  box(b, 0.025f, 0.975f, 0.08f - kPlate, 0.08f, 0.33f, 0.95f, kOffWhite);
  box(b, 0.05f, 0.95f, 0.02f, 0.08f, 0.12f, 0.31f, kMidGrey, kOwnColour);
  for (int i = 0; i < 5; ++i) {
    // The slats start 0.031 apart and the fifth ends at 0.274, inside the outlet's 0.12 to 0.31.
    const float z = 0.14f + 0.031f * float(i);
    box(b, 0.07f, 0.93f, 0, 0.02f, z, z + 0.01f, kDarkMetal, kOwnColour);
  }
  box(b, 0.83f, 0.9f, 0.08f - 2.0f * kPlate, 0.08f - kPlate, 0.44f, 0.49f,
      rgb(0.21f, 0.65f, 0.71f), kOwnColour);
}

void mirror(PictogramBuilder& b) {
  box(b, 0, 1, 0.25f, 1.0f, 0, 1, kDarkMetal);
  box(b, 0, 0.035f, 0, 0.25f, 0, 1, kDarkMetal);
  box(b, 0.965f, 1.0f, 0, 0.25f, 0, 1, kDarkMetal);
  box(b, 0.035f, 0.965f, 0, 0.25f, 0, 0.025f, kDarkMetal);
  box(b, 0.035f, 0.965f, 0, 0.25f, 0.975f, 1.0f, kDarkMetal);
  box(b, 0.035f, 0.965f, 0, 0.25f, 0.025f, 0.975f, glass(0.65f, 0.82f, 0.87f), kOwnColour);
}

void aquarium(PictogramBuilder& b) {
  const PictogramColour pane = glass(0.52f, 0.76f, 0.80f);
  box(b, 0, 1, 0, 1, 0, 0.06f, kDarkMetal, kOwnColour);
  // Only the water follows the material; panes and frame keep their colours. Its default is the
  // same colour as the water preset.
  box(b, 0.035f, 0.965f, 0.05f, 0.95f, 0.06f, 0.9f, glass(0.13f, 0.48f, 0.67f));
  box(b, 0, 1, 0, 0.025f, 0.06f, 1.0f, pane, kOwnColour);
  box(b, 0, 1, 0.975f, 1.0f, 0.06f, 1.0f, pane, kOwnColour);
  box(b, 0, 0.025f, 0.025f, 0.975f, 0.06f, 1.0f, pane, kOwnColour);
  box(b, 0.975f, 1.0f, 0.025f, 0.975f, 0.06f, 1.0f, pane, kOwnColour);
  box(b, 0, 1, 0, 0.04f, 0.96f, 1.0f, kDarkMetal, kOwnColour);
  box(b, 0, 1, 0.96f, 1.0f, 0.96f, 1.0f, kDarkMetal, kOwnColour);
}

void bookcase(PictogramBuilder& b) {
  box(b, 0, 0.055f, 0, 1, 0, 1, kWoodBrown);
  box(b, 0.945f, 1.0f, 0, 1, 0, 1, kWoodBrown);
  box(b, 0, 1, 0.96f, 1.0f, 0, 1, kWoodBrown);
  for (int s = 0; s < 4; ++s) {
    const float shelf = 0.245f * float(s);
    box(b, 0.055f, 0.945f, 0, 0.96f, shelf, shelf + 0.025f, kWoodBrown);
    for (int p = 0; p < 6; ++p) {
      const float x = 0.075f + 0.145f * float(p);
      // Books are 0.15, 0.1775 or 0.205 tall. Shelves lie 0.245 apart and are 0.025 thick, so the
      // 0.22 between them holds the tallest. If the spacing shrinks, these heights must too.
      const float top = shelf + 0.025f + 0.15f + 0.0275f * float((s + p) % 3);
      // Height and colour come from remainders of the shelf and book numbers, not from random
      // values, so the picture is the same whenever it is drawn.
      box(b, x, x + 0.12f, 0.48f - 0.35f, 0.48f + 0.35f, shelf + 0.025f, top,
          rgb(0.25f + 0.12f * float((s + p) % 4), 0.25f + 0.13f * float((2 * s + p) % 3),
              0.30f + 0.14f * float(p % 3)),
          kOwnColour);
    }
  }
}

void filingCabinet(PictogramBuilder& b) {
  box(b, 0, 1, 0.055f, 1.0f, 0, 1, kDarkMetal);
  for (int i = 0; i < 4; ++i) {
    const float z = 0.24f * float(i);
    box(b, 0.04f, 0.96f, 0.055f - kPlate, 0.055f, 0.03f + z, 0.25f + z, kDarkMetal);
    box(b, 0.3f, 0.7f, 0.055f - 2.0f * kPlate, 0.055f - kPlate, 0.18f + z, 0.205f + z, kMidGrey,
        kOwnColour);
    box(b, 0.38f, 0.62f, 0.055f - 2.0f * kPlate, 0.055f - kPlate, 0.09f + z, 0.14f + z, kOffWhite,
        kOwnColour);
  }
}

void storageRack(PictogramBuilder& b) {
  for (const float x : {0.0f, 0.96f})
    for (const float y : {0.0f, 0.94f}) box(b, x, x + 0.04f, y, y + 0.06f, 0, 1, kDarkMetal);
  for (int i = 0; i < 5; ++i) {
    const float z = 0.03f + 0.23f * float(i);
    box(b, 0.035f, 0.965f, 0.035f, 0.965f, z, z + 0.025f, kDarkMetal);
  }
}

void stove(PictogramBuilder& b) {
  b.addLegs(0.13f);
  box(b, 0.05f, 0.95f, 0.08f, 0.92f, 0.13f, 0.77f, kDarkMetal);
  box(b, 0.12f, 0.88f, 0.08f - kPlate, 0.08f, 0.25f, 0.68f, kDarkMetal);
  for (int i = 0; i < 3; ++i) {
    const float x = 0.3f + 0.14f * float(i);
    // The flames take the half plate between the stove door and the pane in front of it, so the
    // three layers do not share a plane.
    box(b, x, x + 0.09f, 0.08f - 1.5f * kPlate, 0.08f - kPlate, 0.32f, 0.42f + 0.06f * float(i),
        rgb(0.95f, 0.40f, 0.10f), kOwnColour);
  }
  box(b, 0.18f, 0.82f, 0.08f - 2.0f * kPlate, 0.08f - 1.5f * kPlate, 0.3f, 0.62f,
      glass(0.10f, 0.15f, 0.16f), kOwnColour);
  box(b, 0.4f, 0.6f, 0.5f - 0.14f, 0.5f + 0.14f, 0.77f, 1.0f, kDarkMetal);
  box(b, 0.84f, 0.875f, 0.08f - 2.0f * kPlate, 0.08f - kPlate, 0.42f, 0.61f, kDarkMetal, kOwnColour);
}

void displayCabinet(PictogramBuilder& b) {
  box(b, 0, 1, 0, 1, 0, 0.05f, kWoodBrown, kOwnColour);
  box(b, 0, 1, 0, 1, 0.95f, 1.0f, kWoodBrown, kOwnColour);
  for (const float x : {0.0f, 0.96f})
    for (const float y : {0.0f, 0.96f})
      box(b, x, x + 0.04f, y, y + 0.04f, 0.05f, 0.95f, kWoodBrown, kOwnColour);
  // The pane and the shelves follow the material while the wooden frame does not, so a preset
  // changes the glazing only.
  box(b, 0.04f, 0.96f, 0.01f, 0.03f, 0.05f, 0.95f, kGlassPreset);
  for (int i = 0; i < 4; ++i) {
    const float z = 0.22f + 0.22f * float(i);
    box(b, 0.04f, 0.96f, 0.04f, 0.96f, z, z + 0.01f, kGlassPreset);
  }
  box(b, 0.85f, 0.875f, -kPlate, 0, 0.45f, 0.55f, kDarkMetal, kOwnColour);
}

void shoeCabinet(PictogramBuilder& b) {
  box(b, 0, 1, 0.06f, 1.0f, 0, 1, kWoodBrown);
  for (int i = 0; i < 3; ++i) {
    const float z = 0.32f * float(i);
    box(b, 0.03f, 0.97f, 0, 0.06f, 0.03f + z, 0.32f + z, kWoodBrown);
    box(b, 0.35f, 0.65f, -kPlate, 0, 0.25f + z, 0.275f + z, kDarkMetal, kOwnColour);
  }
}

using KindDrawing = void (*)(PictogramBuilder&);
// Indexed by kind, so the order must match kFurnitureKinds. Too many entries do not compile, but
// with too few the remaining ones are null pointers, which drawFurniturePictogram would call.
constexpr std::array<KindDrawing, kFurnitureKindCount> kKindDrawings = {
    wholeBox,      wholeBox,      sofa,           table,          bed,
    cabinet,       shelving,      fridge,         washingMachine, dishwasher,
    oven,          armchair,      dresser,        bathtub,        shower,
    toilet,        washbasin,     kitchenSink,    diningChair,    bedsideTable,
    coffeeTable,   television,    radiator,       desk,           officeChair,
    tvStand,       kitchenIsland, kitchenBaseCabinet, wallKitchenCabinet, microwave,
    extractorHood, freezer,       tumbleDryer,    waterHeater,    airConditioner,
    mirror,        aquarium,      bookcase,       filingCabinet,  storageRack,
    stove,         displayCabinet, shoeCabinet,
};

}  // namespace

// Screen y grows downwards, so height is subtracted. One metre along x moves a point by (0.8,
// 0.35), one metre along y by (0.8, -0.35), and one metre up by (0, -1). A larger x or a smaller y
// is thus nearer to the viewer.
glm::vec2 projectPictogramPoint(PlanPoint p, float z) {
  return {0.8f * (p.x + p.y), 0.35f * (p.x - p.y) - z};
}

void PictogramFaces::addSlab(PlanPoint p0, PlanPoint p1, float thickness, float z0, float z1,
                             PictogramColour colour) {
  const float length = glm::length(p1 - p0);
  // Without a length there is no direction to divide out. The negated test also rejects NaN.
  if (!(length > 0.0f)) return;
  const glm::vec2 u = (p1 - p0) / length;
  const glm::vec2 n(-u.y, u.x);
  const glm::vec2 half = n * (thickness / 2.0f);
  // Plan corners run from p0 on the -n side to p1, across to the +n side and back. Corners 0 to 3
  // lie at z0, and 4 to 7 are the same points at z1, which the face indices below depend on. For a
  // slab running along +x, the -n side is the front.
  const std::array<PlanPoint, 4> plan = {p0 - half, p1 - half, p1 + half, p0 + half};
  std::array<glm::vec2, 8> corner{};
  for (std::size_t i = 0; i < 8; ++i) {
    corner[i] = projectPictogramPoint(plan[i % 4], i < 4 ? z0 : z1);
    min = glm::min(min, corner[i]);
    max = glm::max(max, corner[i]);
  }
  // The sort key is the slab centre's x minus y, larger being nearer. The small height term puts
  // the higher of two slabs with the same centre later: at heights 0.4 to 0.6 it adds 0.02. All
  // three faces share the key.
  const float depth = (p0.x + p1.x - p0.y - p1.y) / 2.0f + 0.02f * (z0 + z1);
  const auto face = [&](std::size_t a, std::size_t b, std::size_t c, std::size_t d, float s) {
    faces.push_back({{corner[a], corner[b], corner[c], corner[d]}, depth, shaded(colour, s)});
  };
  // Only the side, the p1 end and the top are stored. The order of p0 and p1 matters, as swapping
  // them would select the opposite side and end.
  face(0, 1, 5, 4, kFrontShade);
  face(1, 2, 6, 5, kEndShade);
  face(4, 5, 6, 7, kTopShade);
}

void PictogramBuilder::addBox(float x0, float y0, float w, float d, float z0, float z1,
                              PictogramColour colour, bool followsMaterial) {
  // A preset outside the table, such as the negative value of a custom material, leaves the part's
  // own colour in place.
  if (followsMaterial && preset >= 0 && preset < kFurnitureMaterialCount)
    colour = presetColours[std::size_t(preset)];
  const float width = object.size.x;
  const float depth = object.size.y;
  // The slab runs along the width through the middle of the box's depth, and its thickness
  // restores that depth. With an object 1 m deep, a box from y 0.8 to 1.0 gets its centre line at
  // 0.9 m and a thickness of 0.2 m.
  const float y = (y0 + d / 2.0f) * depth;
  const PlanPoint p0 = toWorld(object, object.pos + PlanPoint(x0 * width, y));
  const PlanPoint p1 = toWorld(object, object.pos + PlanPoint((x0 + w) * width, y));
  faces.addSlab(p0, p1, d * depth, object.elevation + z0 * object.height,
                object.elevation + z1 * object.height, colour);
}

// Four square legs from the object's underside up to `top`, each 0.07 of the width and depth. They
// follow the material like the other wooden parts.
void PictogramBuilder::addLegs(float top) {
  for (const float x0 : {0.055f, 0.875f})
    for (const float y0 : {0.065f, 0.865f}) addBox(x0, y0, 0.07f, 0.07f, 0.0f, top, kWoodBrown);
}

void drawFurniturePictogram(const FurnitureObject& object, PictogramFaces& faces) {
  const int32_t kind = inferKind(object);
  PictogramBuilder builder{object, materialPreset(object), kPictogramPresetColours, faces};
  const KindDrawing draw =
      kind >= 0 && kind < kFurnitureKindCount ? kKindDrawings[std::size_t(kind)] : wholeBox;
  draw(builder);
}

PictogramFit fitPictogram(const PictogramFaces& faces, glm::vec2 origin, glm::vec2 size) {
  const glm::vec2 extent = faces.max - faces.min;
  // The smaller ratio keeps the proportions and the whole picture inside. An extent of 2 by 1 in
  // 272 by 69 gives min(136, 69) = 69, thus 138 by 69 px with an x offset of (272 - 138) / 2 = 67.
  const float scale = std::min(size.x / std::max(extent.x, kMinExtent),
                               size.y / std::max(extent.y, kMinExtent));
  return {scale, origin + (size - extent * scale) / 2.0f};
}

PictogramFaces tilePictogramFaces(int32_t kind) {
  const FurnitureObject object = makeCatalogObject(kind, PlanPoint(0.0f, 0.0f), translate);
  PictogramFaces faces;
  drawFurniturePictogram(object, faces);
  // Stable, because the faces of one slab have equal depth and must keep the order in which
  // addSlab stored them.
  std::stable_sort(faces.faces.begin(), faces.faces.end(),
                   [](const PictogramFace& a, const PictogramFace& b) { return a.depth < b.depth; });
  return faces;
}

namespace {

float cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Straight-alpha texels: a transparent texel beside a drawn one takes that one's colour.
void spreadEdgeColours(PictogramImage& image) {
  // Neighbours are read from this copy, so a colour filled in below does not spread further and
  // the border stays one texel wide. Without it, filtering at the outline would mix in the black
  // of empty texels and give a dark fringe.
  const std::vector<std::uint32_t> drawn = image.texels;
  constexpr std::uint32_t kAlpha = 0xFF000000u;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t& texel = image.texels[std::size_t(y * image.width + x)];
      if (texel & kAlpha) continue;
      for (int dy = -1; dy <= 1 && !(texel & ~kAlpha); ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
          const std::uint32_t near = drawn[std::size_t(ny * image.width + nx)];
          if (near & kAlpha) {
            // The colour is taken without its alpha, so the texel stays invisible and just lends
            // its colour to filtering.
            texel = near & ~kAlpha;
            break;
          }
        }
    }
}

// Every kind's picture at its largest tile size, packed in rows into one texture.
void buildTileTexture(FurnitureEditingState& editing, Renderer& renderer) {
  // Everything here is indexed by kind, the cells stored in the editing state included.
  std::array<PictogramFaces, kFurnitureKindCount> faces;
  std::array<PictogramImage, kFurnitureKindCount> images;
  std::array<PictogramFit, kFurnitureKindCount> fits;
  for (int32_t kind = 0; kind < kFurnitureKindCount; ++kind) {
    const std::size_t k = std::size_t(kind);
    faces[k] = tilePictogramFaces(kind);
    // A one-column tile stays below 300 px, and its preview is 28 px narrower, which is where the
    // limit of 272 comes from. Every picture therefore also fits an empty texture row.
    const PictogramFit largest = fitPictogram(faces[k], {0.0f, 0.0f}, kLargestTilePreview);
    const glm::vec2 extent =
        glm::max(faces[k].max - faces[k].min, glm::vec2(kMinExtent)) * largest.scale;
    // The 0.01 absorbs rounding: an extent computed as 69.00001 must give 69 texels, not 70.
    images[k].width = std::max(1, int(std::ceil(extent.x - 0.01f)));
    images[k].height = std::max(1, int(std::ceil(extent.y - 0.01f)));
    // Fitted again to the rounded size, so the picture is centred in its whole-texel image.
    fits[k] = fitPictogram(faces[k], {0.0f, 0.0f},
                           glm::vec2(float(images[k].width), float(images[k].height)));
  }
  // Each index writes its own image and only reads faces and fits, so the workers need no lock.
  // Creating the texture stays outside, on the calling thread.
  sharedWorkerPool().parallelFor(images.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k)
      images[k] = rasterizePictogram(faces[k], fits[k], images[k].width, images[k].height);
  });

  int x = kTileSpacing;
  int y = kTileSpacing;
  int rowHeight = 0;
  for (std::size_t k = 0; k < images.size(); ++k) {
    // A picture that would pass the right edge starts a new row below the tallest of the current
    // one. At x = 824 a width of 200 gives 1026 with the gap, more than 1024, so it wraps.
    if (x + images[k].width + kTileSpacing > kTileTextureWidth) {
      x = kTileSpacing;
      y += rowHeight + kTileSpacing;
      rowHeight = 0;
    }
    // Stored as x, y, width and height in texels; drawFurnitureTilePreview reads them in this
    // order.
    editing.furnitureTileCells[k] = {x, y, images[k].width, images[k].height};
    x += images[k].width + kTileSpacing;
    rowHeight = std::max(rowHeight, images[k].height);
  }
  const int height = y + rowHeight + kTileSpacing;
  std::vector<std::uint32_t> texels(std::size_t(kTileTextureWidth) * std::size_t(height), 0u);
  for (std::size_t k = 0; k < images.size(); ++k) {
    const std::array<int32_t, 4>& cell = editing.furnitureTileCells[k];
    for (int row = 0; row < cell[3]; ++row)
      std::copy_n(images[k].texels.begin() + std::ptrdiff_t(row * cell[2]), cell[2],
                  texels.begin() + std::ptrdiff_t((cell[1] + row) * kTileTextureWidth + cell[0]));
  }
  GlTexture texture = createGlTexture2d(kTileTextureWidth, height, GlFormat::rgba8);
  uploadGlTexture(texture, texels.data());
  renderer.check("Create furniture pictograms");
  // Stored last: drawFurnitureTilePreview takes a texture present here as the sign that the cells
  // are filled in too.
  editing.furnitureTileTexture = std::move(texture);
}

}  // namespace

PictogramImage rasterizePictogram(const PictogramFaces& faces, const PictogramFit& fit, int width,
                                  int height) {
  PictogramImage image;
  // Negative sizes become zero; the buffers are then empty and the loops below do not run.
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  const int sw = image.width * kSamplesPerSide;
  const int sh = image.height * kSamplesPerSide;
  // Premultiplied colours, so that faces compose with the usual "over".
  std::vector<glm::vec4> samples(std::size_t(sw) * std::size_t(sh), glm::vec4(0.0f));
  // Faces are painted in the order given, later ones over earlier ones, so the caller must have
  // sorted them from far to near as tilePictogramFaces does.
  for (const PictogramFace& face : faces.faces) {
    std::array<glm::vec2, 4> q{};
    glm::vec2 low(1e30f);
    glm::vec2 high(-1e30f);
    for (std::size_t i = 0; i < 4; ++i) {
      // Picture units become texels through the fit, which counts from the picture's lower bounds,
      // and then samples at four per texel.
      q[i] = (fit.offset + (face.points[i] - faces.min) * fit.scale) * float(kSamplesPerSide);
      low = glm::min(low, q[i]);
      high = glm::max(high, q[i]);
    }
    // Twice the signed area, from two triangles. Its sign tells which way the corners run; a face
    // seen edge-on has almost no area and is skipped.
    const float area = cross(q[1] - q[0], q[2] - q[0]) + cross(q[2] - q[0], q[3] - q[0]);
    if (std::abs(area) < 1e-9f) continue;
    const float side = area > 0.0f ? 1.0f : -1.0f;
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(face.colour);
    const glm::vec4 colour(c.x * c.w, c.y * c.w, c.z * c.w, c.w);
    // Only samples within the face's bounding box and the image are tested, which also keeps the
    // index below in range.
    const int x0 = std::max(0, int(std::floor(low.x)));
    const int y0 = std::max(0, int(std::floor(low.y)));
    const int x1 = std::min(sw - 1, int(std::ceil(high.x)));
    const int y1 = std::min(sh - 1, int(std::ceil(high.y)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const glm::vec2 p(float(x) + 0.5f, float(y) + 0.5f);
        bool inside = true;
        // The quadrilateral is convex, so a point lies inside when it is on the inner side of all
        // four edges; `side` makes this work for either winding. Points exactly on an edge count
        // as inside, so neighbouring faces leave no gap.
        for (std::size_t e = 0; e < 4 && inside; ++e)
          inside = side * cross(q[(e + 1) % 4] - q[e], p - q[e]) >= 0.0f;
        if (!inside) continue;
        glm::vec4& sample = samples[std::size_t(y) * std::size_t(sw) + std::size_t(x)];
        // An opaque face replaces the sample. One with alpha 0.55 leaves 0.45 of what lies behind,
        // which is how glass shows the parts painted before it.
        sample = colour + sample * (1.0f - colour.a);
      }
  }
  image.texels.assign(std::size_t(image.width) * std::size_t(image.height), 0u);
  constexpr float kPerTexel = 1.0f / float(kSamplesPerSide * kSamplesPerSide);
  for (int ty = 0; ty < image.height; ++ty)
    for (int tx = 0; tx < image.width; ++tx) {
      glm::vec4 sum(0.0f);
      for (int sy = 0; sy < kSamplesPerSide; ++sy)
        for (int sx = 0; sx < kSamplesPerSide; ++sx)
          sum += samples[std::size_t(ty * kSamplesPerSide + sy) * std::size_t(sw) +
                         std::size_t(tx * kSamplesPerSide + sx)];
      sum *= kPerTexel;
      // Skipping empty texels avoids a division by zero. The division turns the premultiplied
      // average back into straight alpha: with 8 of 16 samples covered by an opaque face the alpha
      // is 0.5 and the colour comes back at full strength.
      if (sum.a <= 0.0f) continue;
      image.texels[std::size_t(ty * image.width + tx)] = ImGui::ColorConvertFloat4ToU32(
          ImVec4(sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a));
    }
  // Runs last because it needs the final alpha of every texel.
  spreadEdgeColours(image);
  return image;
}

void drawFurnitureTilePreview(FurnitureEditingState& editing, Renderer& renderer, int32_t kind,
                              ImVec2 origin, ImVec2 size) {
  // Without a graphics context no texture can be made, so the tile then shows just its button and
  // name.
  if (kind < 0 || kind >= kFurnitureKindCount || !renderer.context) return;
  // Built for all kinds together at the first preview, so that frame does the whole work and later
  // ones only draw.
  if (!editing.furnitureTileTexture) buildTileTexture(editing, renderer);
  const std::array<int32_t, 4>& cell = editing.furnitureTileCells[std::size_t(kind)];
  const float w = float(cell[2]);
  const float h = float(cell[3]);
  // Equals 1 when the limiting side of the preview matches the cell, as on the widest tiles;
  // narrower tiles scale the picture down.
  const float scale = std::min(size.x / w, size.y / h);
  const ImVec2 drawn(w * scale, h * scale);
  // Whole pixels, so that a picture drawn at its own size keeps every texel sharp.
  const ImVec2 min(std::round(origin.x + (size.x - drawn.x) / 2.0f),
                   std::round(origin.y + (size.y - drawn.y) / 2.0f));
  const float tw = float(editing.furnitureTileTexture.width);
  const float th = float(editing.furnitureTileTexture.height);
  // Texture coordinates are the cell's edges divided by the texture size, so exactly this kind's
  // picture is sampled.
  ImGui::GetWindowDrawList()->AddImage(
      imguiTextureId(editing.furnitureTileTexture), min,
      ImVec2(min.x + drawn.x, min.y + drawn.y), ImVec2(float(cell[0]) / tw, float(cell[1]) / th),
      ImVec2(float(cell[0] + cell[2]) / tw, float(cell[1] + cell[3]) / th));
}

}  // namespace pelk
