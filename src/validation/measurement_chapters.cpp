// The local 3D field's measurements driven as the window drives them, on a project that holds
// only the emitter: a finite dipole through preview, movie, current modes and receiving (frames
// 1180 to 1187), a receiving measurement under two incoming waves with its composite preview
// (1190 to 1197), and the closed-surface radiation measurement with both audit switches on
// (1200 to 1205).
#include "app/app_live_field.hpp"
#include "app/app_volume_ports.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/app_volume_receive.hpp"
#include "validation/measurement_chapters.hpp"

#include <cmath>
#include <complex>
#include <string>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/local_volume_state.hpp"
#include "validation/failure_capture.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "validation/volume_sequence.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// Compared with two independent results: the source in the built grid and the mode length that the
// measurement reports.
constexpr double kGapLength = 0.006;  // m

FrameHold hold;
// Written by the frame that starts a movie and read by the frame that waits for it. Both sequences
// with a movie share it, which works because one has ended before the other starts.
bool movieStarted = false;

// Replaces the volume settings as a whole, so an extra setting such as finiteDipoles has to be
// written after this call or it is lost.
void measurementFixture(App& app, std::int32_t resolution, float span, float radius) {
  installMaterialFixture(app, 0.0f, 0.0f, 2.4f);
  app.volumeSettings = volumeSettings(resolution, span, radius, true);
}

// The tolerance takes up rounding: 0.006 held in single precision is off by less than a nanometre,
// far below the 1e-7 m allowed.
bool gapMode(double length) { return std::fabs(length - kGapLength) < 1e-7; }

void finiteDipoleBuild(App& app, std::int32_t frame) {
  measurementFixture(app, 61, 0.18f, 0.01f);
  app.volumeSettings.finiteDipoles = true;
  setMaterialView(app, true, 2.4f, 400.0f);
  buildLocalVolume(app);
  LocalVolumeState& v = app.localVolume;
  const VolumeGrid& grid = v.scene.grid;
  // The order of the tests matters: the source list must be known to be non-empty before front()
  // is read.
  dumpUiFailure(app, frame,
                v.ready && v.scene.finiteDipoles.size() == 1 && !grid.sources.empty() &&
                    gapMode(volumeModeLength(grid, grid.sources.front())),
                "Finite antenna UI failed: " + v.status);
  // The steps are made at once, so the check for finite values at frame 1183 looks at a field that
  // has really run.
  settleLiveField(app.localVolume);
  v.liveStepper.step(256);
}

// Starts the receiving measurement at its end, after the modes have been checked and saved. Frame
// 1186 waits for that measurement, so this has to run first.
void finiteDipoleModes(App& app, std::int32_t frame) {
  const SourceCouplingState& c = app.localVolume.coupling;
  const CurrentModeMeasurement& m = c.currentModes;
  dumpUiFailure(app, frame,
                m.complete && m.allSettled && !m.modeLengths.empty() && gapMode(m.modeLengths[0]),
                "Finite antenna current-mode measurement failed: " + c.currentModeStatus);
  saveCurrentModesCsv(app.localVolume, validationPath("finite-dipole-current-modes.csv"));
  beginVolumeReceive(app);
}

void finiteDipoleReceive(App& app, std::int32_t frame) {
  const ReceivingState& r = app.localVolume.receiving;
  // The voltage must also differ from zero: a measurement that settles on silence would otherwise
  // pass.
  dumpUiFailure(app, frame,
                r.receive.complete && r.receive.settled && !r.receive.voltages.empty() &&
                    std::abs(r.receive.voltages[0]) > 1e-12,
                "Finite antenna receiving measurement failed: " + r.receiveStatus);
  saveReceiveCsv(app.localVolume, validationPath("finite-dipole-receive.csv"));
}

// A chain in which each frame starts the job the next one waits for: the movie at 1183, the
// current modes at 1184, receiving at 1185. While a job runs, the case returns before its checks
// and is entered again with the same frame, so whatever stands after the wait happens once.
void driveFiniteDipole(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1180: finiteDipoleBuild(app, frame); break;
    case 1183:
      checkFiniteField(app, frame, v.liveStepper, "Finite antenna scene diverged");
      captureValidationImage(app, "finite-dipole-ui.bmp");
      v.playing = false;
      movieStarted = startLocalMovie(app, "finite-dipole-export.mp4");
      break;
    case 1184:
      if (waitForLocalMovie(app, hold, frame, movieStarted, "Finite antenna MP4 export failed"))
        return;
      beginVolumePorts(app);
      break;
    case 1185:
      if (holdWhile(hold, frame, volumePortsRunning(app.localVolume), "The current-mode measurement"))
        return;
      finiteDipoleModes(app, frame);
      break;
    case 1186:
      if (holdWhile(hold, frame, volumeReceiveRunning(app.localVolume), "The receiving measurement"))
        return;
      finiteDipoleReceive(app, frame);
      break;
    default: break;
  }
}

void compositeBuild(App& app, std::int32_t frame) {
  measurementFixture(app, 64, 0.315f, 0.01f);
  setMaterialView(app, true, 2.4f, 0.0f);
  ReceivingState& r = app.localVolume.receiving;
  // Against the -65 degrees of the second wave this makes a phase difference of 100 degrees, so
  // the two neither add up in step nor cancel.
  r.incidentWave.phaseDeg = 35.0f;
  IncidentWaveSettings second;
  second.azimuthDeg = 90.0f;
  second.elevationDeg = 0.0f;
  second.polarizationDeg = 90.0f;
  second.strength = 0.7f;
  second.phaseDeg = -65.0f;
  second.ellipticityDeg = 0.0f;
  // Assigns the whole list, so there is exactly one extra wave whatever was set before. The waves
  // are in place before the measurement starts below.
  r.extraWaves = {second};
  buildLocalVolume(app);
  dumpUiFailure(app, frame, app.localVolume.ready,
                "Composite preview scene failed: " + app.localVolume.status);
  beginVolumeReceive(app);
}

void compositeMeasured(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  ReceivingState& r = v.receiving;
  dumpUiFailure(app, frame,
                r.receive.complete && r.receive.settled && r.receiveGrid.compositeWaves.size() == 1,
                "Composite receiving failed: " + r.receiveStatus);
  saveReceiveCsv(app.localVolume, validationPath("composite-receive.csv"));
  // The preview goes back to its start only after the results are saved. Frame 1194 then needs a
  // time above zero, which proves that the window has advanced it since.
  r.receive.resetPreview();
  v.playing = true;
}

void driveComposite(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1190: compositeBuild(app, frame); break;
    case 1191:
      if (holdWhile(hold, frame, volumeReceiveRunning(app.localVolume), "The receiving measurement"))
        return;
      compositeMeasured(app, frame);
      break;
    case 1194:
      // The window plays the receiving field while its view is shown.
      dumpUiFailure(app, frame,
                    v.receiving.receive.time() > 0.0 && v.receiving.incomingWaveView &&
                        v.receiving.receive.previewAvailable(),
                    "Composite preview did not advance");
      captureValidationImage(app, "composite-ui.bmp");
      v.playing = false;
      movieStarted = startLocalMovie(app, "composite-export.mp4");
      break;
    case 1195:
      if (waitForLocalMovie(app, hold, frame, movieStarted, "Composite MP4 export failed")) return;
      break;
    default: break;
  }
}

void surfaceAuditStart(App& app, std::int32_t frame) {
  measurementFixture(app, 64, 0.315f, 0.01f);
  LocalVolumeState& v = app.localVolume;
  app.local3DOpen = true;
  // Both switches are set before the measurement begins, because the results step asks for the
  // compared surfaces and for the energy balance.
  v.radiationStudy.checkSurface = v.radiationStudy.checkEnergy = true;
  buildLocalVolume(app);
  beginVolumeRadiation(app);
  dumpUiFailure(app, frame, volumeRadiationRunning(app.localVolume),
                "Surface audit start failed: " + v.radiationStudy.status);
}

void surfaceAuditResults(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  const RadiationMeasurement* m = v.radiationStudy.measurement.get();
  dumpUiFailure(app, frame, m && m->complete && m->settled && m->surfacesCompared,
                "Surface audit failed: " + v.radiationStudy.status);
  // Strict gates; NaN fails them.
  dumpUiFailure(app, frame, m->checkPowerSpread < 0.02 && m->insetPowerSpread < 0.03,
                "Editor surface sensitivity exceeded reference gates");
  // Availability is tested before the verdict, so a missing balance is reported with its own error
  // and not as a balance that failed.
  dumpUiFailure(app, frame, v.radiationStudy.energyAvailable,
                "Global energy missing: " + v.radiationStudy.energyError);
  dumpUiFailure(app, frame, v.radiationStudy.energy.passed,
                "Enclosed source-work balance did not pass");
  saveRadiationCutsCsv(app.localVolume, validationPath("surface-audit-radiation.csv"));
}

// The results are checked and saved at 1201, and the picture follows three frames later, when the
// window has had time to show them.
void driveSurfaceAudit(App& app, std::int32_t& frame) {
  switch (frame) {
    case 1200: surfaceAuditStart(app, frame); break;
    case 1201:
      if (holdWhile(hold, frame, volumeRadiationRunning(app.localVolume),
                    "The radiation measurement"))
        return;
      surfaceAuditResults(app, frame);
      break;
    case 1204: captureValidationImage(app, "surface-audit-ui.bmp"); break;
    default: break;
  }
}

}  // namespace

// The ranges do not overlap, so at most one driver acts on a frame, and the frame number alone
// selects it. The frame is passed by reference so that a driver's wait can hold it.
void measurementChaptersStep(App& app, const StartupOptions&, std::int32_t& frame) {
  if (frame >= 1180 && frame <= 1187) driveFiniteDipole(app, frame);
  if (frame >= 1190 && frame <= 1197) driveComposite(app, frame);
  if (frame >= 1200 && frame <= 1205) driveSurfaceAudit(app, frame);
}

// A summary belongs to the run started with its own switch and comes at the last frame of the
// range. That frame lies after the last case of its driver (1186, 1195 and 1204), so the line is
// written once the sequence's checks are behind it. Moving a case past that frame would announce
// success too early.
void measurementChaptersAfterFrame(App&, const StartupOptions& options, std::int32_t frame) {
  if (options.has("--ui-test-finite-dipole") && frame == 1187)
    writeSummaryFile("finite-dipole-isolated.txt", "Finite antenna preview and export completed.\n");
  if (options.has("--ui-test-composite") && frame == 1197)
    printSummaryLine(std::string("PASS: composite receiving: two incoming waves, one composite "
                                 "wave, preview advanced.\n"));
  if (options.has("--ui-test-surface-audit") && frame == 1205)
    printSummaryLine("PASS: surface audit: radiation settled, surface sensitivities under 0.02 "
                     "and 0.03, enclosed source-work balance passed.\n");
}

}  // namespace pelk
