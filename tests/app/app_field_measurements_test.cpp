/*
 * Tests when the 2D field studies refuse to start, when a finished measurement yields an angular
 * pattern, and how that pattern reaches a CSV file. The refusal cases start from measurableScene,
 * which could be measured, and spoil one condition at a time. The later tests skip the solver:
 * finishedMeasurement writes contour samples and phasors into the app's scattering state,
 * projectScatteringPattern turns them into a pattern, and the CSV functions read that pattern. The
 * projection therefore has to come before a save.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "app/app.hpp"
#include "app/app_convergence.hpp"
#include "app/app_scattering.hpp"
#include "field2d/scattering_pattern.hpp"
#include "message_of.hpp"
#include "platform/safe_file.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

using C = std::complex<double>;

// A wall in front of the active emitter, the continuous electromagnetic field on.
void measurableScene(App& app) {
  Wall w;
  w.id = "w";
  w.a = {1.0f, 4.0f};
  w.b = {5.0f, 4.0f};
  app.document.project.walls = {w};
  app.document.project.hasEmitter = true;
  app.document.project.primarySource.enabled = true;
  app.document.project.primarySource.pos = {3.0f, 2.0f};
  // An index into the walls, here the one just placed; -1 stands for no selection and is what the
  // last refusal case sets.
  app.selection.selectedWall = 0;
  app.viewSettings.field = true;
  // A comparison needs this flag as well as the field view; a case turns each of them off and
  // expects the same message.
  app.viewSettings.fieldSettings.electromagnetic = true;
}

// Refusals before any field is configured: the status line for a study that waits for another,
// the study's window for what the study itself needs.
TEST(AppFieldMeasurements, AStudyThatCannotStartSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(App&)> before;
    bool convergence;  // else the wall measurement
    // "Ready" means the main status line was left alone and the reason went to the study's window
    // instead.
    const char* appStatus;
    const char* windowStatus;  // null: no window opened
  };
  const Case cases[] = {
      {"comparison during a video export", [](App& a) { a.video.exportRunning = true; }, true,
       "Another study is running.", nullptr},
      {"comparison during a wall measurement",
       [](App& a) { a.waveField.fieldScattering.running = true; }, true,
       "Another study is running.", nullptr},
      {"wall measurement during a comparison",
       [](App& a) { a.waveField.convergence.running = true; }, false, "Another study is running.",
       nullptr},
      {"comparison without the field view", [](App& a) { a.viewSettings.field = false; }, true,
       "Ready", "Enable the electromagnetic field first."},
      {"comparison of the scalar wave",
       [](App& a) { a.viewSettings.fieldSettings.electromagnetic = false; }, true, "Ready",
       "Enable the electromagnetic field first."},
      {"comparison of a pulse",
       [](App& a) { a.document.project.primarySource.fieldPulseCycles = 2.0f; }, true, "Ready",
       "This steady-state comparison requires continuous sources."},
      {"wall measurement without a wall", [](App& a) { a.selection.selectedWall = -1; }, false,
       "Ready", "Select a wall to measure."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    measurableScene(app);
    c.before(app);
    // Taken after the setup, because two cases begin with a study already running, which the
    // refusal must leave running.
    const bool wasRunning =
        app.waveField.convergence.running || app.waveField.fieldScattering.running;
    if (c.convergence) {
      beginConvergence(app);
    } else {
      beginScattering(app, false, false);
    }
    EXPECT_EQ(app.mainWindow.status, c.appStatus);
    const bool open = c.convergence ? app.waveField.convergence.windowOpen
                                    : app.waveField.fieldScattering.windowOpen;
    const std::string& status =
        c.convergence ? app.waveField.convergence.status : app.waveField.fieldScattering.status;
    EXPECT_EQ(open, c.windowStatus != nullptr);
    if (c.windowStatus) { EXPECT_EQ(status, c.windowStatus); }
    // A refusal starts nothing and stops nothing.
    EXPECT_EQ(app.waveField.convergence.running || app.waveField.fieldScattering.running,
              wasRunning);
  }
}

// A finished measurement on a square contour whose late structure fields are `scattered` more
// than the reference's.
void finishedMeasurement(App& app, bool settled, double scatteredAmplitude) {
  FieldScatteringState& s = app.waveField.fieldScattering;
  s.complete = true;
  s.settled = settled;
  // Has to agree with the wavelength used for k below, or the phasors would not be a wave that the
  // projection recognises as outgoing.
  s.settings.wavelength = 0.5f;
  // The four sides lie 0.5 from the origin on the axes. The first direction runs along the side
  // and the second points away from the origin, out of the square.
  appendContourSide(s.contour, 0.02, {0.0f, -0.5f}, {1, 0}, {0, -1}, 0.5, 0);
  appendContourSide(s.contour, 0.02, {0.0f, 0.5f}, {1, 0}, {0, 1}, 0.5, 1);
  appendContourSide(s.contour, 0.02, {-0.5f, 0.0f}, {0, 1}, {-1, 0}, 0.5, 2);
  appendContourSide(s.contour, 0.02, {0.5f, 0.0f}, {0, 1}, {1, 0}, 0.5, 3);
  const double k = 2.0 * 3.141592653589793 / 0.5;
  // Sizing the sets to the contour pairs phasor j with sample j. They start at zero, so the one
  // set filled below differs from the rest by exactly the scattered wave.
  s.phasors.fill(std::vector<ContourPhasor>(s.contour.size()));
  for (size_t j = 0; j < s.contour.size(); ++j) {
    const ContourSample& p = s.contour[j];
    // Never zero, as the contour stays at least 0.5 from the origin; the Neumann functions are
    // infinite there and the divisions by r would fail.
    const double r = std::hypot(p.x, p.y);
    // J0 + iY0 is the Hankel function of the first kind, the exact field of a line source at the
    // origin, so no solver is needed to get an outgoing wave.
    const C h0(std::cyl_bessel_j(0.0, k * r), std::cyl_neumann(0.0, k * r));
    const C h1(std::cyl_bessel_j(1.0, k * r), std::cyl_neumann(1.0, k * r));
    // The in-plane parts come from the gradient of h0, whose radial derivative is -k * h1, scaled
    // to a wave impedance of one. They stand at right angles to the radius: at (0.5, 0) the first
    // is 0 and the second is -i * h1.
    const ContourPhasor line{h0, C(0, 1) * h1 * (p.y / r), -C(0, 1) * h1 * (p.x / r)};
    // An amplitude of 0 leaves this set equal to the others, which is the case with nothing
    // scattered.
    s.phasors[scatteringSet(1, 1)][j] = {scatteredAmplitude * line.z, scatteredAmplitude * line.x,
                                         scatteredAmplitude * line.y};
  }
}

TEST(AppFieldMeasurements, TheOutgoingPatternNeedsASettledScatteredField) {
  struct Case {
    const char* name;
    bool settled;
    double scattered;
    const char* status;
    // Expected length of the pattern; 0 means the projection was refused.
    size_t values;
  };
  const Case cases[] = {
      {"not settled", false, 1.0,
       "Fields have not settled. Refine the study or increase settling time before projecting.", 0},
      {"nothing scattered", true, 0.0, "No resolvable scattered field for an angular pattern.", 0},
      {"a scattered line source", true, 1.0,
       "Outgoing scattered field in homogeneous air. Radius is measured from the contour center. "
       "This 2D pattern is not a measured 3D antenna pattern.",
       180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    finishedMeasurement(app, c.settled, c.scattered);
    projectScatteringPattern(app.waveField);
    const FieldScatteringState& s = app.waveField.fieldScattering;
    EXPECT_EQ(s.patternStatus, c.status);
    EXPECT_EQ(s.pattern.size(), c.values);
    // The decibel list has one entry more than the pattern, 181 for 180, but is empty when there
    // is no pattern.
    EXPECT_EQ(s.patternDb.size(), c.values ? c.values + 1 : 0);
    EXPECT_EQ(s.enlargeWindow, c.values > 0);
  }
}

// The CSV goes through the safe replace: a write that fails keeps the previous file whole.
TEST(AppFieldMeasurements, TheCsvReplacesThePreviousFileWholeOrNotAtAll) {
  test::TempFolder folder;
  const std::filesystem::path target = folder.path / "scattered-pattern.csv";
  App app;
  // Nothing has been projected yet, so the save refuses before it creates the target.
  EXPECT_EQ(messageOf([&] { saveScatteredFieldCsv(app.waveField, target); }),
            "Project a scattered field before exporting");
  // Stands in for the system's file dialog and picks the target at once. Along this path the
  // refusal ends up in the pattern status instead of reaching the caller as an exception.
  app.dialogs.fileDialog = [&](const FileDialogRequest&) {
    return std::optional<std::filesystem::path>(target);
  };
  app.exportScatteredFieldDialog();
  EXPECT_EQ(app.waveField.fieldScattering.patternStatus,
            "Project a scattered field before exporting");
  EXPECT_FALSE(std::filesystem::exists(target));

  finishedMeasurement(app, true, 1.0);
  projectScatteringPattern(app.waveField);
  replaceFileSafely(target, "previous table");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once
  // ignored, the write fails with an error that the save can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Copying the old limits keeps the hard limit, so the soft one can be raised again afterwards
  // without privileges.
  rlimit small = old;
  small.rlim_cur = 4096;  // the table is larger
  setrlimit(RLIMIT_FSIZE, &small);
  // The message is kept and compared after the limit is restored, because the limit holds for the
  // whole process, including a log file the checks may print to.
  const std::string refusal = messageOf([&] { saveScatteredFieldCsv(app.waveField, target); });
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(refusal, "Could not save scattered-field CSV");
  EXPECT_EQ(readFileBytes(target, 1000), "previous table");
  EXPECT_EQ(folder.names().size(), 1u);  // no temporary left behind

  saveScatteredFieldCsv(app.waveField, target);
  // With the limit lifted the same call succeeds, and the old text gives way to the full table.
  EXPECT_EQ(readFileBytes(target, 1 << 20), scatteredPatternCsv(app.waveField.fieldScattering));
}

}  // namespace
}  // namespace pelk
