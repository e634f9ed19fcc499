#pragma once
// The steps of the topics in the registry (topics.cpp), one source file each.
#include <cstdint>
#include <string_view>

namespace pelk {

struct App;
struct StartupOptions;

// "--ui-test-render11": the render-experience frames (0 to 15), then the multi-selection frames.
void renderSelectionStep(App& app, const StartupOptions& options, std::int32_t& frame);
void renderSelectionDuringFrame(App& app, const StartupOptions& options, std::int32_t frame);
void renderSelectionAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// Frames 0..15: the 3D presentation, its persistence and export.
void driveRenderExperienceTest(App& app, std::int32_t& frame);
// Frames 16..207, handing every frame to the hosted runs first.
void driveMultiSelectionTest(App& app, std::int32_t frame);
void driveCleanSelectionTest(App& app, std::int32_t frame);  // frames 212..723
void driveRoomLabelsTest(App& app, std::int32_t frame);       // frames 728..887
void driveFurnitureLabelsTest(App& app, std::int32_t frame);  // frames 892..1131

// "--profile-test", at frame 5.
void visualProfileAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--smoke-test", at frame 5.
void smokeTestAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// Any export-test option, from frame 5 until both videos are written.
void exportChecksAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-presentation-scenes", the scenes of the presentation campaign's manifest.
void presentationScenesStep(App& app, const StartupOptions& options, std::int32_t& frame);
void presentationScenesAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-video-scenes", five frames per showcase scene.
void videoScenesStep(App& app, const StartupOptions& options, std::int32_t& frame);
void videoScenesAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-skins", frames 0 to 241.
void skinsStep(App& app, const StartupOptions& options, std::int32_t& frame);
void skinsAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-furniture-library", frames 0 to 105.
void furnitureLibraryStep(App& app, const StartupOptions& options, std::int32_t& frame);
void furnitureLibraryAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-sidebar", frames 0 to 49.
void sidebarStep(App& app, const StartupOptions& options, std::int32_t& frame);
void sidebarAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-furniture-catalog", "--ui-test-material-finishes", "--ui-test-furniture-expanded".
void furnitureCapturesStep(App& app, const StartupOptions& options, std::int32_t& frame);
void furnitureCapturesAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--blank-startup-test", frames 0 to 19.
void blankStartupStep(App& app, const StartupOptions& options, std::int32_t& frame);
void blankStartupAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-id-audit", frames 0 to 90.
void idAuditStep(App& app, const StartupOptions& options, std::int32_t& frame);
void idAuditAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-close-camera", frames 0 to 906, and the runs it sequences on their own frames.
void closeCameraStep(App& app, const StartupOptions& options, std::int32_t& frame);
void closeCameraAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void driveCloseupTest(App& app, std::int32_t frame);      // frames 5..31 and 35..61
void captureCloseupFrame(App& app, std::int32_t frame);   // after the frames before each PASS
void driveCursorZoomTest(App& app, std::int32_t frame);   // frames 115..218
void driveSmoothZoomTest(App& app, std::int32_t frame);   // frames 380..859
void driveWindowResizeTest(App& app, std::int32_t frame);    // frames 220..379
void driveViewNavigationTest(App& app, std::int32_t frame);   // frames 65..114
void driveZoomPreferencesTest(App& app, std::int32_t frame);  // frame 376 and 864..903
void captureZoomSettingsFrame(App& app, std::int32_t frame);  // after frames 873 and 893

// The large and small window sizes of the resize test for a display's work area.
struct WindowSizes {
  int largeWidth = 0;
  int largeHeight = 0;
  int smallWidth = 0;
  int smallHeight = 0;
};
WindowSizes resizeTestSizes(int workWidth, int workHeight);

// "--ui-test-pattern-import", frames 1240 to 1245.
void patternImportStep(App& app, const StartupOptions& options, std::int32_t& frame);
void patternImportAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// The local-volume topics: "--ui-test-structure-sampling" (1260 to 1265),
// "--ui-test-field-structure" (1270 to 1279).
void structureSamplingStep(App& app, const StartupOptions& options, std::int32_t& frame);
void structureSamplingAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void fieldStructureStep(App& app, const StartupOptions& options, std::int32_t& frame);
void fieldStructureAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-pulse-sampling" (1280 to 1286), "--ui-test-pulse-domain" (1290 to 1295),
// "--ui-test-pulse-limits" (1300 to 1310).
void pulseSamplingStep(App& app, const StartupOptions& options, std::int32_t& frame);
void pulseSamplingAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void pulseDomainStep(App& app, const StartupOptions& options, std::int32_t& frame);
void pulseDomainAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void pulseLimitsStep(App& app, const StartupOptions& options, std::int32_t& frame);
void pulseLimitsAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-boundary-material" (1320 to 1328).
void boundaryMaterialStep(App& app, const StartupOptions& options, std::int32_t& frame);
void boundaryMaterialAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-junction-priority" (1340 to 1350), "--ui-test-elliptical" (1360 to 1374).
void junctionPriorityStep(App& app, const StartupOptions& options, std::int32_t& frame);
void junctionPriorityAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void ellipticalStep(App& app, const StartupOptions& options, std::int32_t& frame);
void ellipticalAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-tensor-object" (1380 to 1398), "--ui-test-ranked-contact" (1400 to 1408),
// "--ui-test-tensor-faces" (1460 to 1474).
void tensorObjectStep(App& app, const StartupOptions& options, std::int32_t& frame);
void tensorObjectAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void rankedContactStep(App& app, const StartupOptions& options, std::int32_t& frame);
void rankedContactAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void tensorFacesStep(App& app, const StartupOptions& options, std::int32_t& frame);
void tensorFacesAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-feedback" (1420 to 1430), "--ui-test-edge-feedback" (1440 to 1456).
void feedbackStep(App& app, const StartupOptions& options, std::int32_t& frame);
void feedbackAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void edgeFeedbackStep(App& app, const StartupOptions& options, std::int32_t& frame);
void edgeFeedbackAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-field-feedback" (1700 to 1714), "--ui-test-combined-export" (1800 to 1809).
void fieldFeedbackStep(App& app, const StartupOptions& options, std::int32_t& frame);
void fieldFeedbackAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void combinedExportStep(App& app, const StartupOptions& options, std::int32_t& frame);
void combinedExportAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-architectural", frames 2180 to 2184 (no step at 2180), and the same frames of the
// interface run.
void architecturalStep(App& app, const StartupOptions& options, std::int32_t& frame);
void architecturalAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
void driveArchitecturalChapter(App& app, std::int32_t frame);
void captureArchitecturalFrame(App& app, std::int32_t frame);

// "--ui-test-interface", frames 2100 to 2197.
void interfaceStep(App& app, const StartupOptions& options, std::int32_t& frame);
void interfaceAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-samples", frames 2200 to 2290.
void samplesStep(App& app, const StartupOptions& options, std::int32_t& frame);
void samplesAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-sample-coupled", frames 2300 to 2310.
void sampleCoupledStep(App& app, const StartupOptions& options, std::int32_t& frame);
void sampleCoupledAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-guided" and "--ui-test-guided-complete", frames 1900 to 1914.
void guidedStep(App& app, const StartupOptions& options, std::int32_t& frame);
void guidedAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
struct FrameHold;
// Whether a worker thread does the guided run's current work (a region build, a fit, a CPU
// region solve, the sampling) rather than the frame's ticks.
bool guidedWorkerBusy(App& app);
// Holds the frame while a guided run is active, adding 113 solver steps to its coupled exchange
// each time; false once the run has ended. Held frames only poll a busy worker, ten times a
// second.
bool holdGuidedRun(App& app, FrameHold& hold, std::int32_t& frame, std::string_view message);

// "--ui-test-exploration", frames 2000 to 2050.
void explorationStep(App& app, const StartupOptions& options, std::int32_t& frame);
void explorationAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// Step n (0 to 319) of the walkthrough overlay test, at the held frame 2030.
void driveWalkthroughTest(App& app, int n);

// "--ui-test-volume-viewport", frames 2600 to 2640.
void volumeViewportStep(App& app, const StartupOptions& options, std::int32_t& frame);

// "--ui-test-scene-edit", frames 2700 to 2845.
void sceneEditStep(App& app, const StartupOptions& options, std::int32_t& frame);
void sceneEditAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-workspace", frames 2400 to 2432.
void workspaceStep(App& app, const StartupOptions& options, std::int32_t& frame);

// "--ui-test-reception", frames 2900 to 2980.
void receptionStep(App& app, const StartupOptions& options, std::int32_t& frame);
void receptionAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-cache-reopen", frames 2500 to 2506.
void cacheReopenStep(App& app, const StartupOptions& options, std::int32_t& frame);
void cacheReopenAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-decisions", frames 3100 to 3152 of its 3100 to 3186.
void decisionToolsStep(App& app, const StartupOptions& options, std::int32_t& frame);
void decisionToolsAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// "--ui-test-language", frames 0 to 820.
void languageLayoutStep(App& app, const StartupOptions& options, std::int32_t& frame);
void languageLayoutAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// The checks the topics call.
void runSceneEditIntegrityChecks(App& app);
void checkGroupGridSnapping(App& app);

}  // namespace pelk
