// "--ui-test-boundary-material", frames 1320 to 1328: the absorber material audit reports a wall
// that crosses the absorbing boundary and forgets it once the wall is gone; "Increase boundary
// clearance" and "Thicken absorber" keep the cell spacing, the absorber profile, the inner
// boundary and the source radius, are refused while an export runs, and a refused request
// leaves the ready field as it was.
#include <cmath>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_local_volume.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/failure_capture.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_topic_fixtures.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// Takes one small volume study through a fixed series of frames, each changing walls or settings,
// rebuilding, and comparing the new grid with the old. These three variables hold the old values,
// because the rebuild replaces the scene they are read from. The frames depend on their order: the
// field of 96 cells built at 1323 is the one that must survive the refusal at 1325, and the 32
// absorber cells of 1326 the one at 1327. Screenshots come in a later frame than the change they
// show, once it has been drawn.
float d0 = 0.0f;       // cell spacing along x before a rebuild variant, m
int32_t a0 = 0;        // absorber cells before it
double inner0 = 0.0;   // x of the inner absorber boundary before it, m

const VolumeScene& scene(App& app) { return app.localVolume.scene; }
float spacing(App& app) { return scene(app).grid.spacing[0]; }
int32_t absorberCells(App& app) { return scene(app).grid.pmlCells; }

void boundaryFixture(App& app) {
  useDefaultProject(app);
  placeEmitter(app, {0.0f, 0.0f}, 0.1f, 1.0f);
  app.document.project.primarySource.fieldPulseCycles = 2.0f;
  app.document.project.walls.push_back(fixtureWall("crossing", {0.095f, -0.3f}, {0.095f, 0.3f}, 0.03f,
                                                 0.4f, 0, {plainLayer(0.03f, 2.0f)}));
  stop2DField(app);
  // The later checks rely on these numbers: 64 is the resolution that a refused enlargement must
  // keep, and 0.008 the source radius that an accepted one must keep.
  writeStudySettings(app, 64, 0.3f, 0.008f, true);
}

// Takes a plain function pointer, so the conditions passed in cannot capture anything. An empty
// list gives false.
bool anyFace(App& app, bool (*holds)(const VolumeBoundaryFace&)) {
  for (const VolumeBoundaryFace& face : scene(app).boundaryFaces)
    if (holds(face)) return true;
  return false;
}

// A rebuild variant asked while an export runs must change nothing.
template <typename Variant>
void whileExporting(App& app, Variant variant) {
  // Only the flag is raised; no export is started. It is cleared again before returning, so the
  // same request made next is accepted.
  app.localVolume.exporting = true;
  variant(app);
  app.localVolume.exporting = false;
}

// After an accepted variant: 128 steps of the paused field, the window back at its status.
void settle(App& app) {
  // Playback is stopped first, so the field advances by exactly the 128 steps asked for here.
  app.localVolume.playing = false;
  stepLiveField(app, 128);
  app.localVolume.scrollToTop = true;
}

void boundaryFrame(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  VolumeStudySettings& s = app.volumeSettings;
  switch (frame) {
    case 1320:
      boundaryFixture(app);
      changed(app);
      buildVolumeNow(app);
      dumpUiFailure(app, frame, v.ready, "Boundary audit fixture failed");
      dumpUiFailure(app, frame, anyFace(app, [](const VolumeBoundaryFace& f) { return f.changing != 0; }),
                    "Boundary risk missing in editor");
      stepLiveField(app, 128);
      v.revealMaterialAudit = true;
      break;
    case 1322: {
      // The summary and the screenshot belong to the crossing wall, so both come before the walls
      // are cleared. After the rebuild in air neither the summary nor any single face may still
      // report a material.
      dumpUiFailure(app, frame, summarizeBoundaryFaces(scene(app).boundaryFaces).changing != 0,
                    "Material warning summary missing");
      captureScreenshot(app.renderer, validationPath("boundary-material-ui.bmp"));
      app.document.project.walls.clear();
      changed(app);
      buildVolumeNow(app);
      dumpUiFailure(app, frame, v.ready, "Air audit rebuild failed");
      const BoundaryFaceSummary air = summarizeBoundaryFaces(scene(app).boundaryFaces);
      dumpUiFailure(app, frame, !air.hasFeatures(), "Stale boundary warning after air rebuild");
      dumpUiFailure(app, frame,
                    !anyFace(app, [](const VolumeBoundaryFace& f) { return f.material || f.changing; }),
                    "Stale material audit after rebuild");
      break;
    }
    case 1323:
      d0 = spacing(app);
      a0 = absorberCells(app);
      // The refused request comes first, while 64 is still the setting to compare with; after the
      // accepted one it would be 96.
      whileExporting(app, enlargeVolumeStudyBoundary);
      dumpUiFailure(app, frame, s.resolution == 64, "Busy enlargement changed settings");
      enlargeVolumeStudyBoundary(app);
      finishVolumeBuild(app);
      dumpUiFailure(app, frame, v.ready && s.resolution == 96, "Boundary enlargement failed");
      // Going from 64 to 96 cells at the same spacing makes the box half as long again, so the
      // added room is clearance and neither coarser cells nor a thicker absorber.
      dumpUiFailure(app, frame, std::fabs(spacing(app) - d0) < 1e-8 && absorberCells(app) == a0,
                    "Boundary enlargement changed cell size or absorber thickness");
      dumpUiFailure(app, frame,
                    !scene(app).grid.sources.empty() && scene(app).grid.sources[0].width == 0.008f,
                    "Boundary enlargement changed source radius");
      settle(app);
      break;
    case 1325:
      captureScreenshot(app.renderer, validationPath("boundary-clearance-ui.bmp"));
      // Only the setting is raised, nothing is built: the grid must still have its 96 cells and
      // the status must name the 512 that was refused.
      s.resolution = 512;
      enlargeVolumeStudyBoundary(app);
      dumpUiFailure(app, frame,
                    v.ready && scene(app).grid.size[0] == 96 && contains(v.status, "512"),
                    "Padding budget refusal destroyed the valid snapshot");
      break;
    case 1326:
      // Replaces the refused 512 before the next build, which then gives the starting point for
      // thickening.
      s.resolution = 96;
      s.fixedAbsorberCells = 0;
      s.extendedAbsorber = true;
      buildVolumeNow(app);
      dumpUiFailure(app, frame, v.ready, "Extended absorber fixture failed");
      d0 = spacing(app);
      // The inner edge is the origin plus the absorber's thickness. If the absorber gains 8 cells,
      // the origin must move out by 8 spacings for this sum to stay the same. It is computed in
      // double so that float rounding does not use up the tolerance of 1e-7.
      inner0 = double(scene(app).origin[0]) + double(absorberCells(app)) * double(d0);
      whileExporting(app, thickenVolumeStudyAbsorber);
      dumpUiFailure(app, frame, s.resolution == 96, "Busy thickening changed settings");
      thickenVolumeStudyAbsorber(app);
      finishVolumeBuild(app);
      dumpUiFailure(app, frame, v.ready && s.resolution == 112 && absorberCells(app) == 32,
                    "Absorber thickening failed");
      dumpUiFailure(app, frame,
                    std::fabs(spacing(app) - d0) < 1e-8 &&
                        std::fabs(double(scene(app).origin[0]) + 32.0 * double(d0) - inner0) < 1e-7,
                    "Thickening changed sampling or inner boundary");
      dumpUiFailure(app, frame,
                    scene(app).grid.cpmlStrength == 8.0f && scene(app).grid.cpmlShift == 0.0f,
                    "Thickening changed absorber profile");
      settle(app);
      break;
    case 1327:
      captureScreenshot(app.renderer, validationPath("boundary-thickness-ui.bmp"));
      // A fixed thickness of 48 must be refused: the ready field keeps its 32 cells and the status
      // names the 48.
      s.fixedAbsorberCells = 48;
      thickenVolumeStudyAbsorber(app);
      dumpUiFailure(app, frame, v.ready && absorberCells(app) == 32 && contains(v.status, "48"),
                    "Thickness refusal destroyed ready field");
      break;
    default: break;
  }
}

}  // namespace

void boundaryMaterialStep(App& app, const StartupOptions&, std::int32_t& frame) {
  boundaryFrame(app, frame);
}

void boundaryMaterialAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1328)
    printSummaryLine("PASS: absorber material audit, boundary clearance and absorber thickening "
                     "with their refusals.\n");
}

}  // namespace pelk
