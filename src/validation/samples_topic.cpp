// "--ui-test-samples", frames 2200 to 2290: the sample library opened from the toolbar, a sample
// opened with its button and refused while a study runs, then every catalogue entry opened as a
// fresh working copy with its preset study or field checked, one screenshot and one line each;
// the busy office also carries a render stress test.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/app_busy.hpp"
#include "app/app_exploration.hpp"
#include "app/app_samples.hpp"
#include "app/brochure_capture_state.hpp"
#include "app/app.hpp"
#include "app/document_file.hpp"
#include "app/exploration_state.hpp"
#include "app/guided_field_commands.hpp"
#include "app/guided_field_state.hpp"
#include "app/sample_library_state.hpp"
#include "app/scene_view.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "files/sample_catalog.hpp"
#include "model/plan_analysis.hpp"
#include "radio/coverage_snapshot.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// The toolbar check compares for equality, so adding or removing a catalogue entry requires a
// change here.
constexpr std::size_t kCatalogueSize = 60;
// Counted in frames, not in time. The count starts again with each entry and is shared by its
// field wait and its study wait.
constexpr int kWaitLimit = 1500;
constexpr const char* kStressSample = "34-busy-office";

int sampleIndex = 0;  // the entry in progress
int waitedFrames = 0;  // frames held for the entry's field or study

// The name an opened sample carries: its catalogue title as the sample file stores it, in
// English; the interface shows it translated.
const std::string& sampleName(const SampleInfo& sample) { return sample.title; }

void appendSampleLine(std::string_view line) { appendResultLine("samples/sample-ui.txt", line); }

// Holds the frame while `waiting`, for at most kWaitLimit frames of the entry.
bool holdEntry(App& app, std::int32_t& frame, bool waiting, std::string_view message) {
  if (!waiting) return false;
  ++waitedFrames;
  // The 1500th held frame already fails, so 1499 can pass.
  dumpUiFailure(app, frame, waitedFrames < kWaitLimit, message);
  // The frame number goes up by one after each step, so lowering it here brings the same case
  // back: 2222 becomes 2221 and is then 2222 again.
  --frame;
  return true;
}

// A click needs a press and a release in separate frames, and its effect is checked two frames
// after the release: pressed at 2202, released at 2203, checked at 2205. That frame also presses
// the open button, which is judged at 2208.
void openingTheLibrary(App& app, std::int32_t frame) {
  switch (frame) {
    case 2200:
      std::filesystem::create_directories(validationPath("samples"));
      writeResultFile("samples/sample-ui.txt", "Sample library UI checks\n");
      break;
    case 2202: pressMouseAt(app, app.mainWindow.topBarAnchors.samplesButton); break;
    case 2203:
    case 2206:
      releaseMouse(app);
      break;
    case 2205:
      dumpUiFailure(app, frame,
                    app.sampleLibrary.samplesOpen && app.sampleLibrary.samples.size() == kCatalogueSize,
                    "Samples toolbar did not open complete catalogue");
      pressMouseAt(app, app.sampleLibrary.openSampleAnchor);
      break;
    case 2208: {
      const std::string& title = sampleName(app.sampleLibrary.samples.at(0));
      // An empty path shows that the sample is a working copy not tied to a file on disk.
      dumpUiFailure(app, frame,
                    !app.sampleLibrary.samplesOpen && app.document.project.name == title &&
                        app.document.file->path.empty(),
                    "Open sample button failed");
      // A study is started only to have something running when sample 1 is requested. It is
      // cancelled afterwards, because the catalogue loop opens its entries with no study in
      // progress.
      startExploration(app, ExplorationStudy::captureBefore);
      dumpUiFailure(app, frame, !openSample(app, 1) && app.document.project.name == title,
                    "Sample replaced a running study");
      cancelExploration(app);
      break;
    }
    default:
      break;
  }
}

// 240 renders and readbacks of alternating sizes with three coverage reallocations.
void stressRender(App& app, std::int32_t frame) {
  Renderer& renderer = app.renderer;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 240; ++i) {
    const bool odd = i % 2 == 1;
    // True for renders 0, 80 and 160, which use the sizes 512, 1024 and 512. The coverage is
    // therefore reallocated upwards and downwards, and each time filled and read back before
    // rendering goes on.
    if (i % 80 == 0) {
      renderer.createCoverageTextures(i == 80 ? 1024 : 512);
      renderer.dispatchCoverage(app.document.project, std::nullopt, false);
      const std::vector<float> coverage = renderer.readCoverage(256);
      dumpUiFailure(app, frame,
                    std::all_of(coverage.begin(), coverage.end(),
                                [](float v) { return std::isfinite(v); }),
                    "Non-finite stress coverage");
    }
    SceneRenderInputs inputs;
    inputs.width = odd ? 960 : 1280;
    inputs.height = odd ? 640 : 720;
    // Runs from 12 ns to 251 ns, so the pulse time differs in each render.
    inputs.pulseTimeNs = 12.0f + float(i);
    inputs.view = sceneRenderView(app.viewSettings);
    renderer.renderScene(app.document.project, analyzePlan(app.document.project), inputs);
    const std::vector<std::uint8_t> pixels = renderer.readExportFrame(renderer.sceneTexture);
    // Four bytes per pixel: 3,686,400 for 1280 x 720 and 2,457,600 for 960 x 640. As the size
    // changes with every render, a buffer left at the previous size is noticed at once.
    dumpUiFailure(app, frame,
                  pixels.size() == std::size_t(inputs.width) * std::size_t(inputs.height) * 4,
                  "Stress render readback incomplete");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  writeResultFile("samples/stress-render.txt",
                  fmt::format("240 busy-office renders and synchronous readbacks, alternating "
                              "960x640 / 1280x720; 512/1024 coverage reallocations; total "
                              "seconds: {:g}\n",
                              seconds));
  // Returns to the smaller coverage size after the last large allocation and fills the textures
  // again, since newly created ones do not hold this project's coverage.
  renderer.createCoverageTextures(256);
  renderer.dispatchCoverage(app.document.project, std::nullopt, false);
}

// Five modes start an exploration that later frames wait for and check. Height, architecture and
// guide only set up a view or a plan, so they are judged here at once. A mode not named here
// starts nothing and passes.
void startPresetStudy(App& app, std::int32_t frame, const SampleInfo& sample) {
  const std::string& mode = sample.mode;
  const ViewSettings& view = app.viewSettings;
  if (mode == "rooms") startExploration(app, ExplorationStudy::roomReport);
  if (mode == "walk") startExploration(app, ExplorationStudy::routeWalk);
  if (mode == "uncertainty") startExploration(app, ExplorationStudy::materialScenarios);
  if (mode == "placement") startExploration(app, ExplorationStudy::routerPlacement);
  if (mode == "compare") startExploration(app, ExplorationStudy::captureBefore);
  if (mode == "height")
    dumpUiFailure(app, frame, view.heightSlice && view.sliceHeight == 0.1f, "Height preset missing");
  if (mode == "architecture")
    dumpUiFailure(app, frame, view.architecturalVolume, "Architectural preset missing");
  if (mode == "guide") {
    // The sample's preset opens the guide on its study area; it must plan two object regions.
    const GuidedFieldState& guide = app.guidedField;
    bool ready = false;
    // Planning can throw. The exception is swallowed because it just means not ready: the flag
    // stays false and the check below reports it.
    if (guide.open && guide.hasArea) {
      try {
        std::vector<VolumeStudySettings> settings;
        ready = guidedFieldPreflight(app, settings).size() == 2;
      } catch (const std::exception&) {
      }
    }
    dumpUiFailure(app, frame, ready, "Coupled-object sample not ready to run");
  }
}

void checkPreview(App& app, std::int32_t frame, const SampleInfo& sample) {
  // Wave entries are judged by their field alone and return before the coverage check and the
  // preset studies.
  if (sample.mode == "wave") {
    dumpUiFailure(app, frame, app.viewSettings.field, "Wave launch preset not applied");
    const std::vector<glm::vec2> state = app.renderer.field.readScalarState();
    float largest = 0.0f;
    for (const glm::vec2 cell : state) {
      dumpUiFailure(app, frame, std::isfinite(cell.x) && std::isfinite(cell.y),
                    "Non-finite sample field");
      largest = std::max(largest, std::fabs(cell.x));
    }
    // A field of zeros is finite and would pass the loop above, so at least one cell must also
    // have an amplitude above 1e-10.
    dumpUiFailure(app, frame, largest > 1e-10f, "Wave sample rendered an empty field");
    return;
  }
  const std::vector<float> coverage = app.renderer.readCoverage(256);
  dumpUiFailure(app, frame,
                std::all_of(coverage.begin(), coverage.end(), [](float v) { return std::isfinite(v); }),
                "Non-finite sample RF coverage");
  startPresetStudy(app, frame, sample);
}

// Called once the exploration has ended. Modes whose preset was already judged when it was applied
// match nothing here.
void checkPresetResult(App& app, std::int32_t frame, const SampleInfo& sample) {
  const std::string& mode = sample.mode;
  const ExplorationState& e = app.exploration;
  // The report must hold one entry for every room of the plan, so a room that was skipped shows up
  // as a different count.
  if (mode == "rooms")
    dumpUiFailure(
        app, frame,
        e.roomsMap.has_value() &&
            e.rooms.size() ==
                refreshPlanGeometry(app.document.planGeometry, app.document.project).rooms.size(),
        "Room sample report failed");
  if (mode == "walk")
    dumpUiFailure(app, frame, e.routeSamples.size() == 256, "Sample route did not calculate");
  if (mode == "uncertainty")
    dumpUiFailure(app, frame, !e.uncertainty.empty(), "Sample scenarios failed");
  // The best-ranked placement has to be valid at every target point of the sample. With four
  // targets, a front entry with three valid points fails.
  if (mode == "placement")
    dumpUiFailure(app, frame,
                  !e.ranking.empty() &&
                      std::size_t(e.ranking.front().valid) == readSamplePoints(sample, "targets").size(),
                  "Sample placement targets unavailable");
  if (mode == "compare")
    dumpUiFailure(app, frame, e.before.has_value(), "Sample comparison capture failed");
}

// Seven frames handle one entry, and the last of them sends the counter back for the next. The
// entry is looked up on each call, so the index must stay inside the catalogue while these frames
// run.
void sampleLoop(App& app, std::int32_t& frame) {
  const SampleInfo& sample = app.sampleLibrary.samples.at(std::size_t(sampleIndex));
  const bool wave = sample.mode == "wave";
  switch (frame) {
    case 2220:
      dumpUiFailure(app, frame, openSample(app, sampleIndex), app.sampleLibrary.sampleError);
      // Gives the entry its full waiting allowance; without it the frames held for earlier entries
      // would add up to a timeout.
      waitedFrames = 0;
      break;
    case 2221: {
      const ViewSettings& view = app.viewSettings;
      dumpUiFailure(app, frame,
                    !view.rendering.lowerFrontWalls &&
                        view.rendering.section == SceneSection::off && !view.cutaway &&
                        !view.revealInterior,
                    "Sample must open with full-height walls");
      dumpUiFailure(app, frame,
                    app.document.file->path.empty() && !app.document.modified &&
                        app.document.project.name == sampleName(sample),
                    "Sample was not opened as a fresh working copy");
      dumpUiFailure(app, frame, app.document.undoStack.empty() && app.document.redoStack.empty(),
                    "Sample retained edit history");
      dumpUiFailure(app, frame, !app.localVolume.sliceSettings.active,
                    "Sample retained a stale combined field");
      // Comes after the checks for a fresh copy, so the changes it makes to the project cannot
      // disturb them.
      app.document.project.applyBrochureFrenchNames(app.brochure.frenchNames);
      // Sets the time the field has to reach and starts it playing; the next frame holds until it
      // gets there.
      if (wave) {
        app.waveField.fieldTime = 40.0f;
        app.waveField.fieldPlaying = true;
      }
      break;
    }
    case 2222: {
      const FieldStepper& field = app.renderer.field;
      // The wait ends when one more step would reach 40. With a step of 0.3, 132 steps give 39.6 +
      // 0.3 = 39.9 and hold, while 133 give 39.9 + 0.3 = 40.2 and go on.
      const double simulated = double(field.stepCount) * double(field.study.dt);
      if (wave && holdEntry(app, frame, simulated + double(field.study.dt) < 40.0,
                            "Sample field did not reach its preview time"))
        return;
      break;
    }
    case 2223:
      checkPreview(app, frame, sample);
      break;
    case 2224:
      // An entry that started no exploration passes straight through.
      if (holdEntry(app, frame, explorationRunning(app.explorationView),
                    "Sample exploration timed out"))
        return;
      break;
    case 2225:
      checkPresetResult(app, frame, sample);
      // Runs after the preset result has been checked, so the many renders cannot influence it.
      if (sample.id == kStressSample) stressRender(app, frame);
      appendSampleLine(fmt::format("{} loaded and rendered; preset verified\n", sample.id));
      break;
    case 2226:
      // Clears the modified mark before the next sample replaces this document.
      app.document.modified = false;
      ++sampleIndex;
      // The number is raised by one before the next step, so 2219 leads to 2220 and the next
      // entry, and 2289 leads to 2290, where the summary is printed.
      frame = sampleIndex < int(app.sampleLibrary.samples.size()) ? 2219 : 2289;
      break;
    default:
      break;
  }
}

}  // namespace

void samplesStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  // The loop's frames are kept apart from those of the library checks, so each frame number
  // reaches exactly one of the two switches.
  if (frame >= 2220 && frame <= 2226)
    sampleLoop(app, frame);
  else
    openingTheLibrary(app, frame);
  endInputStep(app);
}

void samplesAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  if (frame == 2204) captureScreenshot(app.renderer, validationPath("samples/library.bmp"));
  // Frame 2224 can come up repeatedly while a study runs. The picture waits for its end, so it
  // shows the finished result. The index test guards the lookup that names the file.
  if (frame == 2224 && !explorationRunning(app.explorationView) &&
      sampleIndex < int(app.sampleLibrary.samples.size()))
    captureScreenshot(app.renderer, validationPath(
        fmt::format("samples/{}.bmp", app.sampleLibrary.samples[std::size_t(sampleIndex)].id)));
  // By now the index has moved past the last entry and equals the number of samples opened.
  if (frame == 2290)
    printSummaryLine(fmt::format("PASS: sample library: toolbar, open button, running-study "
                                 "refusal and {} samples opened with their presets.\n",
                                 sampleIndex));
}

}  // namespace pelk
