#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "../render/gpu_context.hpp"
#include "message_of.hpp"
#include "platform/image_codec.hpp"
#include "render/orbit_camera.hpp"
#include "solver/volume_image_pixels.hpp"
#include "solver/volume_stepper.hpp"
#include "solver/volume_view.hpp"
#include "volume_stepper_fixture.hpp"
#include "../volume_engine/volume_engine_fixtures.hpp"

namespace pelk {
namespace {

constexpr std::array<float, 3> kBackground{0.055f, 0.07f, 0.09f};
constexpr std::array<float, 3> kPositive{0.27f, 0.94f, 0.79f};
constexpr int32_t kLattice = 32;

class GpuVolumeView : public GpuTest {};

// A 64^3 vacuum whose only field is Ez = 1 on four texels of the footprint of sprite
// (16, 16, 16) of the 32-point lattice: the two along x and y, and along z the upper one only,
// which every other sprite's footprint misses.
VolumeGrid singleSpriteGrid() { return cubeGrid(64, 0); }

std::vector<VolumeValue> singleSpriteState(const VolumeGrid& g) {
  std::vector<VolumeValue> state(g.cells.size());
  for (int32_t y : {32, 33})
    for (int32_t x : {32, 33}) state[cellIndex(g, x, y, 32)].electricA[2] = 1.0f;
  return state;
}

// What sprite (16, 16, 16) reads of that field: the filter's weight of the upper z texel, half a
// cell below the lattice point on the Ez lattice.
float middleSpriteField(const VolumeGrid& g) {
  const std::array<float, 3> crop = volumeImageCrop(g);
  const float q = (crop[2] + 16.5f / kLattice * (1.0f - 2.0f * crop[2])) * float(g.size[2] - 1);
  return q - 0.5f - std::floor(q - 0.5f);
}

// The lattice point of sprite (16, 16, 16) as the drawing orders it, (x, z, y) around the centre.
glm::vec3 middleSprite(const VolumeGrid& g) {
  const std::array<float, 3> crop = volumeImageCrop(g);
  auto at = [&](int a) { return crop[size_t(a)] + 16.5f / kLattice * (1.0f - 2.0f * crop[size_t(a)]) - 0.5f; };
  return {at(0), at(2), at(1)};
}

// The colour of one pixel of a sprite of opacity `opacity` drawn over `under` at `r2`, the squared
// distance from its centre in sprite radii, in 8-bit steps.
std::array<float, 3> blended(const std::array<float, 3>& under, float opacity, float r2) {
  const float a = r2 > 1.0f ? 0.0f : (1.0f - r2) * (1.0f - r2) * opacity;
  std::array<float, 3> out{};
  for (size_t c = 0; c < 3; ++c) out[c] = 255.0f * (a * kPositive[c] + (1.0f - a) * under[c]);
  return out;
}

// Every pixel of a BGRA image against the one sprite at `centre` (pixels from the top left) of
// radius `radius` pixels and `opacity`, over `under`: within 1.5 steps of 8 bits.
void expectOneSprite(const std::vector<uint8_t>& bgra, int width, int height, glm::vec2 centre,
                     float radius, float opacity, const std::array<float, 3>& under) {
  int wrong = 0, lit = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float dx = (float(x) + 0.5f - centre.x) / radius, dy = (float(y) + 0.5f - centre.y) / radius;
      const std::array<float, 3> want = blended(under, opacity, dx * dx + dy * dy);
      const uint8_t* p = bgra.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      const float got[3] = {float(p[2]), float(p[1]), float(p[0])};
      bool same = p[3] == 255;
      for (size_t c = 0; c < 3; ++c) same = same && std::fabs(got[c] - want[c]) <= 1.5f;
      if (!same && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got[0] << " " << got[1] << " "
                      << got[2] << " against " << want[0] << " " << want[1] << " " << want[2];
      lit += std::fabs(got[1] - 255.0f * under[1]) > 1.5f ? 1 : 0;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(lit > 0, opacity > 0.0f);
}

// How far two images of the same field lie apart: the largest step of 8 bits and the pixels
// with a channel more than one step off.
struct ImageDifference {
  int largest = 0;
  size_t offPixels = 0;
};

ImageDifference imageDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  ImageDifference d;
  for (size_t i = 0; i < std::min(a.size(), b.size()); i += 4) {
    int worst = 0;
    for (size_t k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int(a[i + k]) - int(b[i + k])));
    d.largest = std::max(d.largest, worst);
    d.offPixels += worst > 1 ? 1 : 0;
  }
  return d;
}

// The CPU engine draws its image on the processor and the device engine with the sprite
// shaders: alike within the rounding of 8-bit blending (one step here), the odd pixel at a
// disc's edge apart.
void expectSameDrawing(const std::vector<uint8_t>& device, const std::vector<uint8_t>& processor) {
  ASSERT_EQ(device.size(), processor.size());
  const ImageDifference d = imageDifference(device, processor);
  EXPECT_LE(d.offPixels, device.size() / 4 / 200) << "largest difference " << d.largest;
  EXPECT_LE(d.largest, 3);
}

// The image `draw` makes of `state` on the device engine, then on the CPU engine.
std::array<std::vector<uint8_t>, 2> onBothEngines(
    const VolumeGrid& g, const std::vector<VolumeValue>& state, int32_t latticeCap,
    const std::function<std::vector<uint8_t>(VolumeStepper&)>& draw) {
  std::array<std::vector<uint8_t>, 2> images;
  for (size_t e = 0; e < 2; ++e) {
    VolumeStepper solver =
        configuredVolumeStepper(e == 0 ? ComputeEngine::gpu : ComputeEngine::cpu, g);
    solver.latticeCap = latticeCap;
    solver.reset(state, nullptr);
    images[e] = draw(solver);
  }
  return images;
}

// Pixels of a BGRA image whose green lies more than two steps from the background's.
size_t litPixels(const std::vector<uint8_t>& bgra, float backgroundGreen) {
  size_t lit = 0;
  for (size_t i = 0; i < bgra.size(); i += 4)
    lit += std::abs(int(bgra[i + 1]) - int(255.0f * backgroundGreen + 0.5f)) > 2 ? 1 : 0;
  return lit;
}

TEST_F(GpuVolumeView, TheStandaloneImageDrawsTheSpriteOfTheFieldWhereTheCameraPutsIt) {
  const VolumeGrid g = singleSpriteGrid();
  const int size = 256;
  const float yaw = 0.6f, pitch = 0.35f, scale = 1.0f / middleSpriteField(g);
  const glm::vec3 centre = projectToScreen(volumeImageMatrix(g, size, size, yaw, pitch),
                                           middleSprite(g), size, size);
  std::array<std::vector<uint8_t>, 2> images;
  for (size_t e = 0; e < 2; ++e) {
    const ComputeEngine engine = e == 0 ? ComputeEngine::gpu : ComputeEngine::cpu;
    SCOPED_TRACE(computeEngineName(engine));
    VolumeStepper solver = configuredVolumeStepper(engine, g);
    solver.reset(singleSpriteState(g), nullptr);
    ASSERT_NE(solver.render(size, size, yaw, pitch, scale, 2, VolumeFieldView::stored, nullptr),
              nullptr);
    images[e] = solver.imageBgra();
    ASSERT_EQ(images[e].size(), size_t(size) * size * 4);
    // Opacity 0.28 m / (1 + m) at m = 1; the sprite is 0.01 clip units across each way.
    expectOneSprite(images[e], size, size, {centre.x, centre.y}, 0.005f * size, 0.14f, kBackground);
  }
  expectSameDrawing(images[0], images[1]);
}

// The CPU engine uploads its field only when it changed: a clear or a reset after a drawn
// image must still show, and a redraw of an unchanged field the same image.
TEST_F(GpuVolumeView, TheCpuEngineDrawsTheFieldItHoldsAfterEveryChange) {
  const VolumeGrid g = singleSpriteGrid();
  const int size = 128;
  const float yaw = 0.6f, pitch = 0.35f, scale = 1.0f / middleSpriteField(g);
  const glm::vec3 centre = projectToScreen(volumeImageMatrix(g, size, size, yaw, pitch),
                                           middleSprite(g), size, size);
  VolumeStepper solver = configuredVolumeStepper(ComputeEngine::cpu, g);
  auto draw = [&] {
    solver.render(size, size, yaw, pitch, scale, 2, VolumeFieldView::stored, nullptr);
    return solver.imageBgra();
  };
  solver.reset(singleSpriteState(g), nullptr);
  const std::vector<uint8_t> sprite = draw();
  expectOneSprite(sprite, size, size, {centre.x, centre.y}, 0.005f * size, 0.14f, kBackground);
  EXPECT_EQ(draw(), sprite);
  solver.clear();
  expectOneSprite(draw(), size, size, {centre.x, centre.y}, 0.005f * size, 0.0f, kBackground);
  solver.reset(singleSpriteState(g), nullptr);
  EXPECT_EQ(draw(), sprite);
  solver.step(1);
  EXPECT_NE(draw(), sprite);
}

// A capped lattice (a software device) still draws the field, alike on both engines.
TEST_F(GpuVolumeView, ACappedLatticeDrawsTheFieldOnBothEngines) {
  const VolumeGrid g = cubeGrid(64, 0);
  std::vector<VolumeValue> state(g.cells.size());
  for (VolumeValue& v : state) v.electricA[2] = 1.0f;
  const int size = 128;
  std::array<std::vector<uint8_t>, 2> images;
  for (size_t e = 0; e < 2; ++e) {
    VolumeStepper solver = configuredVolumeStepper(
        e == 0 ? ComputeEngine::gpu : ComputeEngine::cpu, g);
    solver.latticeCap = 16;
    solver.reset(state, nullptr);
    solver.render(size, size, 0.6f, 0.35f, 1.0f, 2, VolumeFieldView::stored, nullptr);
    images[e] = solver.imageBgra();
  }
  int lit = 0;
  for (size_t i = 0; i < images[0].size(); i += 4)
    lit += std::abs(int(images[0][i + 1]) - int(255.0f * kBackground[1] + 0.5f)) > 2 ? 1 : 0;
  EXPECT_GT(lit, size * size / 20);
  expectSameDrawing(images[0], images[1]);
}

// A scene framebuffer of colour and depth for placed images.
struct SceneTarget {
  int width = 0, height = 0;
  GlTexture colour, depth;
  GlFramebuffer framebuffer;
  SceneTarget(int w, int h)
      : width(w),
        height(h),
        colour(createGlTexture2d(w, h, GlFormat::rgba8)),
        depth(createGlTexture2d(w, h, GlFormat::depth32f)),
        framebuffer(createGlFramebuffer(&colour, &depth)) {}
  void clear(const std::array<float, 3>& under, float depthValue) const {
    bindGlFramebuffer(framebuffer);
    clearGlColour(under[0], under[1], under[2], 1.0f);
    clearGlDepth(depthValue);
    unbindGlFramebuffer();
  }
  // The colour target as B, G, R, A rows from the top.
  std::vector<uint8_t> bgra() const {
    std::vector<uint8_t> pixels = readGlTexture(colour);
    for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    return pixels;
  }
};

// A lattice `extent` metres across placed at a plan origin, seen by the scene camera from
// about twice that distance.
VolumePlacement scenePlacement(const SceneTarget& target, float extent) {
  OrbitCamera camera;
  camera.distance = 1.2f * extent / 0.63f;
  VolumePlacement placement;
  placement.origin = {2.0f, 3.0f, 0.5f};
  const glm::vec3 middle(2.0f + extent / 2.0f, 0.5f + extent / 2.0f, 3.0f + extent / 2.0f);
  placement.viewProjection =
      sceneViewProjection(camera, middle, 20.0f, 40.0f, target.width, target.height);
  placement.target = &target.framebuffer;
  return placement;
}

TEST_F(GpuVolumeView, APlacedImageDrawsIntoTheSceneBehindItsDepth) {
  const VolumeGrid g = singleSpriteGrid();
  const SceneTarget scene(320, 200);
  VolumePlacement placement = scenePlacement(scene, 0.63f);
  placement.opacity = 0.5f;
  placement.spritesPerAxis = kLattice;
  const glm::vec3 centre =
      projectToScreen(volumePlacedMatrix(g, placement.viewProjection, placement.origin),
                      middleSprite(g), scene.width, scene.height);
  const std::array<float, 3> under{0.2f, 0.3f, 0.4f};
  struct Case {
    const char* name;
    float depth;
    bool drawn;
  };
  for (const ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    VolumeStepper solver = configuredVolumeStepper(engine, g);
    solver.reset(singleSpriteState(g), nullptr);
    for (const Case& c :
         {Case{"an empty scene", 1.0f, true}, Case{"a scene in front", 0.0f, false}}) {
      SCOPED_TRACE(c.name);
      scene.clear(under, c.depth);
      EXPECT_EQ(solver.render(scene.width, scene.height, 0.0f, 0.0f, 1.0f / middleSpriteField(g),
                              2, VolumeFieldView::stored, &placement),
                nullptr);
      // The sprite is 5 pixels across; the scene's opacity factor halves it.
      expectOneSprite(scene.bgra(), scene.width, scene.height, {centre.x, centre.y}, 2.5f,
                      c.drawn ? 0.07f : 0.0f, under);
    }
  }
}

// The CPU engine colours the placed sprites on the processor; the device engine samples its
// field textures for every vertex. The same field gives the same picture.
TEST_F(GpuVolumeView, ThePlacedSpritesTheProcessorColoursMatchTheDevicesSampling) {
  VolumeGrid block = cubeGrid(24, 3);
  forBox(block, {14, 6, 5}, {19, 17, 9}, [](VolumeCellMaterial& m) { m.epsilon = {4.0f, 4.0f, 4.0f}; });
  struct Case {
    const char* name;
    VolumeGrid grid;
    int32_t component;
    float scale, opacity;
    int32_t sprites, latticeCap;
  };
  const Case cases[] = {
      {"a dielectric block, Ez, 32 sprites", block, 2, 4.0f, 0.65f, 32, 48},
      {"the magnitude, 48 sprites, half opacity", cubeGrid(20, 2), 3, 1.5f, 0.5f, 48, 48},
      {"Ex, a capped lattice", cubeGrid(20, 2), 0, 2.0f, 1.0f, 32, 24},
  };
  const SceneTarget scene(320, 240);
  const std::array<float, 3> under{0.1f, 0.12f, 0.15f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<VolumeValue> state = randomVolumeState(c.grid, 11);
    VolumePlacement placement =
        scenePlacement(scene, float(c.grid.size[0] - 1) * c.grid.spacing[0]);
    placement.opacity = c.opacity;
    placement.spritesPerAxis = c.sprites;
    const auto images = onBothEngines(c.grid, state, c.latticeCap, [&](VolumeStepper& solver) {
      scene.clear(under, 1.0f);
      solver.render(scene.width, scene.height, 0.0f, 0.0f, c.scale, c.component,
                    VolumeFieldView::stored, &placement);
      return scene.bgra();
    });
    EXPECT_GT(litPixels(images[0], under[1]), images[0].size() / 4 / 50);
    expectSameDrawing(images[0], images[1]);
  }
}

// While a batch steps the CPU engine's field off the drawing's thread, the scene draws the
// sprites coloured before it; once the field is free again it draws the field as it is.
TEST_F(GpuVolumeView, AFieldInUseDrawsTheSpritesColouredBeforeIt) {
  const VolumeGrid g = singleSpriteGrid();
  const SceneTarget scene(320, 200);
  VolumePlacement placement = scenePlacement(scene, 0.63f);
  placement.spritesPerAxis = kLattice;
  const glm::vec3 centre =
      projectToScreen(volumePlacedMatrix(g, placement.viewProjection, placement.origin),
                      middleSprite(g), scene.width, scene.height);
  const float scale = 1.0f / middleSpriteField(g);
  VolumeStepper solver = configuredVolumeStepper(ComputeEngine::cpu, g);
  auto draw = [&](bool inUse) {
    placement.fieldInUse = inUse;
    scene.clear(kBackground, 1.0f);
    solver.render(scene.width, scene.height, 0.0f, 0.0f, scale, 2, VolumeFieldView::stored,
                  &placement);
    return scene.bgra();
  };
  solver.reset(singleSpriteState(g), nullptr);
  {
    SCOPED_TRACE("nothing coloured yet");
    expectOneSprite(draw(true), scene.width, scene.height, {centre.x, centre.y}, 2.5f, 0.0f,
                    kBackground);
  }
  solver.prepareCpuSprites(scale, 2, kLattice);
  solver.clear();
  {
    SCOPED_TRACE("the field cleared while in use");
    expectOneSprite(draw(true), scene.width, scene.height, {centre.x, centre.y}, 2.5f, 0.14f,
                    kBackground);
  }
  {
    SCOPED_TRACE("the cleared field once free");
    expectOneSprite(draw(false), scene.width, scene.height, {centre.x, centre.y}, 2.5f, 0.0f,
                    kBackground);
  }
  solver.reset(singleSpriteState(g), nullptr);
  {
    SCOPED_TRACE("the field back, free");
    expectOneSprite(draw(false), scene.width, scene.height, {centre.x, centre.y}, 2.5f, 0.14f,
                    kBackground);
  }
}

TEST_F(GpuVolumeView, SettingsAreCheckedAndTheImageSizeIsBounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float yaw, scale;
    int32_t component;
    uint32_t view;
  };
  const Case refused[] = {{"zero scale", 0.3f, 0.0f, 0, 0},
                          {"NaN yaw", nan, 1.0f, 0, 0},
                          {"component 4", 0.3f, 1.0f, 4, 0},
                          {"view 3", 0.3f, 1.0f, 0, 3}};
  VolumeStepper unconfigured;
  EXPECT_EQ(messageOf([&] {
              unconfigured.render(256, 256, 0.3f, 0.4f, 1.0f, 0, VolumeFieldView::stored, nullptr);
            }),
            "Invalid volume visualization settings");
  VolumeStepper solver = configuredVolumeStepper(ComputeEngine::gpu, cubeGrid(8, 0));
  EXPECT_EQ(messageOf([&] { solver.imageBgra(); }), "Render a volume image before reading it");
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] {
                solver.render(256, 256, c.yaw, 0.4f, c.scale, c.component, VolumeFieldView(c.view),
                              nullptr);
              }),
              "Invalid volume visualization settings");
  }
  const GlTexture* first = solver.render(2000, 50, 0.3f, 0.4f, 1.0f, 3, VolumeFieldView::stored, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 1280);
  EXPECT_EQ(first->height, 64);
  const unsigned name = first->handle.name;
  EXPECT_EQ(solver.render(2000, 50, 0.1f, 0.2f, 1.0f, 3, VolumeFieldView::stored, nullptr)->handle.name,
            name);
  const std::vector<uint8_t> bgra = solver.imageBgra();
  ASSERT_EQ(bgra.size(), size_t(1280) * 64 * 4);
  for (size_t i = 3; i < bgra.size(); i += 4) ASSERT_EQ(bgra[i], 255);
}

// With the stored field of a plane wave through a sheet, the total-field view shows the wave on
// both sides of the sheet, the stored view only where the grid keeps the total field, and the
// scattered view next to nothing; without a wave the three views are one picture.
TEST_F(GpuVolumeView, TheTotalAndScatteredViewsAddAndRemoveTheIncidentWave) {
  auto litPixels = [](const std::vector<uint8_t>& bgra) {
    size_t lit = 0;
    for (size_t i = 0; i < bgra.size(); i += 4)
      lit += std::abs(int(bgra[i + 1]) - int(255.0f * kBackground[1] + 0.5f)) > 2 ? 1 : 0;
    return lit;
  };
  struct Case {
    const char* name;
    VolumeGrid grid;
  };
  const Case cases[] = {{"a sheet wave", sheetLit({40, 8, 8}, 0, 20.25)}, {"no wave", cubeGrid(12, 2)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeStepper solver = configuredVolumeStepper(ComputeEngine::gpu, c.grid);
    if (c.grid.illuminationEnabled) {
      solver.step(60);
    } else {
      solver.reset(randomVolumeState(c.grid, 4), nullptr);
    }
    std::array<size_t, 3> lit{};
    std::array<std::vector<uint8_t>, 3> images;
    for (uint32_t view = 0; view < 3; ++view) {
      solver.render(256, 256, 1.2f, 0.3f, 1.0f, 3, VolumeFieldView(view), nullptr);
      images[view] = solver.imageBgra();
      lit[view] = litPixels(images[view]);
    }
    if (c.grid.illuminationEnabled) {
      EXPECT_GT(lit[0], 100u);
      EXPECT_GT(double(lit[1]), 1.5 * double(lit[0]));
      EXPECT_LT(double(lit[2]), 0.1 * double(lit[0]));
    } else {
      EXPECT_EQ(images[1], images[0]);
      EXPECT_EQ(images[2], images[0]);
    }
  }
}

// Fields, materials, components and image shapes that the processor's drawing must render as
// the device does; wrong axes, staggering, colours or blending would show across the image.
TEST_F(GpuVolumeView, TheProcessorDrawsTheImageTheDeviceDraws) {
  auto block = [] {
    VolumeGrid g = cubeGrid(24, 3);
    forBox(g, {14, 6, 5}, {19, 17, 9}, [](VolumeCellMaterial& m) { m.epsilon = {4.0f, 4.0f, 4.0f}; });
    return g;
  };
  auto sheet = [] {
    VolumeGrid g = cubeGrid(20, 2);
    forBox(g, {4, 4, 12}, {15, 15, 12}, [](VolumeCellMaterial& m) { m.conductor = 3; });
    return g;
  };
  struct Case {
    const char* name;
    VolumeGrid grid;
    int32_t component;
    int width, height;
    float scale;
    int32_t latticeCap;
  };
  const Case cases[] = {
      {"a dielectric block, Ez", block(), 2, 256, 256, 4.0f, 48},
      {"a conductor sheet, Ex, tall image", sheet(), 0, 200, 300, 2.0f, 48},
      {"the magnitude, wide image, capped lattice", cubeGrid(20, 2), 3, 320, 180, 1.5f, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<VolumeValue> state = randomVolumeState(c.grid, 7);
    const auto images = onBothEngines(c.grid, state, c.latticeCap, [&](VolumeStepper& solver) {
      solver.render(c.width, c.height, 0.7f, 0.45f, c.scale, c.component,
                    VolumeFieldView::stored, nullptr);
      return solver.imageBgra();
    });
    EXPECT_GT(litPixels(images[0], kBackground[1]), images[0].size() / 4 / 20);
    expectSameDrawing(images[0], images[1]);
  }
}

// The pixels a thread that owns the CPU engine's field draws, put into the image on the GL
// thread, are the image render draws from the same field and settings, at its bounded size.
TEST_F(GpuVolumeView, TheImageDrawnOffTheGlThreadIsTheOneRenderDraws) {
  VolumeGrid g = cubeGrid(24, 3);
  forBox(g, {14, 6, 5}, {19, 17, 9}, [](VolumeCellMaterial& m) { m.epsilon = {4.0f, 4.0f, 4.0f}; });
  struct Case {
    const char* name;
    VolumeImageSettings settings;
    int32_t width, height;  // as drawn
  };
  const Case cases[] = {
      {"Ez, square", {256, 256, 0.7f, 0.45f, 4.0f, 2, VolumeFieldView::stored}, 256, 256},
      {"the magnitude, tall", {200, 300, -1.1f, 0.2f, 1.5f, 3, VolumeFieldView::stored}, 200, 300},
      {"bounded size", {2000, 30, 0.3f, -0.6f, 2.0f, 0, VolumeFieldView::stored}, 1280, 64},
  };
  VolumeStepper solver = configuredVolumeStepper(ComputeEngine::cpu, g);
  solver.reset(randomVolumeState(g, 11), nullptr);
  ASSERT_TRUE(volumeImageOnProcessor(solver, VolumeFieldView::stored));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeImageSettings& v = c.settings;
    solver.render(v.width, v.height, v.yaw, v.pitch, v.scale, v.component, v.view, nullptr);
    const std::vector<uint8_t> rendered = solver.imageBgra();
    VolumeImagePixels pixels;
    std::thread([&] { drawVolumeImagePixels(solver, v, pixels); }).join();
    EXPECT_EQ(pixels.width, c.width);
    EXPECT_EQ(pixels.height, c.height);
    std::vector<uint8_t> bgra = pixels.rgba;
    for (size_t i = 0; i + 2 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    EXPECT_EQ(bgra, rendered);
    solver.render(64, 64, 0.0f, 0.0f, 1.0f, 1, VolumeFieldView::stored, nullptr);
    EXPECT_EQ(showVolumeImagePixels(solver, pixels), &solver.image);
    EXPECT_EQ(solver.imageBgra(), rendered);
  }

  // The device's engine and a shown incident wave are drawn by the device alone.
  const VolumeImageSettings wave{256, 256, 1.2f, 0.3f, 1.0f, 3, VolumeFieldView::total};
  VolumeStepper device = configuredVolumeStepper(ComputeEngine::gpu, g);
  VolumeStepper lit = configuredVolumeStepper(ComputeEngine::cpu, sheetLit({40, 8, 8}, 0, 20.25));
  EXPECT_FALSE(volumeImageOnProcessor(device, VolumeFieldView::stored));
  EXPECT_FALSE(volumeImageOnProcessor(lit, VolumeFieldView::total));
  EXPECT_TRUE(volumeImageOnProcessor(lit, VolumeFieldView::stored));
  VolumeImagePixels refused;
  EXPECT_EQ(messageOf([&] { drawVolumeImagePixels(lit, wave, refused); }),
            "Invalid volume visualization settings");
  EXPECT_EQ(messageOf([&] { drawVolumeImagePixels(device, cases[0].settings, refused); }),
            "Invalid volume visualization settings");
}

// A known field and a dielectric block in the standalone image, against the image kept in
// tests/solver/data (looked at once). PELK_WRITE_GOLDEN=1 writes it anew.
TEST_F(GpuVolumeView, AKnownFieldDrawsTheKeptImage) {
  VolumeGrid g = cubeGrid(24, 3);
  forBox(g, {14, 6, 5}, {19, 17, 9}, [](VolumeCellMaterial& m) { m.epsilon = {4.0f, 4.0f, 4.0f}; });
  std::vector<VolumeValue> state(g.cells.size());
  for (int32_t z = 0; z < 24; ++z)
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const float r = std::hypot(float(x) - 9.0f, float(y) - 12.0f);
        state[cellIndex(g, x, y, z)].electricA[2] =
            std::cos(0.9f * r) * std::exp(-0.1f * r) * std::sin(3.1416f * float(z) / 23.0f);
      }
  VolumeStepper solver = configuredVolumeStepper(ComputeEngine::gpu, g);
  solver.reset(state, nullptr);
  solver.render(256, 256, 0.7f, 0.45f, 4.0f, 2, VolumeFieldView::stored, nullptr);
  const std::vector<uint8_t> bgra = solver.imageBgra();
  std::vector<uint8_t> rgba = bgra;
  for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  const std::filesystem::path kept =
      std::filesystem::path(PELK_SOURCE_DIR) / "tests/solver/data/volume_field_image.png";
  const std::vector<uint8_t> png = encodePng(rgba, 256, 256);
  std::ofstream(std::filesystem::temp_directory_path() / "pelk_volume_field_image.png",
                std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  if (std::getenv("PELK_WRITE_GOLDEN")) {
    std::ofstream(kept, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  std::ifstream in(kept, std::ios::binary);
  ASSERT_TRUE(in) << kept;
  const std::vector<uint8_t> encoded((std::istreambuf_iterator<char>(in)), {});
  const std::vector<uint8_t> expected = decodeImageScaled(encoded, readImageInfo(encoded), 256, 256);
  ASSERT_EQ(expected.size(), rgba.size());
  size_t off = 0;
  for (size_t i = 0; i < rgba.size(); ++i) off += std::abs(int(rgba[i]) - int(expected[i])) > 2;
  EXPECT_LE(off, rgba.size() / 1000);
}

}  // namespace
}  // namespace pelk
