// "--ui-test-pattern-import", frames 1240 to 1245: an antenna pattern file imported onto the
// router is one undoable edit, survives a save and reload unchanged, and the GPU coverage and
// wave particle strengths of one and two patterned emitters agree with the CPU path model.

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "app/app.hpp"
#include "app/app_antenna_import.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "model/antenna_pattern.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/project_validation.hpp"
#include "validation/failure_capture.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Carries one imported antenna pattern through a short sequence of frames that share the
// document's project. Frame 1240 puts the pattern there, checks its undo, redo and file round
// trip, and leaves it in place for the later frames. Frame 1242 derives four variants from that
// project, runs each through the renderer and the CPU path model, and keeps the worst difference.
// Frame 1243 evaluates the project itself at its receiver and takes the picture after drawing, so
// the import has to come first.
constexpr const char* kPatternFile = "examples/analytic-antenna.json";
// Serves as both the readback size and the row stride of the index into it, so the two cannot
// drift apart.
constexpr int kCoverageSide = 256;
constexpr int kParticleWidth = 640;
constexpr int kParticleHeight = 480;
constexpr float kParticleTimeNs = 16.0f;

// The pattern is a pointer that is null without an import, so this test has to come before each
// read through it.
bool holdsPattern(const Project& project) {
  return project.primarySource.radiationPattern != nullptr;
}

void importAndPersist(App& app, std::int32_t frame) {
  resetProject(app, apartmentSample(), false);
  app.document.project.horizontalSurfaces = false;
  app.document.project.rfClutter = true;
  // With both stacks emptied after the sample is loaded, the size of 1 tested below counts the
  // import alone.
  app.document.undoStack.clear();
  app.document.redoStack.clear();
  discardEdit(app.document);
  importPatternFile(app.document, app.plan, app.mainWindow, app.coverage, kPatternFile);
  dumpUiFailure(app, frame, holdsPattern(app.document.project), "Imported antenna missing");
  dumpUiFailure(app, frame,
                app.document.project.primarySource.radiationPattern->data.kind == "analytic",
                "Import provenance lost");
  dumpUiFailure(app, frame, app.document.undoStack.size() == 1,
                "Pattern import must be one undo action");
  // Undo has to take the pattern away and redo has to bring it back; the save below and the later
  // frames need it present.
  undo(app);
  dumpUiFailure(app, frame, !holdsPattern(app.document.project), "Import undo failed");
  redo(app);
  dumpUiFailure(app, frame, holdsPattern(app.document.project), "Import redo failed");

  const std::filesystem::path saved = validationPath("imported-pattern.pelk");
  saveProjectFile(app.document.project, saved, std::string());
  const Project loaded = loadProjectFile(saved);
  // The null test on the loaded project short-circuits before its fields are read. The fields are
  // compared with ==, so a value rounded by the file format would fail.
  dumpUiFailure(
      app, frame,
      holdsPattern(loaded) && loaded.primarySource.radiationPattern->data.fields ==
                                  app.document.project.primarySource.radiationPattern->data.fields,
      "Pattern persistence failed");
  app.viewSettings.field = false;
  app.renderer.field.reset();
  app.mainWindow.viewMode = ViewMode::split;
}

// Case k of the parity loop: clutter on odd cases, a second patterned emitter from case 2.
Project parityCase(const Project& project, int k) {
  Project copy = project;
  copy.rfClutter = k % 2 == 1;
  copy.polarizedAntennas = true;
  copy.currentReceiver.azimuth = 31.0f;
  copy.currentReceiver.elevation = 49.0f;
  if (k >= 2) {
    // Copying the primary source gives the second emitter the same pattern; only its id and
    // position differ.
    Source second = copy.primarySource;
    second.id = "imported-secondary";
    second.pos = {7.0f, 3.0f};
    copy.extraSources.push_back(second);
    copy.emitterView = EmitterView::all;
  }
  return copy;
}

// The largest difference in dB between the GPU coverage and the CPU model over a lattice of
// the 256 x 256 map, where either value is above -150 dBm.
float coverageDiscrepancy(App& app, std::int32_t frame, const Project& copy) {
  // The dispatch comes first because the values and the bounds read next must belong to this case,
  // not to the one before.
  app.renderer.dispatchCoverage(copy, std::nullopt, false);
  const std::vector<float> gpu = app.renderer.readCoverage(kCoverageSide);
  const std::array<float, 4> b = app.renderer.coverage.fieldBounds;
  const float height = copy.currentReceiver.position.z;
  float worst = 0.0f;
  for (int r = 3; r < kCoverageSide; r += 13)
    for (int c = 5; c < kCoverageSide; c += 11) {
      // Samples sit at cell centres: column 5 lies 5.5/256 of the way from b[0] to b[2]. The
      // strides give 20 rows by 23 columns, so 460 points per case.
      const PlanPoint p{b[0] + (float(c) + 0.5f) / float(kCoverageSide) * (b[2] - b[0]),
                        b[1] + (float(r) + 0.5f) / float(kCoverageSide) * (b[3] - b[1])};
      const float onGpu = gpu[std::size_t(r) * kCoverageSide + c];
      // This test must precede the comparison: with a NaN from the GPU the threshold below is
      // false, and the point would be skipped silently.
      dumpUiFailure(app, frame, std::isfinite(onGpu), "Nonfinite imported antenna GPU field");
      const float onCpu = combinedReceivedPower(copy, p, height);
      // One value above the floor is enough to count: -149 against -160 adds a difference of 11
      // dB, while -155 against -170 is ignored.
      if (std::max(onGpu, onCpu) > -150.0f) worst = std::max(worst, std::fabs(onGpu - onCpu));
    }
  return worst;
}

// The largest strength error of the wave particles of every transmitting emitter, rendered
// offscreen at 16 ns with the default view at density 1.
float particleDiscrepancy(App& app, const Project& copy) {
  SceneRenderInputs inputs;
  inputs.width = kParticleWidth;
  inputs.height = kParticleHeight;
  inputs.pulseTimeNs = kParticleTimeNs;
  inputs.view.density = 1;
  // The whole scene is rendered once, then each emitter is checked against a project reduced to
  // it, with its index in the full scene passed along.
  app.renderer.renderScene(copy, analyzePlan(copy), inputs);
  float worst = 0.0f;
  for (const std::int32_t i : transmittingEmitters(copy, false))
    worst = std::max(worst, app.renderer.validateParticles(singleEmitterProject(copy, i),
                                                         kParticleTimeNs, 1, i, 1.0f, true, true));
  return worst;
}

void checkParity(App& app, std::int32_t frame) {
  float coverage = 0.0f, particles = 0.0f;
  for (int k = 0; k < 4; ++k) {
    // Each case starts from the document's project, so the second emitter of case 2 is not added
    // again in case 3.
    const Project copy = parityCase(app.document.project, k);
    validateProject(copy);
    coverage = std::max(coverage, coverageDiscrepancy(app, frame, copy));
    particles = std::max(particles, particleDiscrepancy(app, copy));
  }
  std::ostringstream line;
  line << "Four imported complex pattern cases: " << coverage
       << " dB CPU/GPU coverage discrepancy; " << particles << " particle strength discrepancy\n";
  // The figures are written before the verdict, so they are on disk even when a limit is exceeded.
  writeResultFile("imported-pattern-gpu.txt", line.str());
  dumpUiFailure(app, frame, coverage < 0.04f && particles < 0.001f,
                "Imported pattern GPU parity failed");
  // The renderer last worked on case 3, not on the document, so the field is reset and the
  // coverage marked for recomputation.
  app.renderer.field.reset();
  app.coverage.fieldDirty = true;
}

}  // namespace

// Frames 1241 and 1244 do nothing here, which leaves one full frame between the import and the
// parity check.
void patternImportStep(App& app, const StartupOptions&, std::int32_t& frame) {
  if (frame == 1240) importAndPersist(app, frame);
  if (frame == 1242) checkParity(app, frame);
  if (frame == 1243) {
    const Receiver& receiver = app.document.project.currentReceiver;
    const float power = combinedReceivedPower(
        app.document.project, {receiver.position.x, receiver.position.y}, receiver.position.z);
    // Only finiteness is tested here, as the agreement of the values was settled at frame 1242.
    dumpUiFailure(app, frame, std::isfinite(power), "Imported antenna RF evaluation failed");
  }
}

void patternImportAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  if (frame == 1243)
    captureScreenshot(app.renderer, validationPath("imported-pattern-ui.bmp"));
  if (frame == 1245)
    printSummaryLine("PASS: imported antenna pattern: one undo step, undo/redo, save/reload, "
                     "four CPU/GPU coverage and particle strength cases.\n");
}

}  // namespace pelk
