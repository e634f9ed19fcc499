/*
 * Checks the wave field's controls: recording and summarising the probe trace, switching the
 * continuous field on and off, and refining the grid for thin walls. The tests run without a
 * graphics device by writing step counts and settings straight into App. Probe samples go from the
 * step count through recordProbeTrace into waveField.probeTrace, and summarizeProbe and
 * probeTraceFrame read such a trace for the numbers and the plot. A sample's time is the step
 * count times the study's dt, so tests choose times by choosing steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_wave_field.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/preference_commands.hpp"
#include "app/wave_field_state.hpp"
#include "app/wave_probes.hpp"

namespace pelk {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// An App whose main field stands at `steps` steps of `dt` ns, with the field view and the probe
// window on. Without a device the probes read 0.
struct ProbeApp {
  App app;
  // Both switches must be on, because recordProbeTrace empties the trace when either is off.
  explicit ProbeApp(float dt) {
    app.viewSettings.field = true;
    app.viewSettings.probes = true;
    app.renderer.field.study.dt = dt;
  }
  // Stands in for the solver reaching `step`; the last argument, false, says the field was not
  // restarted.
  void sampleAt(uint64_t step) {
    app.renderer.field.stepCount = step;
    recordProbeTrace(app.waveField, app.viewSettings, app.renderer.field, app.video.exportRunning,
                     false);
  }
};

TEST(WaveProbeTrace, KeepsTheNewest1200SamplesOfAtMost30Ns) {
  struct Case {
    const char* name;
    float dt;
    size_t samples;
    double oldestNs;
  };
  // At 0.1 ns, 32 ns is step 320 and the 30 ns window reaches back to step 20, which makes 301
  // samples; at 0.01 ns the count limit acts first and keeps steps 2001 to 3200.
  const Case cases[] = {
      {"a sample every 0.01 ns: the newest 1200, 12 ns", 0.01f, 1200, 20.01},
      {"a sample every 0.1 ns: the last 30 ns", 0.1f, 301, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeApp p(c.dt);
    // 0.1f is slightly above 0.1, so the quotient is about 319.999995; truncating would stop at
    // step 319.
    const uint64_t last = uint64_t(std::lround(32.0 / double(c.dt)));
    for (uint64_t step = 1; step <= last; ++step) p.sampleAt(step);
    const std::vector<ProbeSample>& trace = p.app.waveField.probeTrace;
    // The same rounding makes steps 20 to 320 span a hair more than 30 ns, so the oldest sample
    // may fall out; one sample of slack allows for that.
    EXPECT_NEAR(double(trace.size()), double(c.samples), 1.0);
    EXPECT_NEAR(trace.back().timeNs, 32.0, 1e-4);
    EXPECT_NEAR(trace.front().timeNs, c.oldestNs, double(c.dt) * 1.01);
    EXPECT_EQ(p.app.waveField.probeTracePoints, p.app.viewSettings.probePoints);
  }
}

TEST(WaveProbeTrace, OneSamplePerSolverTime) {
  ProbeApp p(0.05f);
  p.sampleAt(3);
  p.sampleAt(3);
  EXPECT_EQ(p.app.waveField.probeTrace.size(), 1u);
  p.sampleAt(4);
  ASSERT_EQ(p.app.waveField.probeTrace.size(), 2u);
  // The exact comparison holds because the time is computed in double from the float dt; 0.05f
  // times 4 is not exactly 0.2.
  EXPECT_EQ(p.app.waveField.probeTrace[1].timeNs, 4.0 * double(0.05f));
}

TEST(WaveProbeTrace, RestartsOrEmpties) {
  struct Case {
    const char* name;
    std::function<void(App&)> change;
    bool reset;
    size_t left;  // samples after the next recording
  };
  // Five samples come first, so 6 means the next one was appended, 1 that the trace restarted with
  // it, and 0 that the trace was emptied.
  const Case cases[] = {
      {"probe A moved by a hair", [](App& a) { a.viewSettings.probePoints[0].x += 1e-6f; }, false,
       1},
      {"probe B moved", [](App& a) { a.viewSettings.probePoints[1].y -= 0.5f; }, false, 1},
      {"Compare B switched", [](App& a) { a.viewSettings.secondProbe = true; }, false, 1},
      {"time ran backwards", [](App& a) { a.renderer.field.stepCount = 2; }, false, 1},
      {"the field restarted", [](App&) {}, true, 1},
      {"nothing changed", [](App&) {}, false, 6},
      {"the panel closed", [](App& a) { a.viewSettings.probes = false; }, false, 0},
      {"the field view off", [](App& a) { a.viewSettings.field = false; }, false, 0},
      {"an export runs", [](App& a) { a.video.exportRunning = true; }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeApp p(0.05f);
    for (uint64_t step = 1; step <= 5; ++step) p.sampleAt(step);
    c.change(p.app);
    // A recording at the same time adds nothing, so the step moves on to 6 unless the case has set
    // its own.
    if (p.app.renderer.field.stepCount == 5) p.app.renderer.field.stepCount = 6;
    recordProbeTrace(p.app.waveField, p.app.viewSettings, p.app.renderer.field,
                     p.app.video.exportRunning, c.reset);
    EXPECT_EQ(p.app.waveField.probeTrace.size(), c.left);
  }
}

TEST(WaveProbeTrace, SummariesSkipSamplesOutsideTheArea) {
  // Each sample is time, value at A, value at B; NaN marks a probe outside the area.
  const std::vector<ProbeSample> trace = {
      {1.0, 0.0005f, kNan}, {2.0, -0.003f, kNan}, {3.0, kNan, 0.2f}, {4.0, 0.004f, -0.5f}};
  const ProbeSummary a = summarizeProbe(trace, 0, 0.001f);
  EXPECT_FLOAT_EQ(a.newest, 0.004f);
  ASSERT_TRUE(a.rms && a.firstAboveNs);
  // The mean is over the three valid samples: 2.525e-5 / 3 gives a root of about 0.0029, where
  // dividing by all four would give 0.0025.
  EXPECT_NEAR(*a.rms, std::sqrt((0.0005 * 0.0005 + 0.003 * 0.003 + 0.004 * 0.004) / 3.0), 1e-9);
  // The threshold is compared with the magnitude, so -0.003 at 2 ns counts.
  EXPECT_EQ(*a.firstAboveNs, 2.0);
  const ProbeSummary quiet = summarizeProbe(trace, 0, 0.01f);
  EXPECT_FALSE(quiet.firstAboveNs);  // shown as "none"
  const ProbeSummary b = summarizeProbe(trace, 1, 0.001f);
  EXPECT_FLOAT_EQ(b.newest, -0.5f);
  EXPECT_EQ(*b.firstAboveNs, 3.0);
  const ProbeSummary outside = summarizeProbe({{1.0, kNan, 0.0f}}, 0, 0.001f);
  EXPECT_TRUE(std::isnan(outside.newest));  // "A outside simulated area"
  EXPECT_FALSE(outside.rms);
  EXPECT_TRUE(std::isnan(summarizeProbe({}, 0, 0.001f).newest));

  // The plot spans the last 30 ns; B counts for the scale only when compared.
  const ProbeTraceFrame alone = probeTraceFrame(trace, false);
  // 4 - 30 would be negative, so the start is held at 0; the later trace below starts at 45 - 30 =
  // 15.
  EXPECT_EQ(alone.start, 0.0);
  EXPECT_EQ(alone.end, 4.0);
  EXPECT_FLOAT_EQ(alone.scale, 0.004f);
  EXPECT_FLOAT_EQ(probeTraceFrame(trace, true).scale, 0.5f);
  const ProbeTraceFrame late = probeTraceFrame({{40.0, 1e-5f, 0.0f}, {45.0, 0.0f, 0.0f}}, false);
  EXPECT_EQ(late.start, 15.0);
  EXPECT_FLOAT_EQ(late.scale, 0.001f);  // never below 0.001
}

Project planWithWall(float thickness) {
  Project p = blankProject();
  Wall w;
  w.id = "thin";
  w.a = {1.0f, 4.0f};
  w.b = {9.0f, 4.0f};
  w.thickness = thickness;
  p.walls.push_back(w);
  return p;
}

TEST(ContinuousField, SwitchingOnClearsOtherDisplaysAndRestarts) {
  App app;
  app.viewSettings.heightSlice = true;
  app.viewSettings.architecturalVolume = true;
  app.viewSettings.radioMap = true;
  app.coverage.fieldDirty = false;
  app.waveField.fieldTime = 33.0f;
  app.coverage.receiverPathsOpen = true;
  app.plan.tool = 7;  // placing probe A
  // An edit left open: switching the field commits it as one undo step instead of losing it.
  beginEdit(app.document);
  app.document.project = planWithWall(0.2f);
  changed(app);
  ASSERT_TRUE(app.document.editChanged);
  setContinuousField(app, true);
  EXPECT_TRUE(app.viewSettings.field);
  EXPECT_FALSE(app.viewSettings.heightSlice);
  EXPECT_TRUE(app.coverage.fieldDirty);
  EXPECT_FALSE(app.viewSettings.architecturalVolume);
  EXPECT_FALSE(app.viewSettings.radioMap);
  EXPECT_EQ(app.waveField.fieldTime, 0.0f);
  EXPECT_TRUE(app.waveField.fieldPlaying);
  EXPECT_FALSE(app.coverage.receiverPathsOpen);
  EXPECT_EQ(app.plan.tool, 0);
  EXPECT_FALSE(app.document.editPending);
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  app.plan.tool = 5;  // the receiver tool stays
  app.waveField.fieldTime = 12.0f;
  setContinuousField(app, false);
  EXPECT_FALSE(app.viewSettings.field);
  EXPECT_FALSE(app.waveField.fieldPlaying);
  EXPECT_EQ(app.waveField.fieldTime, 0.0f);
  EXPECT_EQ(app.plan.tool, 5);
}

TEST(ThinStructureRefinement, RaisesTheGridOrSaysWhyNot) {
  App app;
  app.document.project = planWithWall(0.06f);
  app.waveField.fieldPlaying = true;
  app.waveField.fieldTime = 20.0f;
  refine2DFieldStructures(app);
  EXPECT_GT(app.viewSettings.fieldSettings.resolution, 384);
  EXPECT_FALSE(app.waveField.fieldPlaying);
  EXPECT_EQ(app.waveField.fieldTime, 0.0f);
  EXPECT_EQ(app.mainWindow.status,
            "Thin-structure refinement applied; physical dimensions and the current wavelength "
            "are preserved.");

  // A wall with a 5 mm layer needs far more than 1024 cells: the settings stay.
  app.document.project = planWithWall(0.1f);
  WallLayer skin, core;
  skin.thickness = 0.005f;
  skin.epsilon = 6.0f;
  core.thickness = 0.095f;
  core.epsilon = 2.0f;
  app.document.project.walls[0].layers = {skin, core};
  const int32_t before = app.viewSettings.fieldSettings.resolution;
  app.waveField.fieldPlaying = true;
  refine2DFieldStructures(app);
  EXPECT_EQ(app.viewSettings.fieldSettings.resolution, before);
  // The same refinement is called directly to get its message, so the status can be checked
  // against explainError without repeating the text. If nothing is thrown, the string stays empty
  // and the search for "1024-cell" fails.
  std::string refusal;
  try {
    const std::array<float, 4>& b = app.renderer.coverageBounds;
    refineFieldResolution(app.document.project, {b[0], b[1]}, {b[2], b[3]},
                          app.viewSettings.fieldSettings);
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  EXPECT_NE(refusal.find("1024-cell"), std::string::npos) << refusal;
  EXPECT_EQ(app.mainWindow.status, explainError(refusal));
  EXPECT_TRUE(app.waveField.fieldPlaying);
}

// The window flag "waveProbes" of the preferences and layouts is the view's probes switch.
TEST(WaveProbeTrace, TheWindowFlagIsTheViewsProbeSwitch) {
  App app;
  int found = 0;
  for (const WindowFlag& flag : windowFlags(app)) {
    if (flag.name != "waveProbes") continue;
    // Comparing addresses proves that the flag refers to the same bool, so the two cannot drift
    // apart.
    EXPECT_EQ(&flag.open, &app.viewSettings.probes);
    ++found;
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace pelk
