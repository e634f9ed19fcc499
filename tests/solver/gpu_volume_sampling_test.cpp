#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "../render/gpu_context.hpp"
#include "message_of.hpp"
#include "solver/volume_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "volume_stepper_fixture.hpp"
#include "../volume_engine/volume_engine_fixtures.hpp"

namespace pelk {
namespace {

constexpr std::array<ComputeEngine, 2> kEngines{ComputeEngine::gpu, ComputeEngine::cpu};

class GpuVolumeSampling : public GpuTest {};

// A field linear in position, each component with a slope of its own, which trilinear
// interpolation reproduces exactly wherever the Yee positions are placed right.
float linearField(const std::array<float, 3>& p, int c, bool magnetic) {
  const float k = magnetic ? -0.7f : 1.3f;
  return k * (0.5f + 0.11f * float(c + 1) * p[0] - 0.07f * p[1] + 0.05f * float(3 - c) * p[2]);
}

TEST_F(GpuVolumeSampling, SamplesInterpolateTheFieldOnItsYeeLattice) {
  const VolumeGrid g = cubeGrid(10, 0);
  std::vector<VolumeValue> state(g.cells.size());
  for (int32_t z = 0; z < 10; ++z)
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        VolumeValue& v = state[cellIndex(g, x, y, z)];
        for (int c = 0; c < 3; ++c) {
          // Half of each component in each part: the samples read their sum.
          const float e = linearField(yeePosition({x, y, z}, true, c), c, false);
          const float h = linearField(yeePosition({x, y, z}, false, c), c, true);
          v.electricA[c] = v.electricB[c] = e / 2.0f;
          v.magneticA[c] = v.magneticB[c] = h / 2.0f;
        }
      }
  // Cell centres, corners, the faces of the interior and points between cells (in cells).
  const std::vector<std::array<float, 3>> cells = {
      {4.5f, 4.5f, 4.5f}, {1.0f, 1.0f, 1.0f}, {8.0f, 8.0f, 8.0f}, {2.3f, 6.71f, 5.05f},
      {7.9f, 1.2f, 3.333f}};
  std::vector<VolumePoint> points;
  for (const auto& u : cells) points.push_back({u[0] * kTestSpacingM, u[1] * kTestSpacingM, u[2] * kTestSpacingM});
  for (ComputeEngine engine : kEngines) {
    SCOPED_TRACE(computeEngineName(engine));
    VolumeStepper solver = configuredVolumeStepper(engine, g);
    solver.reset(state, nullptr);
    const VolumeFieldSamples s = solver.sampleFields(points);
    EXPECT_EQ(s.step, 0u);
    ASSERT_EQ(s.electric.size(), points.size());
    ASSERT_EQ(s.magnetic.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(s.electric[i][c], linearField(cells[i], c, false), 2e-6) << i << " " << c;
        EXPECT_NEAR(s.magnetic[i][c], linearField(cells[i], c, true), 2e-6) << i << " " << c;
      }
    EXPECT_EQ(solver.sampleElectric(points), s.electric);
  }
}

// The CPU engine gathers a set of points in the order of their cells and keeps that order for a
// set it sees again: each sample still belongs to its own point, whatever the set's order.
TEST_F(GpuVolumeSampling, TheCpuGatherGivesEveryPointItsOwnSampleInAnyOrder) {
  const VolumeGrid g = cubeGrid(12, 0);
  VolumeStepper solver = configuredVolumeStepper(ComputeEngine::cpu, g);
  solver.reset(randomVolumeState(g, 5), nullptr);
  // A lattice walked with x slowest, against the order of the cells.
  std::vector<VolumePoint> points;
  for (int32_t x = 1; x < 10; x += 2)
    for (int32_t y = 1; y < 10; y += 2)
      for (int32_t z = 1; z < 10; z += 2)
        points.push_back({(float(x) + 0.37f) * kTestSpacingM, (float(y) + 0.61f) * kTestSpacingM,
                          (float(z) + 0.29f) * kTestSpacingM});
  std::vector<VolumeFieldSamples> alone;
  for (const VolumePoint& p : points) alone.push_back(solver.sampleFields({p}));
  std::vector<size_t> forward(points.size()), backward(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    forward[i] = i;
    backward[i] = points.size() - 1 - i;
  }
  std::vector<VolumePoint> reversed(points.rbegin(), points.rend());
  struct Case {
    const char* name;
    const std::vector<VolumePoint>* set;
    const std::vector<size_t>* source;  // the point of each entry
  };
  for (const Case& c : {Case{"a new set", &points, &forward}, Case{"the kept order", &points, &forward},
                        Case{"the set reversed", &reversed, &backward}}) {
    SCOPED_TRACE(c.name);
    const VolumeFieldSamples s = solver.sampleFields(*c.set);
    for (size_t i = 0; i < c.set->size(); ++i) {
      const VolumeFieldSamples& one = alone[(*c.source)[i]];
      EXPECT_EQ(s.electric[i], one.electric[0]) << i;
      EXPECT_EQ(s.magnetic[i], one.magnetic[0]) << i;
    }
  }
}

// What a measurement keeps of a lattice flux sample or a loss edge is that component of the
// full gather, on either engine, each time the kept set is sampled again on a new field.
TEST_F(GpuVolumeSampling, AChosenComponentIsThatOfTheFullSample) {
  const VolumeGrid g = cubeGrid(12, 0);
  std::vector<VolumePoint> points;
  std::vector<uint8_t> electric, magnetic;
  for (int32_t i = 0; i < 40; ++i) {
    const float u[3] = {1.2f + 0.23f * float(i % 7), 1.5f + 0.19f * float(i % 11),
                        9.4f - 0.2f * float(i)};
    points.push_back({u[0] * kTestSpacingM, u[1] * kTestSpacingM, u[2] * kTestSpacingM});
    electric.push_back(uint8_t(i % 3));
    magnetic.push_back(uint8_t((i / 3) % 3));
  }
  for (ComputeEngine engine : kEngines) {
    SCOPED_TRACE(computeEngineName(engine));
    VolumeStepper solver = configuredVolumeStepper(engine, g);
    for (uint32_t seed : {5u, 6u}) {
      SCOPED_TRACE(seed);
      solver.reset(randomVolumeState(g, seed), nullptr);
      const VolumeFieldSamples full = solver.sampleFields(points);
      const VolumeComponentSamples kept = solver.sampleComponents(points, electric, magnetic);
      const VolumeComponentSamples edges = solver.sampleComponents(points, electric, {});
      ASSERT_EQ(kept.electric.size(), points.size());
      ASSERT_EQ(kept.magnetic.size(), points.size());
      EXPECT_TRUE(edges.magnetic.empty());
      for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(kept.electric[i], full.electric[i][electric[i]]) << i;
        EXPECT_EQ(kept.magnetic[i], full.magnetic[i][magnetic[i]]) << i;
        EXPECT_EQ(edges.electric[i], kept.electric[i]) << i;
      }
    }
  }
}

// Sets sampled together each get what sampling them alone gives, six floats a point, on either
// engine; a field that is not finite anywhere a set reads is reported.
TEST_F(GpuVolumeSampling, SetsSampledTogetherGetTheirOwnSamples) {
  const VolumeGrid g = cubeGrid(12, 0);
  std::vector<std::vector<VolumePoint>> points(3);
  for (int32_t i = 0; i < 90; ++i)
    points[size_t(i % 3)].push_back({(1.3f + 0.097f * float(i)) * kTestSpacingM,
                                     (9.1f - 0.083f * float(i)) * kTestSpacingM,
                                     (1.7f + 0.05f * float(i % 17)) * kTestSpacingM});
  points[2].resize(7);  // the sets need not be of one size
  for (ComputeEngine engine : kEngines) {
    SCOPED_TRACE(computeEngineName(engine));
    VolumeStepper solver = configuredVolumeStepper(engine, g);
    solver.reset(randomVolumeState(g, 7), nullptr);
    std::vector<std::vector<float>> six;
    std::vector<VolumeSampleSet> sets;
    for (const std::vector<VolumePoint>& set : points) six.emplace_back(6 * set.size());
    for (size_t k = 0; k < points.size(); ++k) sets.push_back({&points[k], six[k]});
    EXPECT_TRUE(solver.sampleFieldSets(sets));
    for (size_t k = 0; k < points.size(); ++k) {
      const VolumeFieldSamples alone = solver.sampleFields(points[k]);
      for (size_t i = 0; i < points[k].size(); ++i)
        for (size_t c = 0; c < 3; ++c) {
          EXPECT_EQ(six[k][6 * i + c], alone.electric[i][c]) << k << " " << i;
          EXPECT_EQ(six[k][6 * i + 3 + c], alone.magnetic[i][c]) << k << " " << i;
        }
    }
    // The CPU engine's own arrays hold what its steps left: one infinite magnetic value.
    if (VolumeCpuEngine* cpu = volumeCpuEngine(solver)) {
      const VolumePoint& p = points[1][4];
      const size_t x = size_t(p[0] / kTestSpacingM), y = size_t(p[1] / kTestSpacingM),
                   z = size_t(p[2] / kTestSpacingM);
      cpu->magnetic.total[1].data()[(z * 12 + y) * 12 + x] = std::numeric_limits<float>::infinity();
      EXPECT_FALSE(solver.sampleFieldSets(sets));
    }
  }
}

TEST_F(GpuVolumeSampling, RequestsAreBoundedToTheInterior) {
  const VolumeGrid g = cubeGrid(10, 0);
  const float low = kTestSpacingM, high = 8.0f * kTestSpacingM;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<VolumePoint> points;
    const char* refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"no points", {}, "Invalid volume sample request"},
      {"65,537 points", std::vector<VolumePoint>(65537, {0.05f, 0.05f, 0.05f}), "Invalid volume sample request"},
      {"65,536 points", std::vector<VolumePoint>(65536, {0.05f, 0.05f, 0.05f}), ""},
      {"the two ends of the interior", {{low, low, low}, {high, high, high}}, ""},
      {"just below one spacing", {{low, std::nextafter(low, 0.0f), low}}, "Volume sample outside interior"},
      {"just beyond n - 2 spacings", {{low, low, std::nextafter(high, 1.0f)}}, "Volume sample outside interior"},
      {"a NaN coordinate", {{nan, low, low}}, "Volume sample outside interior"},
  };
  for (ComputeEngine engine : kEngines) {
    SCOPED_TRACE(computeEngineName(engine));
    VolumeStepper unconfigured;
    EXPECT_EQ(messageOf([&] { unconfigured.sampleElectric({{low, low, low}}); }),
              "Invalid volume sample request");
    EXPECT_EQ(messageOf([&] { unconfigured.sampleSourceFields(); }), "Volume GPU not configured");
    VolumeStepper solver = configuredVolumeStepper(engine, g);
    EXPECT_TRUE(solver.sampleSourceFields().empty());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<uint8_t> components(c.points.size(), 0);
      EXPECT_EQ(messageOf([&] { solver.sampleElectric(c.points); }), c.refusal);
      EXPECT_EQ(messageOf([&] { solver.sampleFields(c.points); }), c.refusal);
      EXPECT_EQ(messageOf([&] { solver.sampleComponents(c.points, components, components); }),
                c.refusal);
    }
    // One component of each field per point, each 0..2; the magnetic ones may be left out.
    const std::vector<VolumePoint> two{{low, low, low}, {high, high, high}};
    const std::pair<std::vector<uint8_t>, std::vector<uint8_t>> choices[] = {
        {{0, 2}, {1, 3}}, {{3, 0}, {}}, {{0}, {0, 0}}, {{0, 1}, {2}}};
    for (const auto& [electric, magnetic] : choices)
      EXPECT_EQ(messageOf([&] { solver.sampleComponents(two, electric, magnetic); }),
                "Invalid volume sample request");
  }
  // The device's buffers grow in powers of two from 64 records and never shrink.
  VolumeStepper solver = configuredVolumeStepper(ComputeEngine::gpu, g);
  const std::pair<size_t, uint64_t> growth[] = {{65, 128}, {100, 128}, {129, 256}, {3, 256}};
  for (const auto& [count, capacity] : growth) {
    solver.sampleElectric(std::vector<VolumePoint>(count, {0.05f, 0.05f, 0.05f}));
    EXPECT_EQ(std::get<VolumeGlEngine>(solver.engine->implementation).sampleCapacity, capacity)
        << count;
  }
}

// The work a short dipole does on the field is the power it radiates: eta0 k^2 p^2 / (12 pi)
// for a moment p, reduced by exp(-k^2 w^2) for a Gaussian current of width w. The reactive
// work of its near field averages out over whole periods of the doubled frequency.
TEST_F(GpuVolumeSampling, SourceWorkOfADipoleIsItsRadiatedPower) {
  constexpr double kGHz = 2.4, kC = 0.299792458, kEta0 = 376.730313668;
  const double lambda = kC / kGHz;
  const float d = float(lambda / 12.0);
  VolumeGrid g = makeVolumeGrid({40, 40, 40}, {d, d, d}, 1.0f, false, 8);
  g.cpml = true;
  g.cpmlFrequency = float(kGHz);
  VolumeSource s = gaussianSource({20.0f * d, 20.0f * d, 20.0f * d}, {0.0f, 0.0f, 1.0f});
  s.width = 0.6f * d;
  s.frequency = float(kGHz);
  g = withSources(g, {s});
  const double k = 2.0 * std::numbers::pi / lambda;
  const double p = s.amplitude, w = s.width;
  const double radiated = kEta0 * k * k * p * p / (12.0 * std::numbers::pi) * std::exp(-k * k * w * w);
  const double omega = 2.0 * std::numbers::pi * kGHz;
  const uint32_t warmUp = 180, measured = 130;
  {
    // The device's kernel is held to this engine's sums below.
    VolumeStepper solver = configuredVolumeStepper(ComputeEngine::cpu, g);
    solver.step(warmUp);
    double previous = solver.sampleSourceFields()[0];
    // Least squares of the work per step on (1, cos 2 omega t, sin 2 omega t).
    double m[3][3] = {}, r[3] = {};
    for (uint32_t n = 0; n < measured; ++n) {
      const uint64_t step = solver.stepCount;
      const double current =
          sourceCurrentAtStep(g, g.sources[0], step)[2] / g.sources[0].normalisation[2];
      solver.step(1);
      const double next = solver.sampleSourceFields()[0];
      const double work = -current * (previous + next) / 2.0;
      previous = next;
      const double t = (double(step) + 0.5) * double(g.dt);
      const double basis[3] = {1.0, std::cos(2.0 * omega * t), std::sin(2.0 * omega * t)};
      for (int i = 0; i < 3; ++i) {
        r[i] += basis[i] * work;
        for (int j = 0; j < 3; ++j) m[i][j] += basis[i] * basis[j];
      }
    }
    // Cramer's rule for the constant term.
    auto det = [](const double a[3][3]) {
      return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
             a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
             a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double m0[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m0[i][j] = j == 0 ? r[i] : m[i][j];
    const double power = det(m0) / det(m);
    EXPECT_NEAR(power / radiated, 1.0, 0.03) << power << " W against " << radiated << " W";
  }
}

// A refused reset changes nothing; a non-finite field value would spread over the whole grid
// within a few steps, so it is refused like a non-finite absorber state.
TEST_F(GpuVolumeSampling, ResetRefusesStatesThatDoNotFitTheGrid) {
  VolumeGrid plain = cubeGrid(8, 0);
  VolumeGrid cpml = cubeGrid(12, 3);
  cpml.cpml = true;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    const VolumeGrid* grid;
    int change;  // 0 none, 1 one entry short, 2 NaN in the field, 3 NaN in the CPML state
    bool withCpml;
    const char* refusal;
  };
  const Case cases[] = {
      {"a CPML state without CPML", &plain, 0, true, "Invalid initial CPML state"},
      {"a NaN in the CPML state", &cpml, 3, true, "Nonfinite initial CPML state"},
      {"one entry short", &plain, 1, false, "Invalid volume reset state"},
      {"a NaN in the field", &cpml, 2, true, "Nonfinite initial volume state"},
  };
  for (ComputeEngine engine : kEngines) {
    SCOPED_TRACE(computeEngineName(engine));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      VolumeStepper solver = configuredVolumeStepper(engine, *c.grid);
      const std::vector<VolumeValue> before = randomVolumeState(*c.grid, 2);
      solver.reset(before, nullptr);
      std::vector<VolumeValue> state = before, absorber(before.size());
      if (c.change == 1) state.pop_back();
      if (c.change == 2) state[5].magneticB[1] = nan;
      if (c.change == 3) absorber[7].electricA[2] = nan;
      EXPECT_EQ(messageOf([&] { solver.reset(state, c.withCpml ? &absorber : nullptr); }), c.refusal);
      EXPECT_EQ(unequalCells(solver.read(), before), 0u);
    }
  }
}

TEST_F(GpuVolumeSampling, BothEnginesProjectTheFieldOnEachSource) {
  const VolumeGrid g =
      withSources(cubeGrid(22, 4), {gaussianSource({0.11f, 0.105f, 0.112f}, {0.3f, -0.2f, 1.0f}),
                                    boxSource({8, 8, 9}, {13, 12, 14}, {0.6f, 0.8f, 0.0f})});
  std::array<std::vector<double>, 2> work;
  for (size_t e = 0; e < 2; ++e) {
    VolumeStepper solver = configuredVolumeStepper(kEngines[e], g);
    solver.step(25);
    work[e] = solver.sampleSourceFields();
    ASSERT_EQ(work[e].size(), 2u);
  }
  for (size_t s = 0; s < 2; ++s) {
    EXPECT_NE(work[1][s], 0.0);
    EXPECT_NEAR(work[0][s], work[1][s], 1e-5 * std::fabs(work[1][s])) << s;
  }
}

}  // namespace
}  // namespace pelk
