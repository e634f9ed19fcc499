#include "solver/pulse_comparison.hpp"
#include "solver/pulse_comparison_report.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "../render/gpu_context.hpp"
#include "file_size_limit.hpp"
#include "materials/wall_materials.hpp"
#include "message_of.hpp"
#include "platform/worker_pool.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

// An eight-cycle pulse of a lone emitter in air, over by 3.33 ns.
Project pulsedDipole(float cycles = 8.0f) {
  Project p;
  p.primarySource.pos = {1.0f, 1.0f};
  p.primarySource.height = 1.0f;
  p.primarySource.frequency = 2.4f;
  p.primarySource.fieldPulseCycles = cycles;
  return p;
}

VolumeStudySettings pulseStudy(int32_t resolution, int32_t absorber) {
  VolumeStudySettings s;
  s.resolution = resolution;
  s.span = 0.2f;
  s.radius = 0.01f;
  s.cpml = true;
  s.fixedAbsorberCells = absorber;
  return s;
}

GlContext* device() { return &sharedHeadlessGlContext(); }

void runToCompletion(PulseComparison& c) {
  while (c.running) c.tick(32);
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PulseComparison, BeginRefusesStudiesItCannotCompare) {
  const char* range =
      "Pulse comparison requires 32 to 256 points on the longest side and a duration in (0,100] ns.";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  VolumeStudySettings dipoles = pulseStudy(32, 4);
  dipoles.finiteDipoles = true;
  VolumeStudySettings tiny = pulseStudy(32, 4);
  tiny.span = 0.02f;
  tiny.radius = 0.001f;
  using M = PulseComparisonMode;
  struct Case {
    const char* name;
    VolumeStudySettings settings;
    double duration;
    M mode;
    float cycles;
    const char* message;
  };
  const Case cases[] = {
      {"31 points", pulseStudy(31, 4), 4.5, M::DomainSize, 8.0f, range},
      {"257 points", pulseStudy(257, 4), 4.5, M::DomainSize, 8.0f, range},
      {"no duration", pulseStudy(32, 4), 0.0, M::DomainSize, 8.0f, range},
      {"negative", pulseStudy(32, 4), -1.0, M::DomainSize, 8.0f, range},
      {"infinite", pulseStudy(32, 4), inf, M::DomainSize, 8.0f, range},
      {"not a number", pulseStudy(32, 4), nan, M::DomainSize, 8.0f, range},
      {"above 100 ns", pulseStudy(32, 4), std::nextafter(100.0, 200.0), M::DomainSize, 8.0f,
       range},
      {"finite dipoles", dipoles, 4.5, M::DomainSize, 8.0f,
       "Finite-feed pulse domain comparison is not yet supported."},
      {"mode 3", pulseStudy(32, 4), 2.0, M(3), 8.0f, "Invalid pulse comparison mode."},
      {"absorber 49", pulseStudy(32, 49), 4.5, M::DomainSize, 8.0f,
       "Invalid initial absorber width for pulse comparison."},
      {"no room", pulseStudy(32, 11), 4.5, M::DomainSize, 8.0f,
       "Insufficient interior space for pulse observation points."},
      {"absorber 13 doubled", pulseStudy(64, 13), 4.5, M::AbsorberThickness, 8.0f,
       "Absorber doubling exceeds 48 absorbing-border points or 512 points on the longest side; "
       "start with a thinner absorber or smaller grid."},
      {"80000 steps", tiny, 100.0, M::DomainSize, 8.0f,
       "Pulse comparison exceeds 50000 time steps; reduce duration."},
      {"four long windows", tiny, 16.0, M::ObservationTime, 8.0f,
       "Four observation windows exceed 50000 time steps; reduce duration."},
      {"continuous source", pulseStudy(32, 4), 4.5, M::DomainSize, 0.0f,
       "Every included source must have a finite pulse."},
      {"window shorter than a transit", pulseStudy(32, 4), 3.9, M::DomainSize, 8.0f,
       "Observe at least one domain transit after the final pulse ends."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PulseComparison p;
    EXPECT_EQ(messageOf([&] {
                p.begin(device(), ComputeEngine::cpu, pulsedDipole(c.cycles), c.settings,
                        c.duration, {}, c.mode);
              }),
              c.message);
    EXPECT_FALSE(p.running);
    EXPECT_FALSE(p.complete);
  }
  // The limits themselves are accepted.
  PulseComparison p;
  p.begin(device(), ComputeEngine::cpu, pulsedDipole(), tiny, 16.0, {}, M::DomainSize);
  EXPECT_TRUE(p.running);
  EXPECT_GT(p.windowSteps, 12500u);
}

TEST(PulseComparison, EachModeVariesOneParameterAtTheSameSpacing) {
  struct Case {
    PulseComparisonMode mode;
    int32_t resolution, absorber;
    std::array<int32_t, 3> resolutions, absorbers;
  };
  const Case cases[] = {
      {PulseComparisonMode::DomainSize, 40, 4, {40, 72, 104}, {4, 4, 4}},
      {PulseComparisonMode::AbsorberThickness, 64, 12, {64, 88, 136}, {12, 24, 48}},
      {PulseComparisonMode::ObservationTime, 40, 4, {40, 40, 40}, {4, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    PulseComparison p;
    p.begin(device(), ComputeEngine::cpu, pulsedDipole(), pulseStudy(c.resolution, c.absorber),
            4.5, {}, c.mode);
    ASSERT_TRUE(p.running);
    EXPECT_EQ(p.runResolution, c.resolutions);
    EXPECT_EQ(p.runAbsorberCells, c.absorbers);
    for (int k = 0; k < 3; ++k)
      EXPECT_DOUBLE_EQ(p.runSpan[k] / (p.runResolution[k] - 1), double(0.2f) / (c.resolution - 1));
    const double T = p.windowSteps * p.dt;
    EXPECT_GE(T, 4.5);
    EXPECT_LT(T, 4.5 + 4 * p.dt);
    if (c.mode == PulseComparisonMode::ObservationTime) {
      EXPECT_EQ(p.windowSteps % 4, 0u);
      EXPECT_EQ(p.runDuration, (std::array<double, 3>{T, 2 * T, 4 * T}));
    } else {
      EXPECT_EQ(p.runDuration, (std::array<double, 3>{T, T, T}));
    }
    EXPECT_EQ(p.probeCount, 26u);  // all but the middle point, where the current is
  }
}

// A good absorber far enough out changes the sampled waveforms by well under 1 %, and less with
// every enlargement; a two-cell graded border reflects several per cent back to the probes.
TEST(PulseComparison, AFarBoundaryPassesAndATooCloseOneDoesNot) {
  struct Case {
    const char* name;
    bool cpml;
    int32_t absorber;
    bool small;
  };
  const Case cases[] = {
      {"absorber of 6 cells", true, 6, true},
      {"two-cell border", false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A shorter pulse in a smaller box keeps the runs short.
    VolumeStudySettings s = pulseStudy(32, c.absorber);
    s.span = 0.15f;
    s.radius = 0.008f;
    s.cpml = c.cpml;
    PulseComparison p;
    p.begin(device(), ComputeEngine::cpu, pulsedDipole(4.0f), s, 2.3, {},
            PulseComparisonMode::DomainSize);
    runToCompletion(p);
    ASSERT_TRUE(p.complete);
    std::printf("%s: %.4g -> %.4g (worst %.4g -> %.4g), late %.4g -> %.4g\n", c.name,
                p.comparisons[0].aggregate, p.comparisons[1].aggregate,
                p.comparisons[0].worstProbe, p.comparisons[1].worstProbe,
                p.lateComparisons[0].aggregate, p.lateComparisons[1].aggregate);
    EXPECT_EQ(p.sampledSensitivitySmall(), c.small);
    EXPECT_EQ(p.aggregates[1], p.comparisons[1].aggregate);
    EXPECT_FALSE(p.stepper.configured());  // released at completion
    EXPECT_TRUE(p.traces[0].empty());
    const nlohmann::json report = nlohmann::json::parse(pulseComparisonReport(p));
    EXPECT_EQ(report["comparison"], "domain_size");
    for (const nlohmann::json& c : report["comparisons"]) {
      EXPECT_EQ(c["metric"], "relative_L2_E_waveform_change");
      EXPECT_EQ(c["late_window"]["start_ns"], p.lateStart);
      EXPECT_EQ(c["start_ns"], 0.0);
    }
  }
}

// A small, short study for the runs that only need to finish: a wall across the box, kept as a
// clipped structure, which only the observation-time comparison accepts.
struct CroppedStudy {
  Project project = pulsedDipole(4.0f);
  VolumeStudySettings settings = pulseStudy(36, 4);
  CroppedStudy() {
    settings.span = 0.15f;
    settings.radius = 0.008f;
    Wall w;
    w.id = "w";
    w.a = {0.5f, 1.09f};
    w.b = {1.5f, 1.09f};
    w.thickness = 0.1f;
    w.height = 2.5f;
    w.layers = {newWallLayer(0.1f, 1.2f, 0.0f)};  // a light panel keeps the grid coarse
    project.walls = {w};
  }
  void begin(PulseComparison& p, PulseComparisonMode mode) const {
    p.begin(device(), ComputeEngine::cpu, project, settings, 2.3, {}, mode);
  }
};

// Each longer window repeats the shorter one's samples bit for bit, so the stepping may not
// depend on anything but the grid and the step: not even on the number of threads.
TEST(PulseComparison, ObservationTimeRepeatsItsRunsBitForBitOnAnyThreadCount) {
  const CroppedStudy study;
  EXPECT_EQ(messageOf([&] {
              PulseComparison p;
              study.begin(p, PulseComparisonMode::DomainSize);
            }),
            "A structure crosses the pulse comparison domain; enlarge the initial study. "
            "Observation time can assess this fixed crop, but cannot validate its boundaries.");
  WorkerPool single(0);
  PulseComparison alone, shared;
  alone.pool = &single;
  for (PulseComparison* p : {&alone, &shared}) {
    study.begin(*p, PulseComparisonMode::ObservationTime);
    EXPECT_EQ(p->progress(), 0.0);
    while (p->running && p->run == 0) p->tick(32);
  }
  ASSERT_EQ(alone.traces[0].size(), shared.traces[0].size());
  EXPECT_EQ(alone.traces[0].size(), alone.windowSteps / 4 * alone.probeCount);
  EXPECT_EQ(std::memcmp(alone.traces[0].data(), shared.traces[0].data(),
                        alone.traces[0].size() * sizeof(alone.traces[0][0])),
            0);
  EXPECT_NEAR(shared.progress(), 1.0 / 7.0, 1e-12);
  alone.cancel();
  EXPECT_FALSE(alone.running);
  EXPECT_TRUE(alone.clippedEntities.empty());
  EXPECT_TRUE(alone.traces[0].empty());
  EXPECT_EQ(messageOf([&] { reportJson(alone, "never.json"); }),
            "Complete the pulse comparison before saving its report.");

  runToCompletion(shared);
  ASSERT_TRUE(shared.complete);
  EXPECT_EQ(shared.clippedEntities, (std::vector<std::string>{"wall:w"}));
  EXPECT_EQ(shared.structureList, "wall:w;");
  EXPECT_EQ(shared.sourceIds, (std::vector<std::string>{"primary"}));
  // The pulse is over early: the second added window holds less of the signal than the first.
  EXPECT_GT(shared.comparisons[0].aggregate, shared.comparisons[1].aggregate);
  EXPECT_GT(shared.comparisons[1].aggregate, 0.0);
  EXPECT_EQ(shared.lateComparisons[0].aggregate, 0.0);  // no late window in this mode

  // The report: sorted members, the observation-time metric, no late window, the same bytes on
  // every save, and a failed save keeps the previous file.
  test::TempFolder folder;
  const std::filesystem::path path = folder.path / "report.json";
  reportJson(shared, path);
  const std::string text = fileText(path);
  EXPECT_EQ(text, pulseComparisonReport(shared));
  const nlohmann::json report = nlohmann::json::parse(text);
  EXPECT_EQ(report.dump(2) + "\n", text);  // already in byte order of the names
  EXPECT_EQ(report["kind"], "pulse_boundary_sensitivity");
  EXPECT_EQ(report["schema_version"], 1);
  EXPECT_EQ(report["comparison"], "observation_time");
  EXPECT_EQ(report["clipped_entities"], nlohmann::json::array({"wall:w"}));
  EXPECT_EQ(report["probe_count"], shared.probeCount);
  EXPECT_EQ(report["probe_positions_world_m"][0][0], double(shared.probePositions[0][0]));
  ASSERT_EQ(report["comparisons"].size(), 2u);
  ASSERT_EQ(report["runs"].size(), 3u);
  for (int i = 0; i < 2; ++i) {
    const nlohmann::json& c = report["comparisons"][i];
    EXPECT_FALSE(c.contains("late_window"));
    EXPECT_EQ(c["metric"], "added_window_E_squared_fraction");
    EXPECT_EQ(c["start_ns"], shared.runDuration[i]);
    EXPECT_EQ(c["end_ns"], shared.runDuration[i + 1]);
    EXPECT_EQ(c["result"]["aggregate"], shared.comparisons[i].aggregate);
  }
  const nlohmann::json& run = report["runs"][2];
  EXPECT_EQ(run["duration_ns"], 4 * shared.observation);
  EXPECT_EQ(run["boundary_faces"][5]["face"], "+Z");
  EXPECT_EQ(run["cell_spacing_m"], double(0.15f) / 35.0);
  reportJson(shared, path);
  EXPECT_EQ(fileText(path), text);
  test::withFileSizeLimit(1024, [&] {
    EXPECT_EQ(messageOf([&] { reportJson(shared, path); }),
              "Could not save the pulse comparison report.");
  });
  EXPECT_EQ(fileText(path), text);
}

TEST(PulseComparison, BoundaryChecksAndProgressReadTheRunRecords) {
  struct Case {
    const char* name;
    VolumeBoundaryFace face;
    bool required;
  };
  const Case cases[] = {
      {"material only", {1, 1, 0, 0, 0, 0}, false},
      {"changing", {1, 0, 1, 0, 0, 0}, true},
      {"directional", {1, 0, 0, 1, 0, 0}, true},
      {"dispersive", {1, 1, 0, 0, 1, 0}, true},
      {"metal", {1, 0, 0, 0, 0, 1}, true},
      {"metal on a face without absorber", {0, 0, 0, 0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PulseComparison p;
    p.runBoundaryFaces[2][3] = c.face;
    EXPECT_EQ(p.boundaryChecksRequired(), c.required);
  }
  // Nothing planned yet reads 0 %, not a division by zero.
  PulseComparison p;
  p.running = true;
  for (PulseComparisonMode mode :
       {PulseComparisonMode::DomainSize, PulseComparisonMode::ObservationTime}) {
    p.mode = mode;
    EXPECT_EQ(p.progress(), 0.0);
  }
  // The absorber's second run, once the first is done, is at least a third of the way.
  p.mode = PulseComparisonMode::AbsorberThickness;
  p.run = 1;
  p.runSteps = p.windowSteps = 400;
  EXPECT_NEAR(p.progress(), 1.0 / 3.0, 1e-12);
  p.mode = PulseComparisonMode::ObservationTime;
  p.run = 2;
  p.stepsDone = 800;
  EXPECT_NEAR(p.progress(), 5.0 / 7.0, 1e-12);
}

}  // namespace
}  // namespace pelk
