/*
 * Tests the FieldStepper from configuration to read-back on the GPU and CPU engines. Configure
 * turns a project and settings into a study, advance steps the field towards a target time within
 * a step budget, and the read functions return states, probes, samples, colours and diagnostics.
 * Most results are compared with CPU formulas or with a reference run on the same study. Other
 * tests cover replays, batch timing, what a new configuration rebuilds and how the stepper
 * recovers from a failed one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "field2d/field_diagnostics.hpp"
#include "field2d/field_readout.hpp"
#include "field2d/field_stepping.hpp"
#include "field_fixture.hpp"
#include "gpu_context.hpp"
#include "render/field_stepper.hpp"

namespace pelk {
namespace {

// The field validation's tolerance between the kernels and the CPU steppers, and a tighter one
// relative to the field's largest value: single-precision rounding stays near 1e-6 of it, while
// a fault in a rarely reached term (a pole's decay off by 1 % in one wall) gives 4e-4.
constexpr float kFieldTolerance = 1e-4f;
// Scales with the field's peak, so weak fields are held to a tighter bound: a peak of 0.01 allows
// an error of 1e-7, far below the absolute tolerance.
constexpr float kRelativeTolerance = 1e-5f;

class GpuFieldStepper : public GpuTest {
 protected:
  // The stepper is attached to the shared context but not yet configured, so a test must call
  // configure before it can advance.
  FieldStepper make(ComputeEngine engine) {
    FieldStepper field;
    field.attach(&sharedHeadlessGlContext(), engine);
    return field;
  }
};

struct FieldCase {
  const char* name;
  FieldWall wall;
  std::function<void(FieldSettings&)> settings;
};

// Later tests pick entries by position: 1 is plain TM, 5 the TM Debye wall, 6 the TE Debye wall
// with the absorber and 8 the TE tensor wall with the absorber. Add new cases at the end, or those
// tests silently change their subject.
const FieldCase kSolverCases[] = {
    {"scalar wave", FieldWall::plain, [](FieldSettings&) {}},
    {"TM", FieldWall::plain, [](FieldSettings& s) { s.electromagnetic = true; }},
    {"TE", FieldWall::plain,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = true; }},
    {"TM with the convolutional absorber", FieldWall::plain,
     [](FieldSettings& s) { s.electromagnetic = s.convolutionPml = true; }},
    {"TE with the convolutional absorber", FieldWall::plain,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = s.convolutionPml = true; }},
    {"TM Debye wall", FieldWall::dispersive, [](FieldSettings& s) { s.electromagnetic = true; }},
    {"TE Debye wall with the convolutional absorber", FieldWall::dispersive,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = s.convolutionPml = true; }},
    {"TE tensor wall", FieldWall::anisotropic,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = true; }},
    {"TE tensor wall with the convolutional absorber", FieldWall::anisotropic,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = s.convolutionPml = true; }},
};

// The case's own settings are applied after the resolution, so a case could override it. Tests
// that don't need the finer grid pass 32.
FieldSettings caseSettings(const FieldCase& c, int32_t resolution = 48) {
  FieldSettings s;
  s.resolution = resolution;
  c.settings(s);
  return s;
}

TEST_F(GpuFieldStepper, HundredStepsMatchTheCpuSteppersOnBothEngines) {
  constexpr int kSteps = 100;
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    for (const FieldCase& c : kSolverCases) {
      SCOPED_TRACE(std::string(computeEngineName(engine)) + " " + c.name);
      const FieldSettings settings = caseSettings(c);
      const Project project = fieldProject(c.wall);
      FieldStepper field = make(engine);
      ASSERT_TRUE(field.configure(project, kFieldPlanMin, kFieldPlanMax, settings));
      const FieldStudy& s = field.study;
      // If the study were unresolved, advance would return true without taking a step, so this
      // must hold before steps are counted.
      ASSERT_TRUE(s.bandwidthResolved && s.thinResolved);
      ASSERT_EQ(s.debyePoles, c.wall == FieldWall::dispersive ? 1 : 0);
      ASSERT_EQ(s.tensorCoupling, c.wall == FieldWall::anisotropic);
      // Aims at 100.25 time steps so that rounding in the product cannot leave the run at 99. The
      // budget of 128 lets one call finish.
      EXPECT_TRUE(field.advance((kSteps + 0.25) * double(s.dt), settings, 128));
      EXPECT_EQ(field.stepCount, uint64_t(kSteps));

      // Takes the study from the stepper, so a difference can come from the stepping but not from
      // the setup.
      CpuFieldRun cpu(s, settings.electromagnetic);
      for (int i = 0; i < kSteps; ++i) cpu.step();
      // The field must have reached beyond the source, or the comparison says little.
      float largest = 0.0f;
      const std::vector<glm::vec2> scalar = field.readScalarState();
      ASSERT_EQ(scalar.size(), size_t(s.cells) * size_t(s.cells));
      float worst = 0.0f;
      for (size_t k = 0; k < scalar.size(); ++k) {
        largest = std::max(largest, std::fabs(cpu.value(k)));
        worst = std::max(worst, std::fabs(scalar[k].x - cpu.value(k)));
        if (!settings.electromagnetic) {
          worst = std::max(worst, std::fabs(scalar[k].y - cpu.scalar.v[k]));
        }
      }
      EXPECT_GT(largest, 1e-3f);
      EXPECT_LT(worst, kFieldTolerance);
      EXPECT_LT(worst, kRelativeTolerance * largest);
      if (settings.electromagnetic) {
        const std::vector<glm::vec4> em = field.readElectromagneticState();
        float emWorst = 0.0f;
        for (size_t k = 0; k < em.size(); ++k) {
          // The CPU state keeps four separate arrays while the read-back packs them into one
          // vector per cell, in the order a, b, p, q.
          const glm::vec4 ref{cpu.state.a[k], cpu.state.b[k], cpu.state.p[k], cpu.state.q[k]};
          for (int v = 0; v < 4; ++v) {
            // A NaN would not raise emWorst, since std::max keeps its first argument when the
            // comparison with NaN is false.
            ASSERT_TRUE(std::isfinite(em[k][v]));
            emWorst = std::max(emWorst, std::fabs(em[k][v] - ref[v]));
          }
        }
        EXPECT_LT(emWorst, kFieldTolerance);
        EXPECT_LT(emWorst, kRelativeTolerance * largest);
      }
      // The CPU engine is the steppers themselves.
      if (engine == ComputeEngine::cpu) {
        // Exact equality is right here, because this engine runs the same steppers as the
        // reference.
        EXPECT_EQ(worst, 0.0f);
      }
      EXPECT_EQ(takeGlError(), 0u);
    }
  }
}


// The CPU steppers' run to `steps` steps, keeping what the diagnostics average over the last step.
struct ReferenceRun {
  CpuFieldRun run;
  // The sum a + b in each cell just before the last step. It stays empty when the run has no
  // steps.
  std::vector<float> before;
  // The polarization at the same moment as before, so that both halves of the average belong to
  // one step.
  PolarizationState previous;

  ReferenceRun(const FieldStudy& s, int steps) : run(s, true) {
    for (int i = 0; i < steps; ++i) {
      // Taken before step() overwrites the state. For 100 steps the copy happens at i = 99, when
      // 99 steps are done.
      if (i + 1 == steps) {
        before.resize(run.state.a.size());
        for (size_t k = 0; k < before.size(); ++k) before[k] = run.state.a[k] + run.state.b[k];
        previous = run.polarization;
      }
      run.step();
    }
  }
  // Passes pointers into this object, with the old and the new state side by side, and the step
  // counter less one to name the step that the averages start from.
  std::vector<DiagnosticTile> diagnostics() const {
    return fieldDiagnostics({&run.study, &run.state, &before, &run.polarization, &previous,
                             run.steps - 1});
  }
};

// Weights the four cells around the point, which probeTexels finds. A point outside the study
// gives NaN, as the stepper's own probes do.
float bilinearProbe(const FieldStudy& s, const std::vector<glm::vec2>& field, glm::vec2 point) {
  const ProbeTexels t = probeTexels(s, point);
  if (!t.inside) return std::numeric_limits<float>::quiet_NaN();
  float sum = 0.0f;
  for (int c = 0; c < 4; ++c) sum += t.weight[c] * field[size_t(t.row[c] * s.cells + t.column[c])].x;
  return sum;
}

TEST_F(GpuFieldStepper, ProbesSamplesColoursAndDiagnosticsMatchTheCpuFormulas) {
  // The three cases with a Debye or tensor wall, which bring the polarization and coupling terms
  // into the diagnostics.
  const FieldCase cases[] = {kSolverCases[5], kSolverCases[6], kSolverCases[8]};
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    for (const FieldCase& c : cases) {
      SCOPED_TRACE(std::string(computeEngineName(engine)) + " " + c.name);
      FieldSettings settings = caseSettings(c);
      FieldStepper field = make(engine);
      field.configure(fieldProject(c.wall), kFieldPlanMin, kFieldPlanMax, settings);
      const FieldStudy& s = field.study;
      ASSERT_TRUE(field.advance(100.25 * double(s.dt), settings, 128));
      const std::vector<glm::vec2> scalar = field.readScalarState();
      const std::vector<glm::vec4> em = field.readElectromagneticState();
      // Repacks the read-back into the layout that gatherFieldSample takes, so that samples are
      // compared with the stepper's own field and not with the reference run.
      ElectromagneticField state = zeroElectromagneticField(s.cells);
      for (size_t k = 0; k < em.size(); ++k) {
        state.a[k] = em[k].x;
        state.b[k] = em[k].y;
        state.p[k] = em[k].z;
        state.q[k] = em[k].w;
        // The scalar texture must hold exactly a + b, because probes and colours are checked
        // against it below.
        ASSERT_EQ(scalar[k].x, em[k].x + em[k].y);
      }

      // Probes: a cell centre, a point between cells, one outside the study.
      auto centre = [&](float i, float j) {
        // Cell i has its centre at (i + 0.5) * dx from regionMin, so whole numbers name centres
        // and fractions name points between them.
        return s.regionMin + glm::vec2((i + 0.5f) * s.dx, (j + 0.5f) * s.dy);
      };
      // Point b lies a quarter of the way to the next column and three quarters of the way to the
      // next row, which gives four different weights. Swapped axes would therefore show.
      const glm::vec2 a = centre(20.0f, 21.0f), b = centre(20.25f, 21.75f);
      const glm::vec2 probes = field.readProbes(a, b);
      // Cells are stored row by row, so with 48 cells a side row 21, column 20 is entry 21 * 48 +
      // 20 = 1028.
      EXPECT_NEAR(probes.x, scalar[size_t(21 * s.cells + 20)].x, 1e-6f);
      EXPECT_NEAR(probes.y, bilinearProbe(s, scalar, b), 1e-6f);
      // Moves a to the second slot, which shows that an outside point gives NaN for itself without
      // disturbing the other probe.
      const glm::vec2 outside = field.readProbes(s.regionMax, a);
      EXPECT_TRUE(std::isnan(outside.x));
      EXPECT_NEAR(outside.y, probes.x, 1e-6f);

      // Samples, at cell coordinates (20.25, 21.75) and (30.7, 31.1).
      const std::vector<glm::vec2> points = {centre(20.25f, 21.75f), centre(30.7f, 31.1f)};
      const std::vector<glm::vec4> gathered = field.gatherSamples(points);
      ASSERT_EQ(gathered.size(), 2u);
      for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec4 ref = gatherFieldSample(s, state, sampleCellCoordinates(s, points[i]));
        for (int v = 0; v < 4; ++v) EXPECT_NEAR(gathered[i][v], ref[v], 1e-6f) << i << " " << v;
      }

      // Colours of the field in both display modes, from the texture the views sample: eight
      // bits per channel, as the display shows them.
      for (bool monochrome : {false, true}) {
        settings.monochrome = monochrome;
        // Must run again after the mode changes, because the colour texture keeps the result of
        // the last call.
        field.colorize(settings);
        const std::vector<glm::vec4> colours = colourTexelsOf(field.colour);
        ASSERT_EQ(colours.size(), scalar.size());
        float worst = 0.0f;
        for (size_t k = 0; k < scalar.size(); ++k) {
          const glm::vec4 ref = fieldColour(scalar[k].x, settings.contrast, settings.bandWidth,
                                            settings.saturation, monochrome);
          for (int v = 0; v < 4; ++v) worst = std::max(worst, std::fabs(colours[k][v] - ref[v]));
        }
        // Allows one step of an 8-bit channel, which covers the rounding when a colour is stored.
        EXPECT_LE(worst, 1.0f / 255.0f) << (monochrome ? "monochrome" : "colour");
      }
      // The surface samples the scalar texture, uploaded on the CPU engine before it draws.
      field.uploadScalarField();
      // scalarIndex picks the current texture of the set; another entry could hold an older step.
      // The bytes are read as pairs of floats, row by row.
      const std::vector<std::uint8_t> texels = readGlTexture(field.scalarField[size_t(field.scalarIndex)]);
      EXPECT_EQ(reinterpret_cast<const glm::vec2*>(texels.data())[21 * s.cells + 20],
                scalar[size_t(21 * s.cells + 20)]);

      // Diagnostics against the CPU formulas on the CPU steppers' field.
      const std::vector<DiagnosticTile> tiles = field.diagnose();
      const std::vector<DiagnosticTile> ref = ReferenceRun(s, 100).diagnostics();
      ASSERT_EQ(tiles.size(), ref.size());
      // The first six entries are summed over the tiles before comparing, so small differences in
      // single tiles may cancel while the totals must agree.
      for (int v = 0; v < 6; ++v) {
        double got = 0.0, want = 0.0;
        for (size_t t = 0; t < tiles.size(); ++t) {
          got += tiles[t][v];
          want += ref[t][v];
        }
        ASSERT_TRUE(std::isfinite(got));
        // The tolerance is relative, with a floor for totals near zero: an expected 0 still allows
        // a difference of 1e-10.
        EXPECT_LT(std::fabs(got - want), 1e-4 * std::max(std::fabs(want), 1e-6))
            << "diagnostic " << v << ": " << got << " against " << want;
      }
      // The largest value and the cell count are compared tile by tile, since a sum could hide a
      // value that landed in the wrong tile.
      for (size_t t = 0; t < tiles.size(); ++t) {
        EXPECT_NEAR(tiles[t][kTileLargest], ref[t][kTileLargest],
                    1e-4f * std::max(ref[t][kTileLargest], 1e-6f))
            << "tile " << t;
        EXPECT_EQ(tiles[t][kTileCells], ref[t][kTileCells]) << "tile " << t;
      }
      // Totals above zero show that the agreement is not just between two empty results.
      double energy = 0.0, loss = 0.0;
      for (const DiagnosticTile& t : tiles) {
        energy += t[0];
        loss += t[1];
      }
      EXPECT_GT(energy, 0.0);
      EXPECT_GT(loss, 0.0);  // the wall conducts and, with poles, relaxes
      EXPECT_EQ(takeGlError(), 0u);
    }
  }
}

TEST_F(GpuFieldStepper, SampleLimitsAndScalarStudies) {
  FieldSettings settings = caseSettings(kSolverCases[1], 32);
  FieldStepper field = make(ComputeEngine::gpu);
  field.configure(fieldProject(FieldWall::plain), kFieldPlanMin, kFieldPlanMax, settings);
  const FieldStudy& s = field.study;
  // The centre of column 10 and row 12, well away from the edges of the 32-cell grid.
  const glm::vec2 inside = s.regionMin + glm::vec2(10.5f * s.dx, 12.5f * s.dy);
  // 65536 points is the largest request accepted; the next line of tests shows that one more
  // throws.
  EXPECT_EQ(field.gatherSamples(std::vector<glm::vec2>(65536, inside)).size(), 65536u);
  try {
    field.gatherSamples(std::vector<glm::vec2>(65537, inside));
    ADD_FAILURE() << "65537 points accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Too many field measurement points");
  }
  try {
    // 1.49 cells from the edge is just short of the second column's centre at 1.5, or cell
    // coordinate 0.99. One such point is enough to refuse the whole request, even beside a valid
    // one.
    field.gatherSamples({inside, s.regionMin + glm::vec2(1.49f * s.dx, 12.5f * s.dy)});
    ADD_FAILURE() << "a point next to the edge accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Measurement surface outside field interior");
  }
  EXPECT_TRUE(field.gatherSamples({}).empty());
  EXPECT_TRUE(field.diagnose().empty());  // before the first step

  settings.electromagnetic = false;
  ASSERT_TRUE(field.configure(fieldProject(FieldWall::plain), kFieldPlanMin, kFieldPlanMax, settings));
  // The same point was valid before. In scalar mode the result is empty and not an error, unlike
  // the direct state read below, which throws.
  EXPECT_TRUE(field.gatherSamples({inside}).empty());
  field.advance(3.0 * double(field.study.dt), settings, 8);
  EXPECT_TRUE(field.diagnose().empty());
  try {
    field.readElectromagneticState();
    ADD_FAILURE() << "scalar study read as electromagnetic";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "EM state unavailable in scalar mode");
  }
}

TEST_F(GpuFieldStepper, AdvancingInBatchesTowardsATargetTime) {
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    const FieldSettings settings = caseSettings(kSolverCases[1], 32);
    const Project project = fieldProject(FieldWall::plain);
    FieldStepper field = make(engine);
    // True only for a runtime_error with exactly this text. A call that succeeds or fails for
    // another reason counts as not refused.
    auto refused = [&](double t) {
      try {
        field.advance(t, settings, 16);
      } catch (const std::runtime_error& e) {
        return std::string(e.what()) == "Scalar field time must be between 0 and 1000000 ns";
      }
      return false;
    };
    EXPECT_TRUE(refused(1.0));  // not configured
    field.configure(project, kFieldPlanMin, kFieldPlanMax, settings);
    const double dt = double(field.study.dt);
    // Covers both sides of the range by a small margin, and NaN and infinity, which a step count
    // cannot be computed from.
    for (double t : {-0.001, 1000000.001, std::nan(""), HUGE_VAL}) EXPECT_TRUE(refused(t)) << t;
    // The upper limit itself is valid. With a budget of 0 the target stays out of reach, so the
    // call returns false but does not throw.
    EXPECT_FALSE(field.advance(1000000.0, settings, 0));  // accepted; no step with no budget
    EXPECT_TRUE(field.advance(0.0, settings, 16));
    EXPECT_EQ(field.stepCount, 0u);

    // 40 steps ahead at 16 a call: three calls.
    const double target = 40.25 * dt;
    // The first two calls take 16 steps each and report that the target is still ahead; the third
    // takes the last 8 and returns true.
    EXPECT_FALSE(field.advance(target, settings, 16));
    EXPECT_FALSE(field.advance(target, settings, 16));
    EXPECT_TRUE(field.advance(target, settings, 16));
    EXPECT_EQ(field.stepCount, 40u);
    const std::vector<glm::vec2> at40 = field.readScalarState();

    // Back in time: a replay from step 0 to the earlier step.
    EXPECT_TRUE(field.advance(10.25 * dt, settings, 16));
    EXPECT_EQ(field.stepCount, 10u);
    FieldStepper fresh = make(engine);
    fresh.configure(project, kFieldPlanMin, kFieldPlanMax, settings);
    fresh.advance(10.25 * dt, settings, 16);
    // Compared with a fresh stepper for exact equality, so the replay must have cleared everything
    // left over from the first 40 steps.
    EXPECT_EQ(field.readScalarState(), fresh.readScalarState());
    // Continues from step 10 to 40 in one batch and must reach the same state as the three calls
    // did, so batching has no effect on the field.
    EXPECT_TRUE(field.advance(target, settings, 128));
    EXPECT_EQ(field.readScalarState(), at40);

    // The callback sees the same simulated times however the steps are batched.
    const int64_t k = fieldCallbackInterval(field.study);
    std::vector<std::vector<double>> times;
    for (int batch : {7, 16, 128}) {
      field.reset();
      times.emplace_back();
      // The loop body is empty because the work is in the condition: each call takes up to batch
      // steps, and the loop ends when the target is reached. Batches of 7 take six calls for the
      // 40 steps.
      while (!field.advance(target, settings, batch, [&](double t) { times.back().push_back(t); })) {
      }
    }
    EXPECT_EQ(times[0], times[1]);
    EXPECT_EQ(times[0], times[2]);
    // The integer division counts the multiples of k up to 40, so there is no callback at step 0
    // and none for a partial interval at the end.
    ASSERT_EQ(times[0].size(), size_t(40 / k));
    EXPECT_DOUBLE_EQ(times[0][0], double(k) * dt);
  }
}

TEST_F(GpuFieldStepper, UnresolvedStudyOnlyColours) {
  FieldSettings settings = caseSettings(kSolverCases[1], 32);
  settings.physicalFrequency = true;  // 2.4 GHz over a metre on 32 cells
  FieldStepper field = make(ComputeEngine::gpu);
  field.configure(fieldProject(FieldWall::plain), kFieldPlanMin, kFieldPlanMax, settings);
  ASSERT_FALSE(field.study.bandwidthResolved);
  // Returns true although no step was taken. A caller that repeats advance until it returns true
  // would otherwise never finish.
  EXPECT_TRUE(field.advance(50.0, settings, 16));
  EXPECT_EQ(field.stepCount, 0u);
}

// The batch size follows the measured time per step: 16 before any measurement, then what fits
// in the budget; a reset forgets the average and ignores measurements taken before it.
TEST_F(GpuFieldStepper, StepsPerFrameFromTimedBatches) {
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    const FieldSettings settings = caseSettings(kSolverCases[1], 32);
    FieldStepper field = make(engine);
    field.configure(fieldProject(FieldWall::plain), kFieldPlanMin, kFieldPlanMax, settings);
    const double dt = double(field.study.dt);
    // Batches before timing is asked for are not measured.
    field.advance(5.25 * dt, settings, 16);
    // Waits for the GPU, so a measurement, had one been started, would be ready to collect by now.
    finishGl();
    // Gives the starting value of 16 and also asks for timing, so the batches after this call are
    // measured.
    EXPECT_EQ(field.stepsPerFrame(8.0), 16);
    EXPECT_EQ(field.averageStepMs, 0.0);
    // A measurement may arrive some frames after its batch, so the loop allows up to six frames
    // and stops at the first average.
    for (int frame = 0; frame < 6 && field.averageStepMs == 0.0; ++frame) {
      const int32_t n = field.stepsPerFrame(8.0);
      // Turns a step count into a target time: with 5 steps done and n = 16 the target is 21.25
      // time steps, which ends at step 21.
      field.advance(double(field.stepCount + uint64_t(n)) * dt + 0.25 * dt, settings, n);
      finishGl();
    }
    const int32_t n = field.stepsPerFrame(8.0);
    EXPECT_GT(field.averageStepMs, 0.0);
    // The expected count comes from the average that the stepper now holds, since the measured
    // time differs from machine to machine.
    EXPECT_EQ(n, fieldStepsPerFrame(field.averageStepMs, 8.0));
    // A batch measured across a reset is dropped.
    field.advance(double(field.stepCount + 4) * dt + 0.25 * dt, settings, 4);
    // Comes before the GPU wait on purpose, so the batch's measurement is still open when the
    // average is cleared.
    field.reset();
    finishGl();
    EXPECT_EQ(field.stepsPerFrame(8.0), 16);
    EXPECT_EQ(field.averageStepMs, 0.0);
    // A slot left pending would later feed a time from before the reset into the new average.
    for (const FieldTimingSlot& slot : field.timing) EXPECT_FALSE(slot.pending);
  }
}

TEST_F(GpuFieldStepper, ConfigureRebuildsOnlyWhatChanged) {
  FieldSettings settings = caseSettings(kSolverCases[5], 32);
  Project project = fieldProject(FieldWall::dispersive);
  FieldStepper field = make(ComputeEngine::gpu);
  field.reset();  // never configured: nothing happens
  EXPECT_EQ(field.generation, 0u);
  ASSERT_TRUE(field.configure(project, kFieldPlanMin, kFieldPlanMax, settings));
  field.advance(3.25 * double(field.study.dt), settings, 16);
  // False means that nothing was rebuilt, so the field keeps its three steps and does not start
  // over.
  EXPECT_FALSE(field.configure(project, kFieldPlanMin, kFieldPlanMax, settings));
  // The odd step count matters for the next check: three flips of the pair leave the index at 1,
  // while an even number would look like no flip at all.
  EXPECT_EQ(field.stepCount, 3u);
  // With a pole a TM step flips the polarization pair once, in its second half.
  EXPECT_EQ(field.gl.polarizationIndex, 1);

  // Display settings are not part of the study.
  const std::function<void(FieldSettings&)> display[] = {
      [](FieldSettings& s) { s.contrast = 3.0f; },   [](FieldSettings& s) { s.relief = 1.0f; },
      [](FieldSettings& s) { s.bandWidth = 0.3f; },  [](FieldSettings& s) { s.saturation = 0.1f; },
      [](FieldSettings& s) { s.opacity = 0.2f; },    [](FieldSettings& s) { s.monochrome = true; },
      [](FieldSettings& s) { s.raised = true; },
  };
  // Each change is made on a fresh copy of the settings, so a failure points to that one setting.
  for (const auto& change : display) {
    FieldSettings changed = settings;
    change(changed);
    EXPECT_FALSE(field.configure(project, kFieldPlanMin, kFieldPlanMax, changed));
  }
  EXPECT_EQ(field.stepCount, 3u);

  // Another wall material keeps the textures and uploads the new coefficients.
  const unsigned texture = field.scalarField[0].handle.name;
  // Changes the coefficients but not the grid size, so the field restarts at step 0 while its
  // textures can be reused.
  project.walls[0].layers[0].epsilon = 9.0f;
  ASSERT_TRUE(field.configure(project, kFieldPlanMin, kFieldPlanMax, settings));
  EXPECT_EQ(field.stepCount, 0u);
  EXPECT_EQ(field.scalarField[0].handle.name, texture);
  const std::vector<std::uint8_t> bytes = readGlTexture(field.scalarCoefficients);
  // Compares raw bytes with the new study, which would fail if the old coefficients were still in
  // the kept texture.
  EXPECT_EQ(std::memcmp(bytes.data(), field.study.scalarCoefficients.data(), bytes.size()), 0);

  // Another grid size makes them again.
  settings.resolution = 40;
  // The scalar, colour and electromagnetic textures must all follow the new size, since the
  // kernels address them with the same cell indices.
  ASSERT_TRUE(field.configure(project, kFieldPlanMin, kFieldPlanMax, settings));
  EXPECT_EQ(field.scalarField[0].width, 40);
  EXPECT_EQ(field.colour.width, 40);
  EXPECT_EQ(field.gl.electromagneticState[0].width, 40);
  EXPECT_TRUE(field.advance(2.25 * double(field.study.dt), settings, 16));
  EXPECT_EQ(takeGlError(), 0u);
}

// A configuration that fails half-way leaves a field that does not run, and the next
// configuration, even of the settings it had before, builds everything again.
TEST_F(GpuFieldStepper, AFailedConfigurationIsNeverRunAndIsRebuiltNextTime) {
  const FieldSettings before = caseSettings(kSolverCases[1], 32);
  const Project project = fieldProject(FieldWall::plain);
  FieldStepper field = make(ComputeEngine::gpu);
  ASSERT_TRUE(field.configure(project, kFieldPlanMin, kFieldPlanMax, before));
  field.advance(3.25 * double(field.study.dt), before, 16);

  // A device error surfaces once the new study and its first textures are in place.
  const std::vector<glm::vec2> texels(4);
  // A default GlTexture names no texture, so this upload raises a GL error that stays pending
  // until configure checks for errors.
  uploadGlTexture(GlTexture{}, texels.data());
  FieldSettings larger = before;
  larger.resolution = 40;
  EXPECT_THROW(field.configure(project, kFieldPlanMin, kFieldPlanMax, larger), std::runtime_error);
  EXPECT_FALSE(field.configured);
  // A hash of 0 stands for no configuration, so the next configure cannot mistake the half-built
  // field for one that is up to date.
  EXPECT_EQ(field.configurationHash, 0u);
  EXPECT_THROW(field.advance(1.0, larger, 16), std::runtime_error);

  // These are the settings from before the failure. Without the cleared hash they would match and
  // return false, leaving the 40-cell study in place.
  ASSERT_TRUE(field.configure(project, kFieldPlanMin, kFieldPlanMax, before));
  EXPECT_EQ(field.study.cells, 32);
  EXPECT_EQ(field.stepCount, 0u);
  EXPECT_TRUE(field.advance(2.25 * double(field.study.dt), before, 16));
  // Reads the whole state back, 1024 cells, to show that the textures have returned to the old
  // size along with the study.
  EXPECT_EQ(field.readElectromagneticState().size(), size_t(32 * 32));
  EXPECT_EQ(takeGlError(), 0u);
}
}  // namespace
}  // namespace pelk
