/*
 * Checks current sources on a volume grid, from accepting them to the current they drive at each
 * step, and the placing of finite dipoles. setVolumeSources normalises a list of sources and
 * stores it in the grid; sourceCurrentAtStep then gives one current per component, and
 * currentProfileWeight spreads it over the edges. The moment helper multiplies the two and sums
 * over the grid, so the tests can compare a source with its amplitude whatever its shape.
 * placeFiniteDipole writes metal into the grid's cells and returns a box source for the gap, which
 * still has to go through setVolumeSources.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "message_of.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

constexpr double kTwoPi = 2.0 * M_PI;

// 1 cm cells with a four-cell absorber.
VolumeGrid box(int32_t n) {
  return makeVolumeGrid({n, n, n}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 4);
}

// The starting point that most cases alter. The width is one cell of box(), so the support, cut at
// 3 sqrt 2 widths, reaches about 4.24 cells from the position. The normalisation is left unset
// until setVolumeSources fills it in.
VolumeSource gaussian(std::array<float, 3> position, std::array<float, 3> orientation) {
  VolumeSource s;
  s.position = position;
  s.orientation = orientation;
  s.width = 0.01f;
  s.amplitude = 2e-6f;
  s.frequency = 2.4f;
  s.phase = 0.3f;
  return s;
}

// The bounds are grid planes, not metres. The zero position is a placeholder that setVolumeSources
// replaces by the box's centre: planes 10 to 13 give 11.5 cells, or 0.115 m.
VolumeSource finiteBox(std::array<int32_t, 3> low, std::array<int32_t, 3> high) {
  VolumeSource s = gaussian({0, 0, 0}, {0, 0, 1});
  s.profile = VolumeCurrentProfile::FiniteBox;
  s.boxLow = low;
  s.boxHigh = high;
  return s;
}

// The source's current moment at step k: the current density of every edge times the cell
// volume, summed over the grid, per component.
std::array<double, 3> moment(const VolumeGrid& g, const VolumeSource& s, uint64_t k) {
  // One current serves the whole grid, with the normalisation already in it; the weight alone
  // varies from edge to edge.
  const std::array<float, 3> j = sourceCurrentAtStep(g, s, k);
  const double volume = double(g.spacing[0]) * g.spacing[1] * g.spacing[2];
  std::array<double, 3> sum{};
  for (int32_t z = 0; z < g.size[2]; ++z)
    for (int32_t y = 0; y < g.size[1]; ++y)
      for (int32_t x = 0; x < g.size[0]; ++x)
        for (int c = 0; c < 3; ++c)
          sum[c] += j[c] * g.currentProfileWeight(s, {x, y, z}, c) * volume;
  return sum;
}

// The continuous drive's time factor in the middle of step k.
double continuous(const VolumeGrid& g, const VolumeSource& s, uint64_t k) {
  // Time counted in cycles. The half step puts the sample in the middle of the step, so even step
  // 0 has a small nonzero current.
  const double u = (k + 0.5) * double(g.dt) * s.frequency;
  return std::sin(s.phase + kTwoPi * u) * (1.0 - std::exp(-u * u / 4.0));
}

TEST(SetVolumeSources, EverySourceCarriesItsAmplitudeAsCurrentMoment) {
  VolumeGrid g = box(24);
  // The second coordinate lies 12.34 cells in, off the grid lines, so the sampled weights are
  // uneven and the normalisation has to make up for it. The orientation of length 2 must not
  // double the moment.
  std::vector<VolumeSource> list = {gaussian({0.12f, 0.1234f, 0.118f}, {0, 0, 2}),
                                    gaussian({0.12f, 0.12f, 0.12f}, {1, 1, 0}),
                                    finiteBox({10, 11, 9}, {13, 12, 14})};
  list[2].orientation = {0.0f, -3.0f, 4.0f};
  setVolumeSources(g, list);
  ASSERT_EQ(g.sources.size(), 3u);
  EXPECT_EQ(g.sources[0].orientation, (std::array<float, 3>{0, 0, 1}));
  EXPECT_FLOAT_EQ(g.sources[1].orientation[0], float(1.0 / std::sqrt(2.0)));
  // A finite box sits at its centre.
  EXPECT_FLOAT_EQ(g.sources[2].position[0], 0.115f);
  EXPECT_FLOAT_EQ(g.sources[2].position[1], 0.115f);
  EXPECT_FLOAT_EQ(g.sources[2].position[2], 0.115f);
  for (const VolumeSource& s : g.sources) {
    for (uint64_t k : {0u, 7u, 40u, 333u}) {
      SCOPED_TRACE(testing::Message() << int(s.profile) << " step " << k);
      const std::array<double, 3> m = moment(g, s, k);
      const double expected = s.amplitude * continuous(g, s, k);
      // The tolerance is one millionth of the 2e-6 amplitude, and components across the
      // orientation must vanish to the same degree.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[c], s.orientation[c] * expected, 1e-6 * 2e-6);
    }
  }
}

TEST(SetVolumeSources, RefusesBadSourcesAndKeepsThePreviousOnes) {
  struct Case {
    const char* name;
    std::function<void(VolumeGrid&, VolumeSource&)> change;
    // Null marks the nine-source case, which submits nine copies of a valid source instead of one
    // altered source.
    const char* message;
  };
  const Case cases[] = {
      {"nine sources", [](VolumeGrid&, VolumeSource&) {}, nullptr},
      {"a periodic axis", [](VolumeGrid& g, VolumeSource&) {
         g.pmlCells = 0;
         g.periodicAxes = 4;
       }, "Local volume supports up to eight nonperiodic current sources"},
      {"width 0", [](VolumeGrid&, VolumeSource& s) { s.width = 0.0f; },
       "Invalid volume current source"},
      {"frequency NaN", [](VolumeGrid&, VolumeSource& s) { s.frequency = std::nanf(""); },
       "Invalid volume current source"},
      {"position NaN", [](VolumeGrid&, VolumeSource& s) { s.position[2] = std::nanf(""); },
       "Nonfinite volume source geometry"},
      {"support two cells from the absorber", [](VolumeGrid&, VolumeSource& s) {
         // The support reaches down to 0.1024 - 0.04243 = 0.05997 m, just short of the 0.06 m that
         // four absorber cells and two cells of air take up.
         s.position[1] = 0.04f + 0.02f + 0.0424f;
       }, "Volume current support reaches absorber or exterior"},
      {"zero orientation", [](VolumeGrid&, VolumeSource& s) { s.orientation = {0, 0, 0}; },
       "Volume current orientation is zero"},
      {"a box turned inside out", [](VolumeGrid&, VolumeSource& s) {
         // Low and high x are both 12, so the box has no extent along x.
         s = finiteBox({12, 12, 12}, {12, 13, 13});
       }, "Invalid finite current box"},
      {"a blob between the edges", [](VolumeGrid&, VolumeSource& s) { s.width = 1e-5f; },
       "Unresolved volume current support"},
      {"a conductor edge in the blob", [](VolumeGrid& g, VolumeSource&) {
         // Cell (11, 12, 13), with mask bit 2 for its z edge. That edge's centre is 1 cell off in
         // x and 1.5 in z from the source, so r^2 is 3.25 and well inside the support.
         g.cells[(13 * 24 + 12) * 24 + 11].conductor = 4;
       }, "Current profile overlaps a PEC edge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = box(24);
    const VolumeSource previous = gaussian({0.12f, 0.12f, 0.12f}, {1, 0, 0});
    setVolumeSources(g, {previous});
    // Points along z while the stored source points along x, so the orientation shows which of the
    // two the grid holds after the refusal.
    VolumeSource s = gaussian({0.12f, 0.12f, 0.12f}, {0, 0, 1});
    c.change(g, s);
    const std::vector<VolumeSource> list(c.message ? 1 : 9, s);
    EXPECT_EQ(
        messageOf([&] { setVolumeSources(g, list); }),
        c.message ? c.message : "Local volume supports up to eight nonperiodic current sources");
    ASSERT_EQ(g.sources.size(), 1u);
    EXPECT_EQ(g.sources[0].orientation, previous.orientation);
  }
}

TEST(CurrentProfileWeight, FiniteBoxEdgesWeighByTheFacesTheyLieOn) {
  const VolumeGrid g = box(24);
  // Across the current, an edge on a face counts half; along it, the edge starting at the low face
  // counts and the one starting at the high face does not. For z edges the sums are 0.5 + 1 + 0.5
  // = 2 in x, 3 in y and 4 in z, which is the box's volume of 24 cells.
  const VolumeSource s = finiteBox({10, 10, 10}, {12, 13, 14});
  struct Case {
    const char* name;
    std::array<int32_t, 3> cell;
    int component;
    double weight;
  };
  const Case cases[] = {
      {"interior", {11, 11, 12}, 2, 1.0},
      {"on the low x face", {10, 11, 12}, 2, 0.5},
      {"on an edge line of the box", {10, 13, 12}, 2, 0.25},
      {"along the current from the low face", {11, 11, 10}, 2, 1.0},
      {"along the current from the high face", {11, 11, 14}, 2, 0.0},
      {"x edge from the high x face", {12, 11, 12}, 0, 0.0},
      {"x edge on the z faces' corner line", {11, 10, 14}, 0, 0.25},
      {"outside", {9, 11, 12}, 2, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g.currentProfileWeight(s, c.cell, c.component), c.weight);
  }
  // A Gaussian weighs exp(-r^2 / 2) at the edge centre and nothing from 3 sqrt 2 widths out.
  const VolumeSource blob = gaussian({0.12f, 0.12f, 0.12f}, {0, 0, 1});
  // The z edge of cell (12, 12, 12) is centred half a cell above the source, so r^2 is 0.25.
  EXPECT_NEAR(g.currentProfileWeight(blob, {12, 12, 12}, 2), std::exp(-0.125), 1e-6);
  EXPECT_NEAR(g.currentProfileWeight(blob, {16, 12, 12}, 2), std::exp(-(16 + 0.25) / 2.0), 1e-6);
  EXPECT_EQ(g.currentProfileWeight(blob, {16, 13, 13}, 2), 0.0);  // r^2 = 16 + 1 + 2.25
}

TEST(SourceCurrentAtStep, ContinuousDriveTurnsOnSmoothly) {
  VolumeGrid g = box(24);
  setVolumeSources(g, {gaussian({0.12f, 0.12f, 0.12f}, {0, 0, 1})});
  const VolumeSource& s = g.sources[0];
  const double u0 = 0.5 * double(g.dt) * s.frequency;
  // Written out from the formula instead of calling continuous(), because the current per edge
  // also carries the normalisation.
  const double atZero = s.amplitude * s.normalisation[2] * std::sin(s.phase + kTwoPi * u0) *
                        (1.0 - std::exp(-u0 * u0 / 4.0));
  EXPECT_FLOAT_EQ(sourceCurrentAtStep(g, s, 0)[2], float(atZero));
  // The envelope starts as the square of time, so the drive begins without a jump.
  EXPECT_NEAR(1.0 - std::exp(-u0 * u0 / 4.0), u0 * u0 / 4.0, 1e-6);
  // Twenty cycles on, the envelope is 1 to single precision.
  const uint64_t late = uint64_t(20.0 / (double(g.dt) * s.frequency));
  // At about 20 cycles the envelope falls short of 1 by about exp(-100), so the expected value
  // leaves it out.
  const double u = (late + 0.5) * double(g.dt) * s.frequency;
  EXPECT_FLOAT_EQ(sourceCurrentAtStep(g, s, late)[2],
                  float(s.amplitude * s.normalisation[2] * std::sin(s.phase + kTwoPi * u)));
  EXPECT_EQ(sourceCurrentAtStep(g, s, late)[0], 0.0f);
}

TEST(SourceCurrentAtStep, PulseStepsAverageTheBurstExactly) {
  VolumeGrid g = box(24);
  VolumeSource pulse = gaussian({0.12f, 0.12f, 0.12f}, {0, 0, 1});
  pulse.pulseCycles = 2.5f;
  pulse.phase = 0.7f;
  setVolumeSources(g, {pulse});
  const VolumeSource& s = g.sources[0];
  const double burst = s.pulseCycles, phi = s.phase;
  // The raised cosine is zero at u = 0 and at u = burst, so the pulse starts and ends without a
  // jump.
  auto shape = [&](double u) {
    return std::sin(phi + kTwoPi * u) * (1.0 - std::cos(kTwoPi * u / burst)) / 2.0;
  };
  // Simpson's rule over the burst, independent of the closed form of the step means.
  constexpr int kIntervals = 200000;
  double integral = shape(0.0) + shape(burst);
  for (int i = 1; i < kIntervals; ++i)
    integral += (i % 2 ? 4.0 : 2.0) * shape(burst * i / kIntervals);
  integral *= burst / kIntervals / 3.0;

  const float cyclesPerStep = g.dt * s.frequency;
  // Divides amplitude and normalisation out again, so that the sum of step means times the step
  // length in cycles is the plain integral of the shape.
  const double scale = double(s.amplitude) * s.normalisation[2];
  double sum = 0.0;
  uint64_t k = 0;
  // Runs through the step that straddles the end of the burst, whose mean covers the remaining
  // part. With a step of about 0.0183 ns, or 0.0439 cycles, 2.5 cycles take 57 steps. Afterwards k
  // is the first step wholly past the burst, where the current must be exactly zero.
  for (; k * double(g.dt) * s.frequency < burst; ++k) {
    sum += sourceCurrentAtStep(g, s, k)[2] / scale * cyclesPerStep;
  }
  EXPECT_NEAR(sum, integral, 1e-6);
  for (uint64_t after : {k, k + 1, k + 1000}) EXPECT_EQ(sourceCurrentAtStep(g, s, after)[2], 0.0f);
}

// A z dipole of 10 cells with a two-cell gap and two-cell arms in the middle of 40 cells.
struct DipoleFixture {
  VolumeGrid grid = box(40);
  // Sits at cell 20 on all axes and points down z, so a lost sign would show in the moment. Each
  // case needs a fresh fixture, since placing a dipole writes into the grid.
  VolumeSource feed = [] {
    VolumeSource s = gaussian({0.2f, 0.2f, 0.2f}, {0, 0, -1});
    s.amplitude = 5e-6f;
    return s;
  }();
};

TEST(PlaceFiniteDipole, BuildsMetalArmsAroundADrivenGap) {
  DipoleFixture f;
  // In cells the dipole spans 15 to 25 along z with its gap from 19 to 21, and 19 to 21 across.
  // The returned box is that gap over the full width.
  const FiniteDipole d = placeFiniteDipole(f.grid, f.feed, 0.1f, 0.02f, 0.02f);
  EXPECT_EQ(d.source.profile, VolumeCurrentProfile::FiniteBox);
  EXPECT_EQ(d.source.boxLow, (std::array<int32_t, 3>{19, 19, 19}));
  EXPECT_EQ(d.source.boxHigh, (std::array<int32_t, 3>{21, 21, 21}));
  EXPECT_EQ(d.source.orientation, (std::array<float, 3>{0, 0, -1}));
  EXPECT_FLOAT_EQ(d.low[2], 0.15f);
  EXPECT_FLOAT_EQ(d.high[2], 0.25f);
  EXPECT_FLOAT_EQ(d.length, 0.1f);
  EXPECT_FLOAT_EQ(d.gap, 0.02f);
  EXPECT_FLOAT_EQ(d.crossWidths[0], 0.02f);
  EXPECT_FLOAT_EQ(d.crossWidths[1], 0.02f);
  // Metal covers z edges that start at planes 15 to 18 and 21 to 24, surfaces included, and also
  // the transverse edges lying in the gap faces. An edge that begins on a side face and points
  // outward stays free.
  struct Edge {
    const char* name;
    std::array<int32_t, 3> cell;
    int axis;
    bool metal;
  };
  const Edge edges[] = {
      {"arm", {20, 20, 17}, 2, true},
      {"arm surface", {19, 21, 23}, 2, true},
      {"gap", {20, 20, 19}, 2, false},
      {"gap", {21, 19, 20}, 2, false},
      {"upper arm from the gap face", {20, 20, 21}, 2, true},
      {"above the arm", {20, 20, 25}, 2, false},
      {"cap at the lower gap face", {19, 20, 19}, 0, true},
      {"cap at the upper gap face", {20, 20, 21}, 1, true},
      {"past the side of the cap", {20, 21, 21}, 1, false},
      {"transverse inside the gap", {19, 20, 20}, 0, false},
      {"beyond the side", {21, 20, 18}, 0, false},
      {"below the arm", {20, 20, 14}, 1, false},
      {"beside the arm", {18, 20, 17}, 2, false},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(testing::Message() << e.name << " " << e.cell[0] << " " << e.cell[1] << " "
                                    << e.cell[2] << " axis " << e.axis);
    const size_t i = size_t((e.cell[2] * 40 + e.cell[1]) * 40 + e.cell[0]);
    // Bit 0, 1 or 2 of the mask marks the cell's x, y or z edge as metal.
    EXPECT_EQ(((f.grid.cells[i].conductor >> e.axis) & 1u) != 0, e.metal);
  }
  // The gap's current avoids the metal and carries the dipole's moment.
  setVolumeSources(f.grid, {d.source});
  for (uint64_t k : {3u, 50u}) {
    const std::array<double, 3> m = moment(f.grid, f.grid.sources[0], k);
    const double expected = -5e-6 * continuous(f.grid, f.grid.sources[0], k);
    EXPECT_NEAR(m[2], expected, 1e-6 * 5e-6);
    EXPECT_EQ(m[0], 0.0);
    EXPECT_EQ(m[1], 0.0);
  }
}

TEST(PlaceFiniteDipole, RefusesAndLeavesTheGridUnchanged) {
  struct Case {
    const char* name;
    std::function<void(DipoleFixture&)> change;
    // In metres, on 1 cm cells: 0.1, 0.02 and 0.02 make a dipole of 10 cells, 2 wide, with a gap
    // of 2. A gap of 0.08 leaves arms of (10 - 8) / 2 = 1 cell.
    float length, width, gap;
    const char* message;
  };
  const Case cases[] = {
      {"a periodic axis", [](DipoleFixture& f) { f.grid.periodicAxes = 1; }, 0.1f, 0.02f, 0.02f,
       "Invalid finite dipole current or periodic boundary"},
      {"frequency 0", [](DipoleFixture& f) { f.feed.frequency = 0.0f; }, 0.1f, 0.02f, 0.02f,
       "Invalid finite dipole current or periodic boundary"},
      {"gap as long as the dipole", [](DipoleFixture&) {}, 0.1f, 0.02f, 0.1f,
       "Invalid finite dipole dimensions"},
      {"length NaN", [](DipoleFixture&) {}, std::nanf(""), 0.02f, 0.02f,
       "Invalid finite dipole dimensions"},
      {"an oblique antenna", [](DipoleFixture& f) { f.feed.orientation = {0.6f, 0.8f, 0.0f}; },
       0.1f, 0.02f, 0.02f, "Finite dipoles require an X, Y or Z aligned antenna"},
      {"longer than the volume", [](DipoleFixture&) {}, 0.5f, 0.02f, 0.02f,
       "Finite dipole dimensions must fit and span at least two cells"},
      {"a width of 1.5 cells", [](DipoleFixture&) {}, 0.1f, 0.015f, 0.02f,
       "Finite dipole dimensions must fit and span at least two cells"},
      {"outside the volume", [](DipoleFixture& f) { f.feed.position[0] = -0.01f; }, 0.1f, 0.02f,
       0.02f, "Finite dipole dimensions must fit and span at least two cells"},
      {"near the absorber", [](DipoleFixture& f) { f.feed.position[2] = 0.11f; }, 0.1f, 0.02f,
       0.02f, "Finite dipole needs air clearance from the volume boundary"},
      {"a gap of 1.5 cells", [](DipoleFixture&) {}, 0.1f, 0.02f, 0.015f,
       "Finite dipole gap needs at least two cells; refine or reduce the span"},
      {"arms of one cell", [](DipoleFixture&) {}, 0.1f, 0.02f, 0.08f,
       "Each finite dipole arm needs at least two cells"},
      {"a wall beside the arm", [](DipoleFixture& f) {
         // Cell (20, 22, 15) lies beside the lower arm, whose side face is at y = 21, so the space
         // next to the metal is tested as well as the metal itself.
         f.grid.cells[(15 * 40 + 22) * 40 + 20].epsilon[0] = 4.0f;
       }, 0.1f, 0.02f, 0.02f, "Finite dipole intersects a structure or another antenna"},
      {"another dipole a cell away", [](DipoleFixture& f) {
         VolumeSource other = f.feed;
         // This dipole spans y planes 22 to 24 and the one refused afterwards would reach 21, one
         // cell away.
         other.position[1] = 0.23f;
         placeFiniteDipole(f.grid, other, 0.1f, 0.02f, 0.02f);
       }, 0.1f, 0.02f, 0.02f, "Finite dipole intersects a structure or another antenna"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DipoleFixture f;
    c.change(f);
    // Copied after the change, so a wall or a first dipole that the case put there belongs to the
    // state that must survive.
    const std::vector<VolumeCellMaterial> before = f.grid.cells;
    EXPECT_EQ(messageOf([&] { placeFiniteDipole(f.grid, f.feed, c.length, c.width, c.gap); }),
              c.message);
    EXPECT_TRUE(f.grid.cells == before);
  }
  // Two cells of air between two dipoles are enough.
  DipoleFixture f;
  VolumeSource other = f.feed;
  other.position[1] = 0.25f;
  placeFiniteDipole(f.grid, other, 0.1f, 0.02f, 0.02f);
  EXPECT_EQ(messageOf([&] { placeFiniteDipole(f.grid, f.feed, 0.1f, 0.02f, 0.02f); }), "");
}

}  // namespace
}  // namespace pelk
