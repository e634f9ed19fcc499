#pragma once
// Small shaded-box pictograms of the furniture kinds in a fixed dimetric view, for the tiles of
// the furniture library. The faces are built per kind, then drawn on the CPU into one texture
// that holds every kind's picture; it is uploaded once, since a tile always shows its kind's
// catalogue object and that never changes.
#include <imgui.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "model/elements.hpp"
#include "model/furniture_catalogue.hpp"

namespace pelk {

struct FurnitureEditingState;
struct Renderer;

// A colour of a pictogram part; translucent parts are drawn with alpha 0.55.
struct PictogramColour {
  glm::vec3 rgb{0.0f, 0.0f, 0.0f};
  bool translucent = false;
};

// The colour of each furniture material preset.
extern const std::array<PictogramColour, kFurnitureMaterialCount> kPictogramPresetColours;

// One visible face of a box, in projection units, packed as the draw lists take colours.
struct PictogramFace {
  std::array<glm::vec2, 4> points{};
  float depth = 0.0f;  // drawn from the lowest up
  ImU32 colour = 0;
};

// The faces in the order they were added, and the box around every projected corner so far.
struct PictogramFaces {
  std::vector<PictogramFace> faces;
  glm::vec2 min{1e6f, 1e6f};
  glm::vec2 max{-1e6f, -1e6f};

  // A box on its centre line from p0 to p1 (plan, m), `thickness` across, between heights z0
  // and z1 (m): its front side, its end at p1 and its top.
  void addSlab(PlanPoint p0, PlanPoint p1, float thickness, float z0, float z1,
               PictogramColour colour);
};

// What one kind's drawing works with: the object, its material preset (-1 none) and the faces.
struct PictogramBuilder {
  const FurnitureObject& object;
  int32_t preset = -1;
  const std::array<PictogramColour, kFurnitureMaterialCount>& presetColours;
  PictogramFaces& faces;

  // A box in fractions of the object's width, depth (0 at its front) and height; a part that
  // follows the material takes the preset's colour when the object has a preset.
  void addBox(float x0, float y0, float w, float d, float z0, float z1, PictogramColour colour,
              bool followsMaterial = true);
  // Four legs from the floor to the fraction `top` of the height.
  void addLegs(float top);
};

// Plan point (m) and height (m) in projection units: X to the right, Y downward.
glm::vec2 projectPictogramPoint(PlanPoint p, float z);

// Adds the faces of the object's pictogram: the boxes of its kind (recognised from the name for
// the automatic kind) in its material's colours.
void drawFurniturePictogram(const FurnitureObject& object, PictogramFaces& faces);

// How faces are scaled uniformly and centred in a rectangle: a projected point P lands at
// offset + (P - faces.min) * scale. An extent below 0.01 counts as 0.01.
struct PictogramFit {
  float scale = 1.0f;
  glm::vec2 offset{0.0f, 0.0f};
};
PictogramFit fitPictogram(const PictogramFaces& faces, glm::vec2 origin, glm::vec2 size);

// The faces of a kind's catalogue object (its default size and material, not turned), sorted
// for drawing: by depth, equal depths in the order they were added.
PictogramFaces tilePictogramFaces(int32_t kind);

// Faces drawn in their order into an image of width x height texels, through `fit`; antialiased
// by 4 x 4 samples per texel. Texels are packed as the draw lists take colours, with straight
// alpha; a transparent texel next to a drawn one takes its colour, so filtering adds no dark rim.
struct PictogramImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> texels;
};
PictogramImage rasterizePictogram(const PictogramFaces& faces, const PictogramFit& fit, int width,
                                  int height);

// Draws the pictogram of a kind fitted and centred into the screen rectangle of the current
// window. The pictures of all kinds are drawn and uploaded on first use; without a graphics
// context nothing is drawn.
void drawFurnitureTilePreview(FurnitureEditingState& editing, Renderer& renderer, int32_t kind,
                              ImVec2 origin, ImVec2 size);

}  // namespace pelk
