#include "render/scene_overlays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace pelk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void expectPoint(const SceneVertex& v, glm::vec3 expected) {
  EXPECT_NEAR(v.position[0], expected.x, 1e-5f);
  EXPECT_NEAR(v.position[1], expected.y, 1e-5f);
  EXPECT_NEAR(v.position[2], expected.z, 1e-5f);
}

TEST(HeightSlicePlane, StaysBetween10CmAndTheSurfacesOverTheCoverageBounds) {
  struct Case {
    const char* name;
    float surfaceHeight, sliceHeight, planeHeight;
  };
  const Case cases[] = {
      {"above the surfaces", 2.7f, 5.0f, 2.7f},
      {"unknown surfaces allow 10 m", kNaN, 5.0f, 5.0f},
      {"never above 10 m", kNaN, 12.0f, 10.0f},
      {"at least 10 cm", 2.7f, 0.0f, 0.1f},
      {"unknown slice height", 2.7f, kNaN, 1.2f},
      {"surfaces below 10 cm", 0.05f, 1.0f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    project.surfaceHeight = c.surfaceHeight;
    std::vector<SceneVertex> list;
    addHeightSlicePlane(list, project, {-1.0f, -2.0f, 11.0f, 9.0f}, c.sliceHeight);
    ASSERT_EQ(list.size(), 6u);
    for (const SceneVertex& v : list) {
      EXPECT_EQ(v.position[1], c.planeHeight);
      EXPECT_EQ(v.colour[3], kCoveragePlaneCode);
      // The texture coordinates map the bounds onto the coverage field.
      EXPECT_FLOAT_EQ(v.position[0], -1.0f + 12.0f * v.uv[0]);
      EXPECT_FLOAT_EQ(v.position[2], -2.0f + 11.0f * v.uv[1]);
    }
    EXPECT_EQ(list[2].uv, (std::array<float, 2>{1.0f, 1.0f}));
  }
}

TEST(SurfaceOutline, FloorAndCeilingRectanglesOnlyWithTheSurfaces) {
  Project project;
  std::vector<SceneVertex> list;
  addSurfaceOutline(list, project);
  EXPECT_TRUE(list.empty());
  project.horizontalSurfaces = true;
  project.surfaceHeight = 2.5f;
  addSurfaceOutline(list, project);
  ASSERT_EQ(list.size(), 16u);
  // Edge by edge: a floor line, then the ceiling line above it.
  expectPoint(list[0], {0.0f, 0.025f, 0.0f});
  expectPoint(list[1], {10.0f, 0.025f, 0.0f});
  expectPoint(list[2], {0.0f, 2.5f, 0.0f});
  expectPoint(list[15], {0.0f, 2.5f, 0.0f});
  expectPoint(list[14], {0.0f, 2.5f, 8.0f});
}

TEST(AntennaMarkers, AxesOfTransmittingEmittersAndTheReceiverWithPolarizedAntennas) {
  Project project;
  project.primarySource.antennaAzimuth = 90.0f;
  project.primarySource.antennaElevation = 0.0f;
  Source second = project.primarySource;
  second.id = "second";
  second.pos = {5.0f, 5.0f};
  second.color = 3;
  second.antennaElevation = 90.0f;
  project.extraSources.push_back(second);
  std::vector<SceneVertex> list;
  addAntennaMarkers(list, project);
  EXPECT_TRUE(list.empty());

  project.polarizedAntennas = true;
  addAntennaMarkers(list, project);
  // Only the active emitter takes part in the default emitter view.
  ASSERT_EQ(list.size(), 4u);
  // Azimuth 90 at elevation 0 lies along plan y: 0.3 m to either side of the antenna.
  expectPoint(list[0], {2.0f, 1.2f, 1.7f});
  expectPoint(list[1], {2.0f, 1.2f, 2.3f});
  EXPECT_EQ(list[2].colour, (LineColour{1.0f, 0.7f, 0.25f, kFlatColourCode}));
  // Elevation 90: upright.
  EXPECT_NEAR(list[3].position[1] - list[2].position[1], 0.6f, 1e-5f);

  project.emitterView = EmitterView::allWaves;
  list.clear();
  addAntennaMarkers(list, project);
  ASSERT_EQ(list.size(), 6u);
  const std::array<float, 3> palette = emitterPaletteColour(3);
  EXPECT_EQ(list[2].colour, (LineColour{palette[0], palette[1], palette[2], kFlatColourCode}));
  expectPoint(list[3], {5.0f, 1.5f, 5.0f});
}

RadioPath pathVia(int32_t index, float power, glm::vec3 point = {}) {
  RadioPath p;
  p.index = index;
  p.power = power;
  p.point = point;
  return p;
}

TEST(PathLines, InspectedOrSelectedPathsFromTheActiveEmitterToTheReceiver) {
  Project project;
  project.primarySource.color = 1;
  const std::vector<RadioPath> receiverPaths = {
      pathVia(-1, -60.0f), pathVia(0, -70.0f, {3.0f, 0.0f, 1.0f}), pathVia(1, -65.0f, {9.0f, 2.0f, 1.5f})};
  int asked = 0;
  auto paths = [&]() -> const std::vector<RadioPath>& {
    ++asked;
    return receiverPaths;
  };
  const std::array<float, 3> rgb = emitterPaletteColour(1);
  const LineColour full{rgb[0], rgb[1], rgb[2], kFlatColourCode};
  const LineColour dim{0.25f * rgb[0], 0.25f * rgb[1], 0.25f * rgb[2], kFlatColourCode};
  struct Case {
    const char* name;
    PathLineView view;
    std::optional<RadioPath> selected;
    std::vector<LineColour> colours;  // one per vertex
  };
  PathLineView inspect;
  inspect.inspect = true;
  inspect.pathLimit = 2;
  PathLineView noReflections;
  noReflections.reflected = false;
  PathLineView noDirect;
  noDirect.direct = false;
  const Case cases[] = {
      {"nothing chosen", {}, std::nullopt, {}},
      {"the selected direct path", {}, receiverPaths[0], {full, full}},
      {"the selected reflection", {}, receiverPaths[2], {full, full, full, full}},
      {"reflections hidden", noReflections, receiverPaths[2], {}},
      {"direct path hidden", noDirect, receiverPaths[0], {}},
      // The two strongest, strongest first; the selected one in full colour.
      {"inspected paths", inspect, receiverPaths[2], {dim, dim, full, full, full, full}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked = 0;
    std::vector<SceneVertex> list;
    addPathLines(list, project, paths, c.selected, c.view);
    ASSERT_EQ(list.size(), c.colours.size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].colour, c.colours[i]);
    EXPECT_EQ(asked, c.view.inspect ? 1 : 0);
  }
  // A reflection runs emitter, reflection point, receiver.
  std::vector<SceneVertex> list;
  addPathLines(list, project, paths, receiverPaths[1], {});
  ASSERT_EQ(list.size(), 4u);
  expectPoint(list[0], {2.0f, 1.2f, 2.0f});
  expectPoint(list[1], {3.0f, 1.0f, 0.0f});
  expectPoint(list[2], {3.0f, 1.0f, 0.0f});
  expectPoint(list[3], {7.0f, 1.2f, 5.0f});

  EXPECT_TRUE(pathsAvailable(project));
  project.primarySource.visible = false;
  EXPECT_FALSE(pathsAvailable(project));
  project.primarySource.visible = true;
  project.hasReceiver = false;
  EXPECT_FALSE(pathsAvailable(project));
}

// A slice of the box (0, 0, 0)-(4, 4, 3): n samples per side, `layers` layers, all available.
struct SliceFixture {
  std::vector<std::uint8_t> available;
  std::vector<SliceFieldSample> samples;
  SceneSlice slice;
  SliceFixture(int n, int layers, bool volumetric) {
    available.assign(std::size_t(n) * n * layers, 1);
    samples.resize(available.size());
    slice.section.low = {0.0, 0.0, 0.0};
    slice.section.high = {4.0, 4.0, 3.0};
    slice.section.samplesPerSide = n;
    slice.section.layers = layers;
    slice.volumetric = volumetric;
    slice.section.available = available;
    slice.samples = samples;
  }
};

TEST(SliceGuides, MissingSamplesGetCrossesAndTheSectionItsOutline) {
  SliceFixture f(4, 1, false);
  f.available[1 * 4 + 2] = 0;  // row 1, column 2
  std::vector<SceneVertex> list;
  int32_t arrows = 0;
  addSliceGuides(list, f.slice, arrows);
  // One cross, the outline, and no box edges for a single layer.
  ASSERT_EQ(list.size(), 4u + 8u);
  // Cell centre (2.5, 1.5) at the layer's middle height, 0.32 cells to either side.
  expectPoint(list[0], {2.18f, 1.5f, 1.18f});
  expectPoint(list[1], {2.82f, 1.5f, 1.82f});
  expectPoint(list[2], {2.18f, 1.5f, 1.82f});
  expectPoint(list[3], {2.82f, 1.5f, 1.18f});
  // The horizontal outline reaches (n, n): the far corner of the box.
  expectPoint(list[4], {0.0f, 1.5f, 0.0f});
  expectPoint(list[5], {4.0f, 1.5f, 0.0f});
  expectPoint(list[7], {4.0f, 1.5f, 4.0f});
  expectPoint(list[9], {0.0f, 1.5f, 4.0f});
  EXPECT_EQ(arrows, 0);

  // Several layers add the box; each object box its twelve edges.
  SliceFixture volume(4, 3, true);
  volume.slice.objectBoxes.push_back({{1.0, 1.0, 0.0}, {2.0, 2.0, 1.0}});
  list.clear();
  addSliceGuides(list, volume.slice, arrows);
  EXPECT_EQ(list.size(), 8u + 24u + 24u);
}

TEST(SliceGuides, EnergyFlowArrowsOnEveryThirdSampleWithAHeadEvenStraightUp) {
  SliceFixture f(7, 4, true);
  f.slice.shownQuantity = SliceMode::energyFlow;
  // E along x and H along plan y carry the energy up.
  for (SliceFieldSample& s : f.samples) {
    s.e = {1.0, 0.0, 0.0};
    s.h = {0.0, 1.0, 0.0};
  }
  std::vector<SceneVertex> list;
  int32_t arrows = 0;
  addSliceGuides(list, f.slice, arrows);
  // Columns and rows 0, 3, 6 in layers 0 and 3.
  EXPECT_EQ(arrows, 3 * 3 * 2);
  const std::size_t edges = 8 + 24;
  ASSERT_EQ(list.size(), std::size_t(arrows) * 6 + edges);
  // The first arrow, at the centre of sample (0, 0, 0): shaft 1.3 cells up, head lines back.
  const float c = 4.0f / 7.0f;
  const glm::vec3 centre{0.5f * c, 0.375f, 0.5f * c};
  const glm::vec3 tip = centre + glm::vec3(0.0f, 1.3f * c, 0.0f);
  expectPoint(list[0], centre);
  expectPoint(list[1], tip);
  // The side vector falls back to (0, -S.z, S.y): along minus plan y.
  expectPoint(list[3], tip + c * glm::vec3(0.0f, -0.35f, 0.2f));
  expectPoint(list[5], tip + c * glm::vec3(0.0f, -0.35f, -0.2f));
  EXPECT_EQ(list[0].colour, (LineColour{0.92f, 0.97f, 1.0f, kFlatColourCode}));

  // Other shown quantities, or no flow, draw no arrows.
  f.slice.shownQuantity = SliceMode::signalStrength;
  arrows = 0;
  list.clear();
  addSliceGuides(list, f.slice, arrows);
  EXPECT_EQ(arrows, 0);
  EXPECT_EQ(list.size(), edges);
}

}  // namespace
}  // namespace pelk
