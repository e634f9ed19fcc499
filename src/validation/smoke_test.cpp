// "--smoke-test", at frame 5: the scene cache, the editor's transactions, the wave-front particles
// and the coverage slice against the CPU ray model (with the radio parity steps of
// smoke_parity.hpp), with result files under the validation folder.
#include <fmt/format.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_view.hpp"
#include "app/shell_state.hpp"
#include "app/view_settings.hpp"
#include "files/project_file.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/slice_sampling.hpp"
#include "validation/smoke_parity.hpp"
#include "validation/smoke_renders.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kSmokeFrame = 5;
// Limit for the shared maximum `worst`, which collects the App's own slice, the coverage
// scenarios, the dense layout and the eight-emitter cases. The steps of smoke_parity.hpp keep
// limits of their own.
constexpr float kMaximumErrorDb = 0.05f;

// Dispatches the slice of `project` and compares it with the CPU model.
float dispatchedError(App& app, const Project& project, SliceSampling s,
                      const std::function<float(PlanPoint)>& model, const char* nonFinite) {
  const std::vector<float> slice = dispatchedSlice(app.renderer, project);
  return sampledError(slice, app.renderer.coverageBounds, s, model, nonFinite);
}

// Returns the running total of scene rebuilds, not those of this call, so callers compare it with
// an earlier reading.
std::uint64_t renderCount(App& app, const Project& project, const ViewSettings& view,
                          float waveTimeNs) {
  SceneRenderInputs inputs;
  inputs.width = 640;
  inputs.height = 480;
  inputs.pulseTimeNs = waveTimeNs;
  inputs.view = sceneRenderView(view);
  app.renderer.renderScene(project, analyzePlan(project), inputs);
  return app.renderer.sceneStatistics.rebuilds;
}

void sceneCache(App& app) {
  // Expects exactly one rebuild over all frames drawn so far. This is why the step must run before
  // any other one that renders a changed project.
  const std::uint64_t first = app.renderer.sceneStatistics.rebuilds;
  expect(first == 1, "Unchanged geometry was rebuilt.");
  Project closed = app.document.project;
  // The rebuild expected next depends on the first opening being open in the App's project;
  // otherwise the copy equals the original and nothing has changed.
  if (!closed.openings.empty()) closed.openings[0].open = false;
  expect(renderCount(app, closed, ViewSettings{}, 0.0f) == first + 1,
         "Opening edit failed to invalidate scene cache.");
  // Brings the App's own project with the default view back into the cache, so that in the next
  // comparison the geometry differs by the cutaway alone. The count is read after this render,
  // which may itself rebuild.
  renderCount(app, app.document.project, ViewSettings{}, 0.0f);
  ViewSettings cutaway;
  cutaway.cutaway = true;
  const std::uint64_t before = app.renderer.sceneStatistics.rebuilds;
  const std::uint64_t after = renderCount(app, app.document.project, cutaway, 12.0f);
  expect(after == before + 1, "Cutaway cache did not invalidate");
  // Only the wave time moves, from 12 to 15 ns, and the total must stand still.
  expect(renderCount(app, app.document.project, cutaway, 15.0f) == after,
         "Wave animation rebuilt static geometry");
}

float distance(PlanPoint a, PlanPoint b) { return glm::length(a - b); }

void editorTransactions(App& app) {
  // A full copy that is assigned back at the end, because the later steps read the App's project
  // and must not see the edits made here.
  const Project kept = app.document.project;
  const size_t undoBefore = app.document.undoStack.size();
  const PlanPoint start = app.document.project.primarySource.pos;
  // Two position changes between one begin and one commit stand for a drag: the undo stack may
  // grow by one entry, not by two.
  beginEdit(app.document);
  app.document.project.primarySource.pos = {3.0f, 3.0f};
  changed(app);
  app.document.project.primarySource.pos = {4.0f, 3.0f};
  changed(app);
  commitEdit(app.document);
  expect(app.document.undoStack.size() == undoBefore + 1, "Drag was not one undo transaction.");
  undo(app);
  expect(distance(app.document.project.primarySource.pos, start) < 0.001f, "Undo failed.");
  redo(app);
  expect(distance(app.document.project.primarySource.pos, {4.0f, 3.0f}) < 0.001f, "Redo failed.");
  // Undo, redo and undo again leave the emitter at its start position for the wall test that
  // follows.
  undo(app);

  const size_t walls = app.document.project.walls.size();
  const size_t openings = app.document.project.openings.size();
  // Guards the access to walls[4] below.
  expect(walls > 4, "Host deletion failed.");
  select(app, ElementKind::wall, 4, app.document.project.walls[4].id);
  deleteSelection(app);
  // Wall 4 has to host exactly one opening for these counts to hold: deleting the wall takes its
  // opening along, and one undo brings both back.
  expect(app.document.project.walls.size() == walls - 1 &&
             app.document.project.openings.size() == openings - 1,
         "Host deletion failed.");
  undo(app);
  expect(app.document.project.walls.size() == walls && app.document.project.openings.size() == openings,
         "Host restoration failed.");

  beginEdit(app.document);
  // Collapses the wall to length 0, which the commit must refuse; the check below asks for a
  // length of at least 0.05 again.
  app.document.project.walls[0].b = app.document.project.walls[0].a;
  changed(app);
  commitEdit(app.document);
  // Taken after the commit, since a rollback could replace the wall list and leave an earlier
  // reference dangling.
  const Wall& wall = app.document.project.walls[0];
  expect(distance(wall.a, wall.b) >= 0.05f, "Invalid edit was not rolled back.");
  app.document.project = kept;
  discardEdit(app.document);
}

float appCoverageError(App& app) {
  // The height follows the display: its own slice height when that mode is on, otherwise the
  // receiver's.
  const float height = app.viewSettings.heightSlice ? app.viewSettings.sliceHeight
                                                  : app.document.project.currentReceiver.position.z;
  const Project& project = app.document.project;
  // Dispatches nothing and checks the slice the App already holds, so the project must be the one
  // that slice was computed for. editorTransactions has put it back before this runs.
  return sampledError(
      app.coverage.coveragePowers, app.coverage.coveragePreviewBounds, {3, 13, 5, 11},
      [&](PlanPoint p) { return receivedPower(project, p, height); }, "Non-finite GPU output.");
}

int coverageScenarios(App& app, float& worst) {
  int count = 0;
  // Two reflection modes, five frequencies, three heights and two opening states make 60
  // scenarios.
  for (const bool reflections : {false, true})
    for (const float frequency : {0.7f, 2.4f, 5.0f, 6.0f, 7.0f})
      for (const float height : {0.5f, 1.2f, 3.5f})
        for (const bool open : {false, true}) {
          Project p = app.document.project;
          p.reflections = reflections;
          p.primarySource.frequency = frequency;
          // The height is set in the project, not just passed to the model, because the dispatch
          // receives the project alone.
          p.currentReceiver.position.z = height;
          for (Opening& opening : p.openings) opening.open = open;
          worst = std::max(worst, dispatchedError(app, p, {3, 13, 5, 11}, [&](PlanPoint q) {
            return receivedPower(p, q, height);
          }, "Non-finite GPU output."));
          ++count;
        }
  return count;
}

// A default project with the emitter in a corner and 32 walls: four rows of eight staggered
// segments.
Project denseLayout() {
  Project p;
  p.primarySource.pos = {0.5f, 0.5f};
  for (int i = 0; i < 32; ++i) {
    Wall wall;
    wall.id = fmt::format("dense-{}", i);
    // Odd rows are shifted by 0.5. Wall 9 is column 1 of row 1: x = 1 + 1.1 + 0.5 = 2.6 and y =
    // 1.5 + 1.6 = 3.1. As 9 is divisible by 3 it is slanted and ends at (3.4, 3.7); wall 10 runs
    // level from (3.7, 3.1) to (4.5, 3.1). Neighbours in a row therefore stay 0.3 apart in x.
    const float x = 1.0f + float(i % 8) * 1.1f + (i / 8 % 2 ? 0.5f : 0.0f);
    const float y = 1.5f + float(i / 8) * 1.6f;
    wall.a = {x, y};
    wall.b = {x + 0.8f, y + (i % 3 == 0 ? 0.6f : 0.0f)};
    p.walls.push_back(wall);
  }
  return p;
}

double denseLayoutBenchmark(App& app, float& worst) {
  const Project p = denseLayout();
  const float height = p.currentReceiver.position.z;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<float> slice = dispatchedSlice(app.renderer, p);
  // The clock stops before the CPU comparison, so the figure covers the dispatch and the readback
  // only.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  worst = std::max(worst, sampledError(
                              slice, app.renderer.coverageBounds, {5, 41, 7, 39},
                              [&](PlanPoint q) { return receivedPower(p, q, height); },
                              "Dense GPU layout produced invalid output."));
  return ms;
}

void eightEmitters(App& app, float& worst) {
  Project base = app.document.project;
  // Seven copies of the primary emitter with ids, names, positions and heights of their own. The
  // last stands at (6.55, 4.8). They make eight emitters when the App's project has no extra ones.
  for (int i = 1; i <= 7; ++i) {
    Source source = base.primarySource;
    source.id = fmt::format("smoke-emitter-{}", i + 1);
    source.name = fmt::format("Emitter {}", i + 1);
    source.pos = {2.0f + 0.65f * float(i), 2.0f + 0.4f * float(i)};
    source.height = i % 2 == 0 ? 2.4f : 5.0f;
    base.extraSources.push_back(source);
  }
  // Three emitter views times three switch combinations give the nine cases named in the result
  // file.
  for (const EmitterView view : {EmitterView::activeOnly, EmitterView::allWaves, EmitterView::all})
    for (int combination = 0; combination < 3; ++combination) {
      Project p = base;
      p.emitterView = view;
      // Starts at 1, so the primary emitter keeps its switches in every case.
      for (int32_t e = 1; e < p.emitterCount(); ++e) {
        Source& source = p.emitter(e);
        // Combination 0 leaves all the others on. Combination 1 disables the odd ones, 1, 3, 5 and
        // 7; combination 2 hides 3 and 6.
        source.enabled = combination != 1 || e % 2 == 0;
        source.visible = combination != 2 || e % 3 != 0;
      }
      const float height = p.currentReceiver.position.z;
      worst = std::max(worst, dispatchedError(app, p, {15, 47, 13, 43}, [&](PlanPoint q) {
        return combinedReceivedPower(p, q, height);
      }, "Non-finite GPU output."));
    }
  // Each emitter's fronts in its own block of the storage.
  Project all = base;
  // `base` was not touched by the combinations, which worked on copies. That matters because
  // checkEmitterFronts rejects a project in which some emitter does not transmit.
  all.emitterView = EmitterView::all;
  app.renderer.dispatchCoverage(all, std::nullopt);
  checkEmitterFronts(app, all);
}

}  // namespace

void smokeTestAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  // Compared for equality, so the steps run once and not on each later frame.
  if (frame != kSmokeFrame) return;
  sceneCache(app);
  captureScreenshot(app.renderer, validationPath("smoke.bmp"));
  saveProjectFile(app.document.project, validationPath("apartment.pelk"), std::string());
  editorTransactions(app);

  // `worst` starts with the App's own slice and is passed by reference through the later coverage
  // steps, which can only raise it.
  float worst = appCoverageError(app);
  checkAmbientShading(app);
  const int particleScenarios = checkParticleFronts(app);
  const int scenarios = coverageScenarios(app, worst);
  checkOrderedPolarizedTransmission(app);
  checkComplexPatterns(app);
  checkCoherentPaths(app);
  checkRfClutter(app);
  checkScreens(app);
  const double denseMs = denseLayoutBenchmark(app, worst);
  eightEmitters(app, worst);
  writeSmokePreviews(app);

  // Reached only when no earlier step has thrown, so the passed lines in the text hold. It is
  // written before the last limit is checked, which keeps the error and timing figures on disk
  // when that limit fails.
  writeResultFile(
      "gpu-test.txt",
      fmt::format("Focus opacity and direct/reflected/both-hidden GPU checks passed. Wall/door "
                  "previews generated.\n"
                  "Eight emitters: 9 visibility/power/view coverage cases and 8 independent GPU "
                  "front buffers passed.\n"
                  "32-wall reflection benchmark incl. readback: {:g} ms\n"
                  "Editor transactions: passed (coalesced drag, undo, redo, host "
                  "deletion/restoration, invalid rollback)\n"
                  "Scenarios: {} (direct/reflected modes x 5 frequencies x 3 slice heights x "
                  "open/closed openings)\n"
                  "Adapter: {}\nGPU/CPU maximum error: {:g} dB\n",
                  denseMs, scenarios, app.renderer.adapterName, worst));
  expect(worst <= kMaximumErrorDb, "GPU/reference mismatch.");
  printSummaryLine(fmt::format(
      "PASS: scene cache invalidation, editor transactions, ambient shading, {} wave-front "
      "particle scenarios and the coverage slice against the CPU ray model ({} scenarios, "
      "polarized transmission, antenna patterns, coherent paths, RF clutter, screens, 32-wall "
      "layout, eight emitters); maximum error {:g} dB.",
      particleScenarios, scenarios, worst));
  // Set at the very end: a step that throws leaves before this request is made.
  app.shell.loopQuitRequested = true;
}

}  // namespace pelk
