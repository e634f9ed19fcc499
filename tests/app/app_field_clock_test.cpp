/*
 * Checks how far one call of advanceFieldClock moves the field time in three views, and when it
 * holds or stops it. The table test writes the view flags, the loop, the export flag and the
 * solver's progress straight into a new App, makes one call and compares the time and the playing
 * flag. No solver runs: its step count and time step are plain values that the clock reads. A
 * second test covers the paused clock in the same three views.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/app.hpp"
#include "app/app_field_clock.hpp"

namespace pelk {
namespace {

// Pulse has no flag of its own: it is the view shown when both the field and the architectural
// volume flags are off.
enum class Mode { pulse, field, architectural };

// The main field's solver as the clock reads it: cells per side, steps done, time step in ns.
struct Solver {
  // Zero cells means there is no solver to wait for: the default cases run on from 10 ns although
  // steps times dt is 0.
  int32_t cells = 0;
  uint64_t steps = 0;
  float dt = 0.0f;
};

// Rows fill this by position, so the order of the fields matters. The defaults describe a
// repeating, unlooped clock with no export and no solver.
struct ClockCase {
  const char* name;
  Mode mode;
  float start;  // ns
  float dt;     // s
  float expected;
  // An expected result, not an input: the clock is playing before each call.
  bool stillPlaying = true;
  bool repeat = true;
  bool loop = false;
  float loopStart = 15.0f;
  float loopEnd = 55.0f;
  bool exporting = false;
  Solver solver{};
};

// Pulse with repeat: 58 + 0.5 s * 10 = 63, past the 60 ns duration, gives 3; without repeat it
// stops at 60. Field: a 1 s frame counts as 0.1 s, so 10 becomes 11, and 999999.5 + 1 is cut to
// 1000000. Loop: 54.8 + 0.5 = 55.3 passes the end at 55 by 0.3, which is carried over to 15.3.
TEST(FieldClock, AdvancesByTheModeShown) {
  // Ordered comparisons with NaN are false, so a check that merely looks for start after end would
  // let this bound through.
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  // The wait is decided on the time before the advance: 12 lies beyond 10 + 0.1 and holds, while
  // 10.05 lies within it and moves the full 0.5 to 10.55.
  const Solver lagging{128, 100, 0.1f};  // 100 steps of 0.1 ns: the solver stands at 10 ns
  // Speed 10 ns per second of frame time throughout.
  const ClockCase cases[] = {
      {"pulse view", Mode::pulse, 10.0f, 0.5f, 15.0f},
      {"pulse view is not clamped to 0.1 s", Mode::pulse, 10.0f, 1.0f, 20.0f},
      {"pulse view repeats", Mode::pulse, 58.0f, 0.5f, 3.0f},
      {"pulse view stops at its end", Mode::pulse, 58.0f, 0.5f, 60.0f, false, false},
      {"pulse view stops on reaching its end exactly", Mode::pulse, 55.0f, 0.5f, 60.0f, false,
       false},
      {"pulse view runs during an export", Mode::pulse, 10.0f, 0.5f, 15.0f, true, true, false,
       15.0f, 55.0f, true},
      {"field frame clamped to 0.1 s", Mode::field, 10.0f, 1.0f, 11.0f},
      {"field held at 1 ms", Mode::field, 999999.5f, 0.1f, 1000000.0f},
      {"field waits during an export", Mode::field, 10.0f, 0.05f, 10.0f, true, true, false,
       15.0f, 55.0f, true},
      {"field waits for a lagging solver", Mode::field, 12.0f, 0.05f, 12.0f, true, true, false,
       15.0f, 55.0f, false, lagging},
      {"field runs within one step of the solver", Mode::field, 10.05f, 0.05f, 10.55f, true,
       true, false, 15.0f, 55.0f, false, lagging},
      {"loop inside", Mode::field, 20.0f, 0.05f, 20.5f, true, true, true},
      {"loop wraps to its start", Mode::field, 54.8f, 0.05f, 15.3f, true, true, true},
      {"loop has no cap", Mode::field, 999999.75f, 0.05f, 1000000.25f, true, true, true, 0.0f,
       2000000.0f},
      {"loop with start after end holds", Mode::field, 20.0f, 0.05f, 20.0f, true, true, true,
       55.0f, 15.0f},
      {"loop with a negative start holds", Mode::field, 20.0f, 0.05f, 20.0f, true, true, true,
       -1.0f, 55.0f},
      {"loop with a bound not a number holds", Mode::field, 20.0f, 0.05f, 20.0f, true, true,
       true, 15.0f, kNan},
      {"architectural field", Mode::architectural, 10.0f, 1.0f, 11.0f},
      {"architectural field waits during an export", Mode::architectural, 10.0f, 0.05f, 10.0f,
       true, true, false, 15.0f, 55.0f, true},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    app.viewSettings.field = c.mode == Mode::field;
    app.viewSettings.architecturalVolume = c.mode == Mode::architectural;
    app.viewSettings.repeat = c.repeat;
    app.waveField.fieldLoop = c.loop;
    app.waveField.loopStart = c.loopStart;
    app.waveField.loopEnd = c.loopEnd;
    app.video.exportRunning = c.exporting;
    app.renderer.field.study.cells = c.solver.cells;
    app.renderer.field.stepCount = c.solver.steps;
    app.renderer.field.study.dt = c.solver.dt;
    app.waveField.pulseDuration = 60.0f;
    app.waveField.playbackSpeed = 10.0f;
    app.waveField.fieldPlaying = true;
    app.waveField.fieldTime = c.start;
    advanceFieldClock(app.waveField, app.viewSettings, app.video, app.renderer.field, c.dt);
    // Near 1000000 neighbouring floats are 0.0625 apart, so there this tolerance asks for the
    // exact value; the rows use quarters and halves, which a float holds exactly.
    EXPECT_NEAR(app.waveField.fieldTime, c.expected, 1e-3f);
    EXPECT_EQ(app.waveField.fieldPlaying, c.stillPlaying);
  }
}

TEST(FieldClock, StandsStillWhilePaused) {
  for (const Mode mode : {Mode::pulse, Mode::field, Mode::architectural}) {
    App app;
    app.viewSettings.field = mode == Mode::field;
    app.viewSettings.architecturalVolume = mode == Mode::architectural;
    app.waveField.fieldPlaying = false;
    app.waveField.fieldTime = 7.0f;
    advanceFieldClock(app.waveField, app.viewSettings, app.video, app.renderer.field, 0.05f);
    // Compared exactly, since a paused clock must not touch the time at all.
    EXPECT_EQ(app.waveField.fieldTime, 7.0f);
  }
}

}  // namespace
}  // namespace pelk
