/*
 * Runs families of fixture projects through the renderer's coverage engine and through the CPU
 * power model, and holds the largest difference of a family against fixed tolerances. A step
 * builds its projects one at a time, dispatches a slice, samples its cells and keeps a running
 * maximum, so one bad cell in one case decides the step. The pattern and screen steps also render
 * the wave fronts of the same project and compare particle strengths. The steps share the App's
 * renderer, so the bounds of a slice have to be read before the next project is dispatched.
 */
#include "app/app.hpp"
#include "app/view_settings.hpp"
#include "validation/smoke_parity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

#include "files/builtin_projects.hpp"
#include "model/physical_constants.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "validation/slice_sampling.hpp"
#include "validation/smoke_fixtures.hpp"
#include "validation/smoke_renders.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr float kJonesToleranceDb = 0.02f;
constexpr float kPatternToleranceDb = 0.04f;
// One side above the floor is enough for a comparison. GPU -149 dBm against CPU -160 dBm is
// compared and fails by 11 dB, while -155 against -170 dBm is skipped.
constexpr float kPatternComparedAboveDbm = -150.0f;
constexpr float kParticleStrengthTolerance = 0.001f;
// A ratio of powers, not dB: with an incoherent power of 1e-6 mW, a GPU/CPU difference of up to
// 3e-9 mW passes.
constexpr double kCoherentNormalisedTolerance = 0.003;
constexpr float kCoherentToleranceDb = 0.15f;
// Distance between the coherent and the incoherent CPU power up to which a cell counts for the dB
// limit. Incoherent -70 dBm with coherent -95 dBm counts; with coherent -105 dBm it is judged by
// the normalised error alone.
constexpr float kNullDepthDb = 30.0f;
constexpr float kClutterToleranceDb = 0.02f;
constexpr float kScreenToleranceDb = 0.025f;
constexpr float kPatternFrontNs = 12.0f;
constexpr float kScreenFrontNs[] = {22.0f, 30.0f, 40.0f};
constexpr int kFrontWidth = 320;
constexpr int kFrontHeight = 240;
constexpr std::string_view kCoherentDetails = "coherent-rf-details.txt";

// The dispatch is given only the project, so the CPU side takes its height from the same project's
// receiver; another height would compare two different planes.
float sliceHeight(const Project& p) { return p.currentReceiver.position.z; }

// The slice of `p` against the power of all its transmitting emitters together.
float caseError(App& app, const Project& p, SliceSampling s, const char* nonFinite) {
  // Dispatch first: the bounds passed below are read from the renderer afterwards and must belong
  // to this slice.
  const std::vector<float> slice = dispatchedSlice(app.renderer, p);
  const float height = sliceHeight(p);
  return sampledError(
      slice, app.renderer.coverageBounds, s,
      [&](PlanPoint q) { return combinedReceivedPower(p, q, height); }, nonFinite);
}

// The wave fronts as the display draws them, without the wall-contact sprites (they are no fronts).
SceneRenderInputs frontInputs(float timeNs, bool bands) {
  ViewSettings view;
  view.visible = true;
  SceneRenderInputs inputs = sceneInputs(view, kFrontWidth, kFrontHeight, timeNs);
  // Set on the finished inputs, because sceneInputs fills inputs.view as a whole from the view
  // settings.
  inputs.view.contacts = false;
  inputs.view.bands = bands;
  return inputs;
}

}  // namespace

void checkOrderedPolarizedTransmission(App& app) {
  const auto start = std::chrono::steady_clock::now();
  float worst = 0.0f;
  for (int k = 0; k < kOrderedTransmissionCases; ++k)
    worst = std::max(worst, caseError(app, orderedTransmissionCase(k), {3, 7, 5, 7},
                                      "Nonfinite Jones GPU field"));
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The limit is checked before the summary is written, so a run that fails here writes no figures
  // for this step.
  expect(worst <= kJonesToleranceDb, "Ordered polarized transmission GPU parity failed");
  writeSummaryFile("jones-gpu.txt",
                  fmt::format("Four nonparallel-wall/unequal-height/closed-leaf/reflection/"
                              "storage-order cases; maximum CPU/GPU error {:g} dB; {:g} ms "
                              "including CPU comparison and readbacks.\n",
                              worst, ms));
}

void checkComplexPatterns(App& app) {
  const Project base = apartmentSample();
  float coverage = 0.0f;
  float particles = 0.0f;
  for (int k = 0; k < kComplexPatternCases; ++k) {
    const Project p = complexPatternCase(base, k);
    const std::vector<float> slice = dispatchedSlice(app.renderer, p);
    const float height = sliceHeight(p);
    // The cells are visited directly instead of through caseError, because cells with both sides
    // below the floor must not enter the maximum.
    visitSampledCells(slice, app.renderer.coverageBounds, {3, 7, 5, 7}, "Nonfinite pattern coverage",
                      [&](PlanPoint q, float gpu) {
                        const float cpu = combinedReceivedPower(p, q, height);
                        // Within the launch range the field is zero on both sides.
                        if (gpu > kPatternComparedAboveDbm || cpu > kPatternComparedAboveDbm)
                          coverage = std::max(coverage, std::abs(gpu - cpu));
                      });
    // renderedFrontError dispatches no coverage itself; the slice of the same project was
    // dispatched at the top of this pass.
    particles = std::max(particles,
                         renderedFrontError(app, p, frontInputs(kPatternFrontNs, true)));
  }
  writeSummaryFile("pattern-rf-gpu.txt",
                  fmt::format("Six complex-polarization/phase/multi-source/local-exclusion "
                              "patterns: {:g} dB coverage; {:g} particle strength error\n",
                              coverage, particles));
  expect(coverage <= kPatternToleranceDb && particles <= kParticleStrengthTolerance,
         "Complex pattern GPU parity failed");
}

void checkCoherentPaths(App& app) {
  // Written once before the loop, since the cells below only append lines to it.
  writeResultFile(kCoherentDetails, "");
  double normalised = 0.0;
  float worstDb = 0.0f;
  for (int k = 0; k < kCoherentPathCases; ++k) {
    const Project p = coherentPathCase(k);
    // Differs from the case only in the coherent switch. It is evaluated on the CPU alone, as the
    // reference power of each cell, and is not dispatched.
    Project incoherent = p;
    incoherent.coherentPaths = false;
    const std::vector<float> slice = dispatchedSlice(app.renderer, p);
    const float height = sliceHeight(p);
    visitSampledCells(
        slice, app.renderer.coverageBounds, {3, 7, 5, 7}, "Nonfinite coherent GPU coverage",
        [&](PlanPoint q, float gpu) {
          const float cpu = combinedReceivedPower(p, q, height);
          // GPU -60 dBm, CPU -60.01 dBm and a reference of -57 dBm give 2.3e-9 / 2.0e-6 mW, about
          // 0.0012, which passes. The floor of 1e-30 mW in the divisor keeps the quotient finite
          // where the reference power vanishes.
          const float sum = combinedReceivedPower(incoherent, q, height);
          // Deep interference nulls swing by many dB for a tiny change of power: there the
          // error is weighed against the power the paths carry together.
          const double error = std::abs(milliwattsOfDbm(gpu) - milliwattsOfDbm(cpu)) /
                               std::max(milliwattsOfDbm(sum), 1e-30);
          // The maximum runs on across the cases, so the last line of the details file is the
          // worst cell of the whole step. Columns: case, x, y, GPU dBm, CPU dBm, normalised error.
          if (error > normalised) {
            normalised = error;
            appendResultLine(kCoherentDetails, fmt::format("{} {:g} {:g} {:g} {:g} {:g}\n", k,
                                                           q.x, q.y, gpu, cpu, error));
          }
          if (std::abs(cpu - sum) <= kNullDepthDb)
            worstDb = std::max(worstDb, std::abs(gpu - cpu));
        });
  }
  writeSummaryFile("coherent-rf-gpu.txt",
                  fmt::format("Fourteen floor/ceiling/layer/opening/multi-emitter cases including "
                              "PEC and coherent screens; power error normalized to incoherent "
                              "power {:g}; dB error outside >30 dB nulls {:g} dB.\n",
                              normalised, worstDb));
  expect(normalised <= kCoherentNormalisedTolerance && worstDb <= kCoherentToleranceDb,
         "Coherent GPU parity failed");
}

void checkRfClutter(App& app) {
  float worst = 0.0f;
  for (int k = 0; k < kRfClutterCases; ++k)
    worst = std::max(worst, caseError(app, rfClutterCase(k), {1, 17, 2, 19},
                                      "Nonfinite RF clutter GPU field"));
  expect(worst <= kClutterToleranceDb, "RF clutter GPU parity failed");
  writeSummaryFile("rf-clutter-gpu.txt",
                  fmt::format("Seven dielectric/PEC/disabled/dense/rotated-object cases; max "
                              "CPU/GPU error {:g} dB.\n",
                              worst));
}

void checkScreens(App& app) {
  float coverage = 0.0f;
  float fronts = 0.0f;
  int frontCount = 0;
  for (int k = 0; k < kScreenCases; ++k) {
    const Project p = screenCase(k);
    coverage = std::max(coverage, caseError(app, p, {3, 9, 5, 9}, "Nonfinite screen GPU coverage"));
    for (const float timeNs : kScreenFrontNs)
      for (const bool bands : {false, true}) {
        // Three times, each spherical and banded, make six renders per case and 288 over the 48
        // cases.
        fronts = std::max(fronts, renderedFrontError(app, p, frontInputs(timeNs, bands)));
        ++frontCount;
      }
  }
  // Both limits are checked after the loop, so they see the worst of all cases; if both are
  // exceeded, the coverage sentence is the one thrown.
  expect(coverage <= kScreenToleranceDb, "Screen GPU coverage differs from CPU");
  expect(fronts <= kParticleStrengthTolerance, "Screen GPU particles differ from CPU");
  writeSummaryFile("screen-gpu.txt",
                  fmt::format("{} screen/height/polarization/coherence/aperture cases; max "
                              "coverage error {:g} dB; {} spherical/banded timed fronts, max "
                              "strength error {:g}.\n",
                              kScreenCases, coverage, frontCount, fronts));
}

}  // namespace pelk
