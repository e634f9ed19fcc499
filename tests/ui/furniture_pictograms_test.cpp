// The furniture pictograms: the faces of the boxes, the fit into a tile and the CPU drawing.
#include "ui/furniture_pictograms.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <set>

#include "model/furniture_catalogue.hpp"

namespace pelk {
namespace {

constexpr std::uint32_t kAlphaMask = 0xFF000000u;

ImU32 packed(glm::vec3 rgb, float s, float alpha = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(rgb.r * s, rgb.g * s, rgb.b * s, alpha));
}

// Texels at least as covered as one translucent face (the shower is glass throughout).
int coveredTexels(const PictogramImage& image) {
  int n = 0;
  for (const std::uint32_t texel : image.texels) n += (texel >> 24) >= 140;
  return n;
}

TEST(FurniturePictograms, EveryKindHasAPictogramThatFillsItsTile) {
  for (int32_t kind = 0; kind < kFurnitureKindCount; ++kind) {
    SCOPED_TRACE(kFurnitureKinds[std::size_t(kind)].name);
    const PictogramFaces faces = tilePictogramFaces(kind);
    ASSERT_GE(faces.faces.size(), 3u);
    for (std::size_t i = 1; i < faces.faces.size(); ++i)
      EXPECT_LE(faces.faces[i - 1].depth, faces.faces[i].depth);  // drawn back to front
    const glm::vec2 extent = faces.max - faces.min;
    EXPECT_TRUE(std::isfinite(extent.x) && std::isfinite(extent.y));
    EXPECT_GT(extent.x, 0.05f);
    EXPECT_GT(extent.y, 0.05f);
    // Drawn into a tile's preview, it reaches two opposite sides and covers a good part of it.
    const PictogramFit fit = fitPictogram(faces, {0.0f, 0.0f}, {122.0f, 69.0f});
    const PictogramImage image = rasterizePictogram(faces, fit, 122, 69);
    const glm::vec2 drawn = extent * fit.scale;
    EXPECT_TRUE(std::abs(drawn.x - 122.0f) < 0.01f || std::abs(drawn.y - 69.0f) < 0.01f);
    EXPECT_GT(coveredTexels(image), 900);
  }
}

TEST(FurniturePictograms, ASlabShowsItsFrontItsEndAndItsTopShaded) {
  PictogramFaces faces;
  const PictogramColour wood{{0.5f, 0.4f, 0.2f}, false};
  faces.addSlab({0.0f, 0.0f}, {2.0f, 0.0f}, 0.5f, 0.0f, 1.0f, wood);
  ASSERT_EQ(faces.faces.size(), 3u);
  // Corners (x, y) = (0..2, -0.25..0.25) at heights 0 and 1.
  EXPECT_EQ(faces.min, glm::vec2(0.8f * -0.25f, 0.35f * (0.0f - 0.25f) - 1.0f));
  EXPECT_EQ(faces.max, glm::vec2(0.8f * 2.25f, 0.35f * 2.25f));
  const float shades[] = {0.72f, 0.87f, 1.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(faces.faces[i].colour, packed(wood.rgb, shades[i]));
    EXPECT_FLOAT_EQ(faces.faces[i].depth, 1.0f + 0.02f);
  }
  // The front face runs along the side at y = -0.25, from height 0 up to 1.
  EXPECT_EQ(faces.faces[0].points[0], projectPictogramPoint({0.0f, -0.25f}, 0.0f));
  EXPECT_EQ(faces.faces[0].points[2], projectPictogramPoint({2.0f, -0.25f}, 1.0f));

  faces.addSlab({1.0f, 1.0f}, {1.0f, 1.0f}, 0.5f, 0.0f, 1.0f, wood);  // no length
  EXPECT_EQ(faces.faces.size(), 3u);
  faces.addSlab({0.0f, 0.0f}, {1.0f, 0.0f}, 0.1f, 0.0f, 0.1f, {{1.0f, 1.0f, 1.0f}, true});
  EXPECT_EQ(faces.faces.back().colour >> 24, 140u);  // alpha 0.55
}

TEST(FurniturePictograms, TheFitKeepsTheAspectAndCentres) {
  PictogramFaces faces;
  faces.min = {1.0f, 2.0f};
  faces.max = {3.0f, 3.0f};  // 2 x 1
  struct Case {
    glm::vec2 size;
    float scale;
    glm::vec2 offset;
  };
  const Case cases[] = {
      {{100.0f, 100.0f}, 50.0f, {0.0f, 25.0f}},
      {{100.0f, 20.0f}, 20.0f, {30.0f, 0.0f}},
      {{40.0f, 20.0f}, 20.0f, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    const PictogramFit fit = fitPictogram(faces, {10.0f, 20.0f}, c.size);
    EXPECT_FLOAT_EQ(fit.scale, c.scale);
    EXPECT_EQ(fit.offset, glm::vec2(10.0f, 20.0f) + c.offset);
  }
  faces.max = {1.0f, 2.0f};  // a point: its extent counts as 0.01 each way
  const PictogramFit point = fitPictogram(faces, {0.0f, 0.0f}, {50.0f, 20.0f});
  EXPECT_FLOAT_EQ(point.scale, 2000.0f);
  EXPECT_EQ(point.offset, glm::vec2(25.0f, 10.0f));
}

TEST(FurniturePictograms, BoxesTakeTheirPresetColourOrMidGrey) {
  struct Case {
    const char* name;
    int32_t kind;
    float epsilon;
    glm::vec3 colour;
  };
  const glm::vec3 wood = kPictogramPresetColours[0].rgb;
  const glm::vec3 midGrey{0.45f, 0.51f, 0.55f};
  const Case cases[] = {{"a box of the default wood", 1, 2.0f, wood},
                        {"an automatic obstacle of wood", 0, 2.0f, wood},
                        {"a box of no preset", 1, 2.5f, midGrey}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FurnitureObject object = makeCatalogObject(c.kind, {0.0f, 0.0f}, [](const char* s) { return s; });
    object.name = "Thing";
    object.epsilon = c.epsilon;
    PictogramFaces faces;
    drawFurniturePictogram(object, faces);
    ASSERT_EQ(faces.faces.size(), 3u);
    EXPECT_EQ(faces.faces[2].colour, packed(c.colour, 1.0f));
  }
}

TEST(FurniturePictograms, OwnColourPartsIgnoreTheMaterial) {
  FurnitureObject desk = makeCatalogObject(23, {0.0f, 0.0f}, [](const char* s) { return s; });
  setMaterialPreset(desk, 1);  // metal
  PictogramFaces faces;
  drawFurniturePictogram(desk, faces);
  const std::set<ImU32> tops = [&] {
    std::set<ImU32> colours;
    for (std::size_t i = 2; i < faces.faces.size(); i += 3) colours.insert(faces.faces[i].colour);
    return colours;
  }();
  // Legs, top, pedestal and drawers follow the metal; the handles keep their dark metal.
  EXPECT_EQ(tops, (std::set<ImU32>{packed(kPictogramPresetColours[1].rgb, 1.0f),
                                   packed({0.34f, 0.38f, 0.40f}, 1.0f)}));
}

TEST(FurniturePictograms, TranslucentFacesShowWhatLiesBehindThem) {
  PictogramFaces faces;
  const PictogramColour wall{{0.2f, 0.2f, 0.8f}, false};
  const PictogramColour pane{{0.9f, 0.9f, 0.1f}, true};
  faces.faces.push_back({{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, 0.0f, packed(wall.rgb, 1.0f)});
  faces.faces.push_back({{{{2, 0}, {6, 0}, {6, 4}, {2, 4}}}, 1.0f, packed(pane.rgb, 1.0f, 0.55f)});
  faces.min = {0.0f, 0.0f};
  faces.max = {6.0f, 4.0f};
  const PictogramImage image = rasterizePictogram(faces, {1.0f, {0.0f, 0.0f}}, 6, 4);
  const auto texel = [&](int x, int y) {
    return ImGui::ColorConvertU32ToFloat4(image.texels[std::size_t(y * 6 + x)]);
  };
  const ImVec4 behind = texel(1, 1);  // the opaque face alone
  EXPECT_NEAR(behind.z, 0.8f, 0.01f);
  EXPECT_EQ(behind.w, 1.0f);
  const ImVec4 both = texel(3, 1);  // the pane over the face: 0.55 pane, 0.45 face
  EXPECT_NEAR(both.x, 0.55f * 0.9f + 0.45f * 0.2f, 0.01f);
  EXPECT_NEAR(both.z, 0.55f * 0.1f + 0.45f * 0.8f, 0.01f);
  EXPECT_EQ(both.w, 1.0f);
  const ImVec4 alone = texel(5, 1);  // the pane alone keeps its colour and its alpha
  EXPECT_NEAR(alone.x, 0.9f, 0.01f);
  EXPECT_NEAR(alone.w, 0.55f, 0.01f);
  EXPECT_EQ(image.texels[0] & kAlphaMask, kAlphaMask);
}

}  // namespace
}  // namespace pelk
