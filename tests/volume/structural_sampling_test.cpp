#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "builders.hpp"
#include "files/settings_json.hpp"
#include "message_of.hpp"
#include "volume/structural_sampling.hpp"

namespace pelk {
namespace {

// 2.5 m high, 0.3 m thick: a 0.1 m layer and a 0.2 m layer.
Wall layeredWall(PlanPoint a, PlanPoint b) {
  return test::wall("wall", a, b,
                    {.thickness = 0.3f,
                     .height = 2.5f,
                     .layers = {test::layer(0.1f, 4.0f), test::layer(0.2f, 2.0f)}});
}

Project withWall(const Wall& wall) {
  Project p;
  p.walls = {wall};
  return p;
}

FurnitureObject objectOf(PlanPoint pos, glm::vec2 size, float height, float yaw) {
  FurnitureObject o;
  o.id = "object";
  o.pos = pos;
  o.size = size;
  o.height = height;
  o.yaw = yaw;
  return o;
}

Project withObject(const FurnitureObject& object) {
  Project p;
  p.furniture = {object};
  return p;
}

// A 2 m cube of 31 cells (spacing 1/15 m) centred at `centre`: it spans centre - 1 m to
// centre + 31/15 - 1 m on every axis.
VolumeStudySettings cubeAround(glm::vec3 centre) {
  VolumeStudySettings s;
  s.span = 2.0f;
  s.resolution = 31;
  s.customCenter = true;
  s.center = centre;
  return s;
}

struct SamplingCase {
  const char* name;
  std::function<Project()> project;
  VolumeStudySettings settings;
  int32_t requiredResolution;
  uint64_t unresolvedCount;
  double minCellsAcross;
};

// The features of each case, in cells at 1/15 m and the resolution each needs,
// ceil(3 x 2 m x factor / length x 0.999999) + 1.
const SamplingCase kSamplingCases[] = {
    // Along the wall 4 m (60 cells, 3), up it 2.5 m (37.5 cells, 4), the layers 0.1 m (1.5 cells,
    // 61) and 0.2 m (exactly 3 cells: resolved, 31).
    {"layers across a straight wall",
     [] { return withWall(layeredWall({-2.0f, 0.0f}, {2.0f, 0.0f})); },
     cubeAround({0.0f, 0.0f, 1.0f}), 61, 1, 1.5},
    // At 45 degrees the spacing across the wall is sqrt 2 x 1/15 m: the layers get 1.06 and
    // 2.12 cells and need ceil(60 sqrt 2 x 0.999999) + 1 = 86 and 44.
    {"layers across an oblique wall",
     [] { return withWall(layeredWall({-1.5f, -1.5f}, {1.5f, 1.5f})); },
     cubeAround({0.0f, 0.0f, 1.0f}), 86, 2, 1.0606602},
    // The box centred on the emitter (2, 2) at 1.2 m; the custom centre is not used.
    {"box around the emitter",
     [] { return withWall(layeredWall({0.0f, 2.0f}, {4.0f, 2.0f})); },
     [] {
       VolumeStudySettings s = cubeAround({0.0f, 0.0f, 1.0f});
       s.customCenter = false;
       return s;
     }(),
     61, 1, 1.5},
    // A plain wall 0.3 m thick (4.5 cells, 21) with an open door 0.9 m wide and 2.4 m high:
    // the wall beside the door 1.55 m (5), the doorway 0.9 m (8), the lintel 0.1 m over it
    // (1.5 cells, 61), the jambs 2.5 m and the doorway 2.4 m up (4).
    {"open door under a thin lintel",
     [] {
       Wall w = layeredWall({-2.0f, 0.0f}, {2.0f, 0.0f});
       w.layers.clear();
       Project p = withWall(w);
       Opening door;
       door.id = "door";
       door.wall = "wall";
       door.height = 2.4f;
       p.openings = {door};
       return p;
     },
     cubeAround({0.0f, 0.0f, 1.5f}), 61, 1, 1.5},
    // The box starts 0.1 m under the top of a plain 0.3 m wall (4.5 cells, 21): the wall
    // still counts at its whole height, 2.5 m up (4), and its whole length (3).
    {"box over the top of a wall",
     [] {
       Wall w = layeredWall({-2.0f, 0.0f}, {2.0f, 0.0f});
       w.layers.clear();
       return withWall(w);
     },
     cubeAround({0.0f, 0.0f, 3.4f}), 21, 0, 4.5},
    // Turned by 30 degrees the spacing across the footprint is (sin 30 + cos 30) / 15 m: the
    // 0.6 m width gets 6.59 cells (15), the 0.1 m depth 1.10 cells (83), the 0.75 m height
    // 11.25 cells (9).
    {"turned object",
     [] { return withObject(objectOf({-0.3f, -0.05f}, {0.6f, 0.1f}, 0.75f, 30.0f)); },
     cubeAround({0.0f, 0.0f, 1.0f}), 83, 1, 1.0980762},
    {"empty box: wall beyond the plan rectangle",
     [] { return withWall(layeredWall({5.0f, 5.0f}, {9.0f, 5.0f})); },
     cubeAround({0.0f, 0.0f, 1.0f}), 16, 0, 0.0},
    {"empty box: box above the wall",
     [] { return withWall(layeredWall({-2.0f, 0.0f}, {2.0f, 0.0f})); },
     cubeAround({0.0f, 0.0f, 5.0f}), 16, 0, 0.0},
    {"empty box: box below the floor",
     [] { return withWall(layeredWall({-2.0f, 0.0f}, {2.0f, 0.0f})); },
     cubeAround({0.0f, 0.0f, -1.5f}), 16, 0, 0.0},
    {"empty box: object touching the box",
     [] { return withObject(objectOf({-1.5f, 0.0f}, {0.5f, 0.5f}, 0.75f, 0.0f)); },
     cubeAround({0.0f, 0.0f, 1.0f}), 16, 0, 0.0},
    {"empty box: object outside the field",
     [] {
       Project p = withObject(objectOf({0.0f, 0.0f}, {0.1f, 0.1f}, 0.75f, 0.0f));
       p.furniture[0].fieldEnabled = false;
       return p;
     },
     cubeAround({0.0f, 0.0f, 1.0f}), 16, 0, 0.0},
};

TEST(StructuralSampling, CountsThinFeaturesInTheStudyBox) {
  for (const SamplingCase& c : kSamplingCases) {
    SCOPED_TRACE(c.name);
    const StructuralSampling report = sampleStructuralFeatures(c.project(), c.settings);
    EXPECT_EQ(report.requiredResolution, c.requiredResolution);
    EXPECT_EQ(report.unresolvedCount, c.unresolvedCount);
    EXPECT_NEAR(report.minCellsAcross, c.minCellsAcross, 1e-5);
  }
}

TEST(StructuralSampling, RefusesUnusableProjectsAndSettings) {
  const Project project = withWall(layeredWall({-2.0f, 0.0f}, {2.0f, 0.0f}));
  Project unnamed = project;
  unnamed.walls[0].id.clear();
  VolumeStudySettings coarse = cubeAround({0.0f, 0.0f, 1.0f});
  coarse.resolution = 15;
  VolumeStudySettings noSpan = cubeAround({0.0f, 0.0f, 1.0f});
  noSpan.span = 0.0f;
  VolumeStudySettings halves = cubeAround({0.0f, 0.0f, 1.0f});
  halves.proportions = {0.5f, 0.5f, 0.5f};
  EXPECT_EQ(refusalOf([&] { sampleStructuralFeatures(unnamed, cubeAround({})); }),
            "runtime: Missing or duplicate entity ID.");
  EXPECT_EQ(refusalOf([&] { sampleStructuralFeatures(project, coarse); }),
            "invalid: Invalid geometry sampling settings");
  EXPECT_EQ(refusalOf([&] { sampleStructuralFeatures(project, noSpan); }),
            "invalid: Invalid geometry sampling settings");
  EXPECT_EQ(refusalOf([&] { sampleStructuralFeatures(project, halves); }),
            "invalid: Keep one region dimension at its full size.");
}

TEST(RefineVolumeStudySettings, RaisesOnlyTheResolutionAndInsistsOnIt) {
  const Project straight = withWall(layeredWall({-2.0f, 0.0f}, {2.0f, 0.0f}));
  const Project oblique = withWall(layeredWall({-1.5f, -1.5f}, {1.5f, 1.5f}));
  struct Case {
    const char* name;
    const Project* project;
    int32_t resolution;
    int32_t refined;
  };
  const Case cases[] = {
      {"straight wall from 31", &straight, 31, 61},
      {"oblique wall from 31", &oblique, 31, 86},
      {"already resolved", &straight, 61, 61},
      {"finer than needed", &oblique, 120, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeStudySettings s = cubeAround({0.0f, 0.0f, 1.0f});
    s.resolution = c.resolution;
    VolumeStudySettings refined = refineVolumeStudySettings(*c.project, s);
    EXPECT_TRUE(refined.requireResolvedStructures);
    EXPECT_TRUE(sampleStructuralFeatures(*c.project, refined).resolved());
    // Everything else is kept: span, proportions, centre and every switch.
    refined.requireResolvedStructures = false;
    s.resolution = c.refined;
    EXPECT_EQ(volumeStudySettingsToJson(refined).dump(), volumeStudySettingsToJson(s).dump());
  }

  // A 5 mm layer needs ceil(3 x 2 / 0.005 x 0.999999) + 1 cells per axis.
  Wall thin = layeredWall({-2.0f, 0.0f}, {2.0f, 0.0f});
  thin.layers = {test::layer(0.005f, 4.0f), test::layer(0.295f, 2.0f)};
  EXPECT_EQ(refusalOf([&] { refineVolumeStudySettings(withWall(thin), cubeAround({0, 0, 1})); }),
            "runtime: Thin structures require 1201 cells per axis, beyond the 512-cell limit. "
            "Choose a smaller study explicitly; its surroundings will be omitted.");
}

}  // namespace
}  // namespace pelk
