/*
 * Turns a validation option into per-frame work: a table pairs options with callbacks, and
 * validationHooks wraps the lookup in functions for the process shell. The start hook fills the
 * shared validationSettings, where the frame hooks then find the first and last frame, so it has
 * to run before them. The frame hooks look the topic up again from the options on each call, so no
 * selection is stored between frames. A run ends either by an exception from a callback or by the
 * quit flag in app.shell.
 */
#include "validation/topics.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/brochure_capture_state.hpp"
#include "app/command_line.hpp"
#include "app/error_report.hpp"
#include "app/shell_state.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "ui/brochure_capture.hpp"
#include "ui/main_views.hpp"
#include "validation/coupled_field_topics.hpp"
#include "validation/field_checks.hpp"
#include "validation/interface_material_chapters.hpp"
#include "validation/measurement_chapters.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/plain_run.hpp"
#include "validation/relaxation_chapters.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// A failed check keeps its own message for the error file; the frame it failed in goes to the
// diagnostics, so the record still says where the run stopped.
template <typename Step>
void atFrame(std::int32_t frame, Step&& step) {
  // The frame number is a copy taken before the step runs, so a step that moves the counter and
  // then throws is reported under the frame it started in: one that sets 2030 to 2029 is recorded
  // at 2030. Exceptions not derived from std::exception pass through without a record.
  try {
    step();
  } catch (const std::exception& failure) {
    recordDiagnostics(
        fmt::format("Validation run stopped at frame {}: {}\n", frame, failure.what()));
    throw;
  }
}

void brochureStep(App& app, const StartupOptions&, std::int32_t& frame) {
  // Fills the folder only while it is empty, so one set earlier on app wins over the validation
  // setting. This comes before the drive call so that the records are built from an app that
  // already has its folder.
  if (app.brochure.brochureFolder.empty())
    app.brochure.brochureFolder = validationSettings().brochureFolder;
  driveBrochureCapture(brochureCaptureRecords(app, brochureCommands(app)), frame);
}
void brochureAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  captureBrochureFrame(brochureCaptureRecords(app, brochureCommands(app)), frame);
}

// The body always throws, and beforeFrame relies on that: it dereferences the topic right after
// the null check that calls this.
[[noreturn]] void refuseUnbuilt(const StartupOptions& options) {
  throw std::runtime_error(fmt::format("The validation run {} is not available in this build.",
                                       testModeArgument(options)));
}

}  // namespace

// Built once on first use and never changed, so the pointers selectValidationTopic returns into it
// stay valid for the rest of the run. A row gives option, before, after and during in that order;
// nullptr in second place means no step ahead of the frame, and a row of three values leaves
// during null. Options that share callbacks are told apart only through the options passed to
// them.
const std::vector<ValidationTopic>& validationTopics() {
  static const std::vector<ValidationTopic> topics = {
      {"--ui-test-presentation-scenes", presentationScenesStep, presentationScenesAfterFrame},
      {"--ui-test-video-scenes", videoScenesStep, videoScenesAfterFrame},
      {"--ui-test-skins", skinsStep, skinsAfterFrame},
      {"--ui-test-furniture-library", furnitureLibraryStep, furnitureLibraryAfterFrame},
      {"--ui-test-sidebar", sidebarStep, sidebarAfterFrame},
      {"--ui-test-furniture-catalog", furnitureCapturesStep, furnitureCapturesAfterFrame},
      {"--ui-test-material-finishes", furnitureCapturesStep, furnitureCapturesAfterFrame},
      {"--ui-test-furniture-expanded", furnitureCapturesStep, furnitureCapturesAfterFrame},
      {"--ui-test-brochure11", brochureStep, brochureAfterFrame},
      {"--ui-test-render11", renderSelectionStep, renderSelectionAfterFrame,
       renderSelectionDuringFrame},
      {"--ui-test-close-camera", closeCameraStep, closeCameraAfterFrame},
      {"--blank-startup-test", blankStartupStep, blankStartupAfterFrame},
      {"--smoke-test", nullptr, smokeTestAfterFrame},
      {"--export-test", nullptr, exportChecksAfterFrame},
      {"--ui-test-id-audit", idAuditStep, idAuditAfterFrame},
      // Interface chapters: pattern import, interface, architectural field, samples, exploration.
      {"--ui-test-pattern-import", patternImportStep, patternImportAfterFrame},
      // Local-volume topics: thin structures, pulses, boundary, tensor objects, feedback.
      {"--ui-test-structure-sampling", structureSamplingStep, structureSamplingAfterFrame},
      {"--ui-test-field-structure", fieldStructureStep, fieldStructureAfterFrame},
      {"--ui-test-pulse-sampling", pulseSamplingStep, pulseSamplingAfterFrame},
      {"--ui-test-pulse-domain", pulseDomainStep, pulseDomainAfterFrame},
      {"--ui-test-pulse-limits", pulseLimitsStep, pulseLimitsAfterFrame},
      {"--ui-test-boundary-material", boundaryMaterialStep, boundaryMaterialAfterFrame},
      {"--ui-test-junction-priority", junctionPriorityStep, junctionPriorityAfterFrame},
      {"--ui-test-elliptical", ellipticalStep, ellipticalAfterFrame},
      {"--ui-test-tensor-object", tensorObjectStep, tensorObjectAfterFrame},
      {"--ui-test-ranked-contact", rankedContactStep, rankedContactAfterFrame},
      {"--ui-test-tensor-faces", tensorFacesStep, tensorFacesAfterFrame},
      {"--ui-test-feedback", feedbackStep, feedbackAfterFrame},
      {"--ui-test-edge-feedback", edgeFeedbackStep, edgeFeedbackAfterFrame},
      // Combined field of coupled regions: its display and its export.
      {"--ui-test-field-feedback", fieldFeedbackStep, fieldFeedbackAfterFrame},
      {"--ui-test-combined-export", combinedExportStep, combinedExportAfterFrame},
      {"--ui-test-architectural", architecturalStep, architecturalAfterFrame},
      {"--ui-test-interface", interfaceStep, interfaceAfterFrame},
      {"--ui-test-samples", samplesStep, samplesAfterFrame},
      {"--ui-test-sample-coupled", sampleCoupledStep, sampleCoupledAfterFrame},
      {"--ui-test-guided-complete", guidedStep, guidedAfterFrame},
      {"--ui-test-guided", guidedStep, guidedAfterFrame},
      {"--ui-test-exploration", explorationStep, explorationAfterFrame},
      {"--ui-test-volume-viewport", volumeViewportStep, nullptr},
      {"--ui-test-scene-edit", sceneEditStep, sceneEditAfterFrame},
      {"--ui-test-workspace", workspaceStep, nullptr},
      {"--ui-test-reception", receptionStep, receptionAfterFrame},
      // Local 3D field over dispersive interfaces.
      {"--ui-test-causal", interfaceMaterialStep, interfaceMaterialAfterFrame},
      {"--ui-test-debye-interface", interfaceMaterialStep, interfaceMaterialAfterFrame},
      {"--ui-test-multitime-interface", interfaceMaterialStep, interfaceMaterialAfterFrame},
      {"--ui-test-bounded-palette", interfaceMaterialStep, interfaceMaterialAfterFrame},
      {"--ui-test-cache-reopen", cacheReopenStep, cacheReopenAfterFrame},
      {"--ui-test-decisions", decisionToolsStep, decisionToolsAfterFrame},
      {"--ui-test-language", languageLayoutStep, languageLayoutAfterFrame},
      {"--ui-test-finite-dipole", measurementChaptersStep, measurementChaptersAfterFrame},
      {"--ui-test-composite", measurementChaptersStep, measurementChaptersAfterFrame},
      {"--ui-test-surface-audit", measurementChaptersStep, measurementChaptersAfterFrame},
      {"--ui-test-tensor-spectrum", relaxationChaptersStep, relaxationChaptersAfterFrame},
      {"--ui-test-local-poles", relaxationChaptersStep, relaxationChaptersAfterFrame},
      {"--ui-test-oblique-interface", relaxationChaptersStep, relaxationChaptersAfterFrame},
      {"--ui-test-material-capacity", relaxationChaptersStep, relaxationChaptersAfterFrame},
      // Coupled-field studies of the local volume.
      {"--ui-test-finite-wall", finiteWallStep, finiteWallAfterFrame},
      {"--ui-test-scattering-preview", scatteringPreviewStep, scatteringPreviewAfterFrame},
      {"--ui-test-scattering-network", scatteringNetworkStep, scatteringNetworkAfterFrame},
      {"--ui-test-wavefront", wavefrontStep, wavefrontAfterFrame},
      {"--ui-test-exchange", exchangeStep, exchangeAfterFrame},
      // Render and radio-map profiling.
      {"--profile-test", nullptr, visualProfileAfterFrame},
      // The 2D wave field runs.
      {"--field-test-extended", nullptr, fieldTestAfterFrame},
      {"--field-test", nullptr, fieldTestAfterFrame},
      // Last: "--ui-test" stands beside every "--ui-test-..." option, and serves only alone.
      {"--ui-test", plainRunStep, plainRunAfterFrame},
  };
  return topics;
}

// Stops at the first match, so with two options present the upper row decides:
// --field-test-extended together with --field-test gives the extended row.
const ValidationTopic* selectValidationTopic(const StartupOptions& options) {
  for (const ValidationTopic& topic : validationTopics()) {
    // The plain row also needs plainInterfaceTest to agree. When it does not, the loop runs off
    // the end of the table, as this row is the last, and the result is null rather than a plain
    // run.
    if (topic.option == "--ui-test" && !plainInterfaceTest(options)) continue;
    if (options.has(topic.option)) return &topic;
  }
  return nullptr;
}

// Only raises a flag: control returns to the caller, so code after the call still runs in the same
// frame.
void endTopicEarly(App& app, std::string_view note) {
  // A string_view need not end in a null character, so the precision argument limits the output to
  // its own length.
  std::printf("%.*s\n", int(note.size()), note.data());
  std::fflush(stdout);
  app.shell.loopQuitRequested = true;
}

ValidationHooks validationHooks() {
  ValidationHooks hooks;
  hooks.start = [](const StartupOptions& options, const std::filesystem::path& started) {
    // The settings are replaced first because the error path below is built from their folder.
    // With the folder "out" it becomes out/pelk-error.txt; without --validation-dir= it is
    // pelk-error.txt, relative to the working directory.
    validationSettings() = validationSettingsFrom(options, started);
    // With a folder of its own, a run keeps its error file there too, so that runs side by
    // side never remove or overwrite each other's.
    const std::filesystem::path errorFile =
        optionValue(options.arguments, "--validation-dir=")
            ? validationSettings().folder / "pelk-error.txt"
            : std::filesystem::path("pelk-error.txt");
    prepareValidationFolder(errorFile);
    return errorFile;
  };
  // Passes the chosen runner's result straight back, with no topic lookup involved. There is no
  // default case, so a new OneShotRun value needs a case of its own here.
  hooks.oneShot = [](OneShotRun run, App& app, const StartupOptions& options) {
    switch (run) {
      case OneShotRun::PropagationComparison: return runPropagationComparison(app, options);
      case OneShotRun::RenderPassProfile: return runRenderPassProfile(app, options);
      case OneShotRun::RenderMemoryChecks: return runRenderMemoryChecks(app, options);
      case OneShotRun::RadioProfile: return runRadioProfile(app, options);
      case OneShotRun::RadioDetailChecks: return runRadioDetailChecks(app, options);
      case OneShotRun::Upgrade12Checks: return runUpgrade12Checks(app, options);
      case OneShotRun::SessionReliability: return runSessionReliability(app, options);
      case OneShotRun::DemoScenes: return runDemoScenes(app, options);
    }
  };
  hooks.beforeFrame = [](App& app, const StartupOptions& options, std::int32_t& frame) {
    if (!options.testMode) return;
    // This is the caller's own counter, so raising it jumps the run to its range: with a first
    // frame of 2100, a counter of 0 becomes 2100 before the step sees it. The test repeats on each
    // call, so a counter set lower is lifted again.
    if (frame < validationSettings().firstFrame) frame = validationSettings().firstFrame;
    const std::string& adapter = app.renderer.adapterName;
    validationSettings().softwareDevice = isSoftwareRasterizer(adapter);
    const ValidationTopic* topic = selectValidationTopic(options);
    // Thrown outside atFrame, so this refusal adds no frame record to the diagnostics. The other
    // two frame hooks merely skip a missing topic.
    if (!topic) refuseUnbuilt(options);
    if (topic->before) atFrame(frame, [&] { topic->before(app, options, frame); });
  };
  hooks.duringFrame = [](App& app, const StartupOptions& options, std::int32_t frame) {
    if (!options.testMode) return;
    const ValidationTopic* topic = selectValidationTopic(options);
    if (topic && topic->during) atFrame(frame, [&] { topic->during(app, options, frame); });
  };
  // The topic's own callback goes first, so its work on the last frame is done before the quit
  // flag is raised. A negative last frame means no limit. With a last frame of 2110, a run that
  // goes from 2108 to 2112 ends after 2112.
  hooks.afterFrame = [](App& app, const StartupOptions& options, std::int32_t frame) {
    if (!options.testMode) return;
    const ValidationTopic* topic = selectValidationTopic(options);
    if (topic && topic->after) atFrame(frame, [&] { topic->after(app, options, frame); });
    // A run that jumps over frames between its chapters may pass its last frame.
    if (validationSettings().lastFrame >= 0 && frame >= validationSettings().lastFrame)
      endTopicEarly(app, fmt::format("The run ends after frame {} (--validation-last-frame=).", frame));
  };
  return hooks;
}

}  // namespace pelk
