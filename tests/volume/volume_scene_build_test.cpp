/*
 * Builds small volumes from a fixture plan with one emitter and checks the scene that results: the
 * material of single cells, the boundary faces, the absorber, the sources and the resolution
 * figures. Most tests start from the same plan and settings, a 2 m box of 17 points per axis, and
 * change a few fields before the build. With a spacing of 0.125 m, cell indices convert easily to
 * positions, which the material checks rely on. Refusals are compared by sentence, and two helpers
 * stand in for the machine's memory figure.
 */
#include "volume/volume_scene_build.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stop_token>

#include "message_of.hpp"
#include "volume/scene_fixtures.hpp"

namespace pelk {
namespace {

size_t cellIndex(const VolumeGrid& g, int32_t i, int32_t j, int32_t k) {
  // The x index runs fastest, then y, then z. The factors are widened before they are multiplied,
  // so a large grid cannot overflow 32 bits.
  return size_t(i) + size_t(g.size[0]) * (size_t(j) + size_t(g.size[1]) * size_t(k));
}

// Zero means that the figure could not be read, which turns the memory test off.
uint64_t noMemoryFigure() { return 0; }
// 100 MiB, as a byte count.
uint64_t littleMemory() { return uint64_t(100) << 20; }

TEST(VolumeSceneBuild, RefusesWithTheSentenceForTheStatusLine) {
  const std::string memory =
      "This region needs more working memory than is currently available. Reduce Grid "
      "resolution or shorten one region dimension.";
  struct Case {
    const char* name;
    std::function<void(Project&, VolumeStudySettings&, VolumeBuildOptions&)> change;
    std::string sentence;
  };
  const Case cases[] = {
      {"resolution below 16", [](Project&, VolumeStudySettings& s, auto&) { s.resolution = 15; },
       "Invalid volumetric study settings"},
      {"no emitter width", [](Project&, VolumeStudySettings& s, auto&) { s.radius = 0.0f; },
       "Invalid volumetric study settings"},
      {"extended absorber at 95",
       [](Project&, VolumeStudySettings& s, auto&) {
         s.resolution = 95;
         // 95 is one below the smallest resolution the extended absorber accepts.
         s.extendedAbsorber = true;
       },
       "Extended absorber requires at least 96 cells per axis; increase resolution before "
       "rebuilding."},
      {"fixed absorber too wide",
       [](Project&, VolumeStudySettings& s, auto&) { s.fixedAbsorberCells = 49; },
       "Invalid fixed absorber width"},
      {"fixed absorber narrower than the extended one",
       [](Project&, VolumeStudySettings& s, auto&) {
         s.resolution = 96;
         s.extendedAbsorber = true;
         // 12 cells fit under the limit of 48, but the extended absorber takes 24 at this
         // resolution and a fixed width may not undercut it.
         s.fixedAbsorberCells = 12;
       },
       "Invalid fixed absorber width"},
      {"more than 80 % of the memory",
       [](Project&, VolumeStudySettings& s, VolumeBuildOptions& o) {
         s.resolution = 72;  // 320 bytes per point: 119 MB, above 80 % of 100 MiB
         o.availableMemory = littleMemory;
       },
       memory},
      {"centre not finite, even unused",
       [](Project&, VolumeStudySettings& s, auto&) {
         // The centre is checked even when the study does not use it, so a NaN cannot stay
         // unnoticed in the settings.
         s.customCenter = false;
         s.center.z = NAN;
       },
       "Invalid volume centre"},
      {"the only emitter outside the box",
       [](Project& p, VolumeStudySettings&, auto&) { p.primarySource.pos.x = 4.0f; },
       "Enable a current source within the local volume"},
      {"the only emitter disabled",
       [](Project& p, VolumeStudySettings&, auto&) { p.primarySource.enabled = false; },
       "Enable a current source within the local volume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = boxEmitterPlan();
    VolumeStudySettings settings = boxSettings();
    VolumeBuildOptions options;
    // Set before the row's change, so that the other rows do not depend on the memory of the
    // machine running them, while the memory row can still put in its own figure.
    options.availableMemory = noMemoryFigure;
    c.change(project, settings, options);
    EXPECT_EQ(messageOf([&] { buildVolumeScene(project, settings, {}, options); }), c.sentence);
  }
  // A stop already requested ends the build after its memory test.
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(messageOf([&] { buildVolumeScene(boxEmitterPlan(), boxSettings(), stop.get_token()); }),
            "Field construction cancelled.");
}

// If zero were taken as an amount, 80 % of it would be nothing and any grid would be refused.
TEST(VolumeSceneBuild, MemoryTestIsSkippedWhenTheFigureCannotBeRead) {
  VolumeStudySettings settings = boxSettings();
  settings.resolution = 64;
  settings.span = 0.6f;
  VolumeBuildOptions options;
  options.availableMemory = noMemoryFigure;
  Project project = boxEmitterPlan();
  // The box is only 0.6 m wide here, and a build with no enabled emitter inside its box is refused
  // before there is a grid to check.
  project.primarySource.pos = {1.0f, 1.0f};
  const VolumeScene scene = buildVolumeScene(project, settings, {}, options);
  EXPECT_EQ(scene.grid.size[0], 64);
}

TEST(VolumeSceneBuild, AirBoxIsVacuumWithPlainAbsorbingFaces) {
  const VolumeScene scene = buildVolumeScene(boxEmitterPlan(), boxSettings());
  const VolumeGrid& g = scene.grid;
  EXPECT_EQ(g.size, (std::array<int32_t, 3>{17, 17, 17}));
  // The automatic width: 17 / 8 rounded up.
  EXPECT_EQ(g.pmlCells, 3);
  EXPECT_FALSE(g.cpml);
  for (size_t i = 0; i < g.cells.size(); ++i) ASSERT_FALSE(g.isMaterialCell(i)) << i;
  EXPECT_FALSE(scene.hasMaterial);
  for (const VolumeBoundaryFace& face : scene.boundaryFaces)
    EXPECT_EQ(face, (VolumeBoundaryFace{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(scene.origin, (std::array<float, 3>{0.0f, 0.0f, -0.25f}));
  ASSERT_EQ(g.sources.size(), 1u);
  EXPECT_EQ(scene.sourceIds, std::vector<std::string>{"primary"});
  // A vertical antenna, 1 m, 0.75 m and 1 m into the box.
  EXPECT_NEAR(g.sources[0].orientation[2], 1.0f, 1e-6f);
  // Source positions are measured from the box's origin, not in plan coordinates; the origin's z
  // of -0.25 m puts an emitter 1 m into the box at a height of 0.75 m.
  EXPECT_NEAR(g.sources[0].position[1], 0.75f, 1e-6f);
  EXPECT_EQ(g.cpmlFrequency, 2.4f);
}

TEST(VolumeSceneBuild, EdgesOnAWallFaceTakeTheMeanOfBothSides) {
  Project project = boxEmitterPlan();
  project.walls = {crossingWall()};
  const VolumeScene scene = buildVolumeScene(project, boxSettings());
  const VolumeGrid& g = scene.grid;
  const double concrete = 5.3;
  // Cell (6, 8, 6) lies in the wall just above its low face y = 1: its x and z edges run along
  // that face, its y edge across it.
  const VolumeCellMaterial& face = g.cells[cellIndex(g, 6, 8, 6)];
  EXPECT_TRUE(scene.hasMaterial);
  // An edge along the face has air cells on one side and wall cells on the other, so it takes (1 +
  // 5.3) / 2 = 3.15. The y edge has only wall cells around it and keeps 5.3.
  EXPECT_NEAR(face.epsilon[0], (1.0 + concrete) / 2.0, 1e-5);
  EXPECT_NEAR(face.epsilon[2], (1.0 + concrete) / 2.0, 1e-5);
  EXPECT_NEAR(face.epsilon[1], concrete, 1e-5);
  // One cell deeper, the x edge is surrounded by concrete too, so the averaging must not reach
  // further than the face.
  EXPECT_NEAR(g.cells[cellIndex(g, 6, 9, 6)].epsilon[0], concrete, 1e-5);
  // The wall runs unchanged through both x faces, where its surface cells are directional; it
  // starts on the floor plane inside the low z absorber and ends inside the high one, so both
  // z absorbers change along the way; the y faces see air only.
  struct Face {
    int index;
    VolumeBoundaryFace expected;
  };
  for (const Face& f :
       {Face{0, {1, 1, 0, 1, 0, 0}}, Face{1, {1, 1, 0, 1, 0, 0}}, Face{2, {1, 0, 0, 0, 0, 0}},
        Face{3, {1, 0, 0, 0, 0, 0}}, Face{4, {1, 1, 1, 1, 0, 0}}, Face{5, {1, 1, 1, 1, 0, 0}}}) {
    SCOPED_TRACE(f.index);
    EXPECT_EQ(scene.boundaryFaces[size_t(f.index)], f.expected);
  }
}

TEST(VolumeSceneBuild, AbsorberAndTensorListsFollowWhatTheVolumeHolds) {
  WallLayer dispersive;
  // Three cells of 0.125 m, so that cell (6, 9, 6), read below, has wall on both sides.
  dispersive.thickness = 0.375f;
  dispersive.epsilon = 4.0f;
  dispersive.debyeDelta = 2.0f;
  dispersive.debyeTauNs = 0.03f;
  WallLayer turned = dispersive;
  // Without its relaxation step the copy is no longer dispersive, so this row shows that
  // anisotropy alone brings in the tensors and the convolutional absorber, with no pole.
  turned.debyeDelta = 0.0f;
  turned.epsilonX = 4.0f;
  turned.epsilonY = 2.0f;
  turned.tensorAngle = 30.0f;
  struct Case {
    const char* name;
    std::function<void(Project&, VolumeStudySettings&)> change;
    int32_t pmlCells;  // -1: whatever the plan chose
    bool cpml, tensors, resolved;
    uint32_t poles;
    float strength;
  };
  // Read from a default grid, so the rows check that the strength was left alone, whatever its
  // default is.
  const float plainStrength = VolumeGrid{}.cpmlStrength;
  const Case cases[] = {
      {"plain concrete wall", [](Project& p, VolumeStudySettings&) { p.walls = {crossingWall()}; },
       3, false, false, false, 0, plainStrength},
      {"dispersive wall",
       [&](Project& p, VolumeStudySettings&) {
         p.walls = {crossingWall()};
         p.walls[0].layers = {dispersive};
       },
       3, true, false, false, 1, plainStrength},
      {"in-plane anisotropic wall",
       [&](Project& p, VolumeStudySettings&) {
         p.walls = {crossingWall()};
         p.walls[0].layers = {turned};
       },
       3, true, true, false, 0, plainStrength},
      {"extended absorber at 96 cells",
       [](Project&, VolumeStudySettings& s) {
         // A quarter of 96 gives the 24 absorber cells expected below, twice the automatic width.
         s.resolution = 96;
         s.extendedAbsorber = true;
       },
       24, true, false, false, 0, 8.0f},
      {"finite dipole",
       [](Project&, VolumeStudySettings& s) {
         s.resolution = 48;
         s.finiteDipoles = true;
         s.dipoleLength = 0.5f;
         // 48 points over 2 m are about 0.043 m apart, so the width and the gap span some 3.5
         // cells and the emitter counts as resolved; the other rows' emitter does not.
         s.dipoleWidth = 0.15f;
         s.dipoleGap = 0.15f;
       },
       -1, true, false, true, 0, plainStrength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = boxEmitterPlan();
    VolumeStudySettings settings = boxSettings();
    c.change(project, settings);
    const VolumeScene scene = buildVolumeScene(project, settings);
    const VolumeGrid& g = scene.grid;
    if (c.pmlCells >= 0) { EXPECT_EQ(g.pmlCells, c.pmlCells); }
    EXPECT_EQ(g.cpml, c.cpml);
    EXPECT_EQ(g.poles, c.poles);
    EXPECT_EQ(g.cpmlStrength, c.strength);
    if (c.strength != plainStrength) { EXPECT_EQ(g.cpmlShift, 0.0f); }
    EXPECT_EQ(scene.emitterResolved, c.resolved);
    EXPECT_EQ(scene.finiteDipoles.size(), settings.finiteDipoles ? 1u : 0u);
    // The tensor list is either empty or holds one entry per cell. The assertion is fatal because
    // the lines below index into it.
    ASSERT_EQ(g.tensors.size(), c.tensors ? g.cells.size() : 0u);
    if (c.tensors) {
      // Inside the wall the tensor keeps the turned layer's in-plane coupling.
      const CellTensor& inside = g.tensors[cellIndex(g, 6, 9, 6)];
      // Turning permittivities 4 and 2 by 30 degrees gives a coupling of (4 - 2) x sin 30 x cos 30
      // = 0.87. The sign depends on the sense of rotation, so only the size is tested.
      EXPECT_GT(std::fabs(inside.xy), 0.5);
      // Cell (6, 3, 6) lies in air at y = 0.375 m; it still has an entry, the identity, because
      // the list covers the whole grid.
      EXPECT_EQ(g.tensors[cellIndex(g, 6, 3, 6)], (CellTensor{1, 1, 1, 0, 0, 0}));
    }
  }
}

// The 17-point grid is far below the needed resolution in both rows, yet the build succeeds: a
// coarse grid is reported in the scene, not refused. The two-cycle pulse triples the highest
// frequency, and 12 cells per 0.0416 m wavelength over 2 m need 577 intervals, or 578 points.
TEST(VolumeSceneBuild, PulsesWidenTheResolvedBandAndOutsideEmittersAreCounted) {
  struct Case {
    const char* name;
    float pulseCycles;
    uint32_t neededResolution;  // 12 cells per wavelength of the highest carrier over 2 m
  };
  const Case cases[] = {{"continuous 2.4 GHz", 0.0f, 194}, {"two-cycle pulse: 7.2 GHz", 2.0f, 578}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = boxEmitterPlan();
    project.primarySource.fieldPulseCycles = c.pulseCycles;
    Source far = project.primarySource;
    far.id = "far";
    // Far beyond the 2 m box, so this emitter is counted and left out of the sources instead of
    // failing the build.
    far.pos = {9.0f, 9.0f};
    project.extraSources = {far};
    const VolumeScene scene = buildVolumeScene(project, boxSettings());
    EXPECT_EQ(scene.neededResolution, c.neededResolution);
    EXPECT_EQ(scene.pulsed, c.pulseCycles > 0.0f);
    EXPECT_EQ(scene.outsideEmitters, 1);
    EXPECT_EQ(scene.sourceIds, std::vector<std::string>{"primary"});
    EXPECT_FALSE(scene.emitterResolved);  // 0.02 m is 0.16 cells
  }
}

// Azimuth turns from x towards y and elevation rises from the horizontal plane, both in degrees.
// At 180 and -45, x is cos(-45) x cos(180) = -0.707 and z is sin(-45) = -0.707.
TEST(VolumeSceneBuild, EmitterDirectionAndPulseSampling) {
  struct Direction {
    float azimuth, elevation;
    std::array<float, 3> unit;
  };
  for (const Direction& d :
       {Direction{0.0f, 90.0f, {0.0f, 0.0f, 1.0f}}, Direction{0.0f, 0.0f, {1.0f, 0.0f, 0.0f}},
        Direction{90.0f, 0.0f, {0.0f, 1.0f, 0.0f}},
        Direction{180.0f, -45.0f, {-0.70710678f, 0.0f, -0.70710678f}}}) {
    const std::array<float, 3> u = emitterDirection(d.azimuth, d.elevation);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(u[a], d.unit[a], 1e-6f) << d.azimuth << d.elevation;
  }
  EXPECT_EQ(pulseSamplingFactor(0.0), 1.0);
  // The expected values fit 1 + 4 / cycles: two cycles give 3 and eight give 1.5, so shorter
  // pulses need finer sampling. Zero cycles stands for a continuous wave and gives 1 instead of a
  // division by zero.
  EXPECT_EQ(pulseSamplingFactor(2.0), 3.0);
  EXPECT_EQ(pulseSamplingFactor(8.0), 1.5);
  EXPECT_THROW(pulseSamplingFactor(-1.0), std::invalid_argument);
  EXPECT_THROW(pulseSamplingFactor(NAN), std::invalid_argument);
  // Positive and finite, but so small that dividing by it overflows to infinity; checking the sign
  // alone would let it through.
  EXPECT_THROW(pulseSamplingFactor(1e-320), std::invalid_argument);
}

}  // namespace
}  // namespace pelk
