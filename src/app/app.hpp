#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/brochure_capture_state.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/guided_field_state.hpp"
#include "app/help_window_state.hpp"
#include "app/inspector_state.hpp"
#include "app/lessons_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_picking.hpp"
#include "app/plan_view_state.hpp"
#include "app/preferences_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/reception_state.hpp"
#include "app/recovery_state.hpp"
#include "app/sample_library_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/shell_state.hpp"
#include "app/tracing_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_tools_state.hpp"
#include "app/wave_field_state.hpp"
#include "app/dialog_services.hpp"
#include "app/export_job.hpp"
#include "app/exploration_state.hpp"
#include "app/file_browser.hpp"
#include "app/lesson_sandbox.hpp"
#include "app/local_volume_state.hpp"
#include "app/plan_editing.hpp"
#include "app/recovery_copy.hpp"
#include "app/recovery_store.hpp"
#include "app/sample_recipe.hpp"
#include "app/plan_transform.hpp"
#include "app/radio_map_status.hpp"
#include "app/radio_probe.hpp"
#include "app/workspace_state.hpp"
#include "app/local_records.hpp"
#include "app/local_volume_commands.hpp"
#include "export/video_exporter.hpp"
#include "field2d/convergence_study.hpp"
#include "field2d/diagnostic_tile.hpp"
#include "field2d/scattering_study.hpp"
#include "files/project_file.hpp"
#include "files/sample_catalog.hpp"
#include "files/tracing_image.hpp"
#include "model/furniture_catalogue.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "model/rooms.hpp"
#include "model/selection_edit.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "interface/input_frame.hpp"
#include "app/wave_probes.hpp"

struct ImDrawList;
struct ImVec2;

namespace pelk {

struct SceneHit;

inline constexpr const char* kLockedElementStatus =
    "This element is locked. Unlock it in the scene selector first.";
inline constexpr const char* kSaveRefusedWhileBusy =
    "Finish or cancel the active study before saving.";
inline constexpr const char* kActivityRefusedWhileBusy =
    "Finish or cancel the running study first.";
inline constexpr const char* kCannotPlaceSelectionStatus =
    "Cannot place the selected elements here. Check wall openings, available space and project "
    "limits.";

// The one application object, used from the interface thread only. Its state lives in topic
// records, each in its own header beside the commands that change it. The commands and panels
// that cross records are free functions over the App in topic headers (app/*_commands.hpp,
// ui/main_views.hpp, ui/sidebar_panels.hpp, ui/view_panels.hpp, ui/floating_windows.hpp); the
// methods left here are the frame, the busy rules and the activities that run over many frames.
//
// A default `Renderer` holds no GPU object, so an App is constructed and driven headless without
// a GL context; the process shell calls `renderer.initialize` once its context exists, and that
// context outlives the App.
struct App {
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  Renderer renderer;
  InputFrame input;  // this frame's mouse, keys and modifiers
  DialogServices dialogs = desktopDialogServices();
  FileBrowser fileBrowser;

  DocumentState document;
  MainWindowState mainWindow;
  PreferencesState preferences;
  RecoveryState recovery;
  SelectionState selection;
  PlanViewState plan;
  HelpWindowState help;
  ShellState shell;
  BrochureCaptureState brochure;
  TracingState tracing;
  FurnitureEditingState furnitureEditing;
  InspectorState inspector;
  SceneSelectorState selector;
  SceneViewState sceneView;
  ViewToolsState viewTools;
  CoverageState coverage;
  RadioMapViewState radioMap;
  ReceptionState reception;
  WaveFieldState waveField;
  ExplorationState exploration;
  ExplorationViewState explorationView;
  LessonsState lessons;
  SampleLibraryState sampleLibrary;
  VideoExportWindowState video;
  LocalVolumeState localVolume;  // the local 3D study around one emitter
  GuidedFieldState guidedField;  // "Visualize waves here"

  // Workspace state saved with the project, with the renderer's orbit camera. The local-region
  // members are kept as read (null: nothing read) until their record exists.
  ViewSettings viewSettings;
  VolumeFieldDisplay liveFieldDisplay;
  VolumeStudySettings volumeSettings;
  // Settled on read: a new combined field's section is written on a worker
  // (`writeLocalRecordsLater`), which for large regions takes hundreds of milliseconds.
  mutable KeptJson savedLocal;
  KeptJson savedGuide;  // the guided field's workspace member as read
  mutable std::future<LocalRecordsResult> pendingLocal;
  mutable std::string localRecordsFailure;
  bool local3DOpen = false;
  bool volumetricOpen = false;

  // The animation export (src/app/app_export.cpp, src/ui/export_ui.cpp). Refuses while another
  // activity would interfere, freezes the job and starts the exporter; throws the refusal's
  // sentence and then changes nothing that the next start reads.
  void beginExport(const std::filesystem::path& destination);
  // Once per main-loop iteration, also while the window is minimised: renders and submits the
  // next frame when the exporter has room, and reports the end. Never throws.
  void tickExport();

  // Busy rules: which running activities refuse which operation. The studies count in them by
  // their rows of the study table (app/study_table.hpp).
  bool anyStudyRunning() const;
  bool studyRunningBesideBuild() const;  // what anyStudyRunning counts but a local build
  // What studyRunningBesideBuild counts but the grid and pulse comparisons and the animation
  // export: the field studies an export must wait for.
  bool fieldStudyRunning() const;
  bool exchangeBusy() const;             // the coupled regions or their audit
  bool guidedFieldActive() const;
  bool localVolumeStudyRunning() const;  // what refuses a rebuild: exports and running studies
  bool activityRefused() const;        // choosing an activity
  bool saveRefused() const;            // saving the project
  bool recoveryCopyRefused() const;    // the automatic recovery copy, beyond "not modified"
  bool globalActionsDisabled() const;  // top-bar global actions and the middle band
  bool shortcutsRefused() const;       // keyboard shortcuts
  bool studyWindowsDisabled() const;   // floating study windows

  // Where the selected element stands, for labels and the scene selector: plan point, height,
  // size and label text; nothing without a selected identifier or an element that has it.
  struct ElementAnchor {
    PlanPoint point{0.0f, 0.0f};
    float height = 0.4f;  // m
    float size = 2.0f;    // m
    std::string label;
  };
  std::optional<ElementAnchor> selectedElementAnchor() const;

  // The workspace's "guide" section: the guide's settings over the section as read.
  KeptJson guideWorkspace() const;
  // The combined field of the converged coupled regions, sampled on the slice job's worker
  // (src/app/app_exchange_slice.cpp).
  void beginExchangeSlice();
  void clearExchangeSlice();
  // The "local" section of the current regions and field, written on a worker; a read of the
  // workspace (save, recovery, its JSON) waits for it, a replaced workspace drops it.
  void writeLocalRecordsLater();
  void settleLocalRecords() const;
  void dropLocalRecordsLater();
  // The guided field (src/app/app_guided_field.cpp, guided_field_preflight.cpp): open, check,
  // start, advance once a frame, sample and cancel; interface thread only.
  void openGuide();
  // The region keys of the run (the saved ones, or one per object with its volume settings in
  // `settings`); throws std::runtime_error with the sentence that tells the user what to change.
  std::vector<HybridRegion> guidedFieldPreflight(std::vector<VolumeStudySettings>& settings) const;
  void startGuidedField();
  void tickGuidedField();
  void sampleGuidedField();
  void cancelGuidedField();

  // The main window (src/ui/app_frame.cpp): runs once per interface frame between the interface
  // library's frame start and its rendering, and draws its parts (ui/main_views.hpp).
  void frame();
  void fieldStep();

  // The main 2D wave field (src/app/app_wave_field.cpp; the "Wave probes" panel is
  // src/ui/wave_probes_panel.cpp).
  void setContinuousField(bool enabled);
  void refine2DFieldStructures();

  // A 2D measurement or another long activity runs: no 2D measurement may start.
  bool fieldMeasurementBlocked() const;
  void beginConvergence();
  // One frame of a running comparison: advances the comparison field, then the fine run, then
  // the fits.
  void tickConvergence();
  FieldStepCallback convergenceProbeSampler();
  void beginScattering(bool allEmitters, bool wholeScene);
  // Why a measurement of that mode cannot start now, empty when it can.
  std::string scatteringStartRefusal(bool allEmitters, bool wholeScene) const;
  void tickScattering();
  FieldStepCallback scatteringMonitorSampler();
  // The save dialog of the pattern's CSV; failures become the pattern status.
  void exportScatteredFieldDialog();

  // The local volume's views and windows (src/ui/local_volume_*.cpp) and the coupled regions'
  // slice (exchange_slice_panel.cpp).
  void localVolumePlayback(bool inWindow);
  void exchangeSliceWindow();
  void localVolumeWindow();
  void volumeWindow();
  // The local volume: build and study reset (src/app/app_local_volume.cpp), the live field
  // (src/app/app_live_field.cpp), its views and windows (src/ui/local_volume_*.cpp).
  void beginVolumeStudy();
  void pollVolumeConstruction();
  void installVolumeScene(VolumeScene scene);
  // The install's parts: the CPU engine's set-up runs off the frame and finishes in a later poll.
  bool volumeBuildStale() const;
  void liveFieldReady();
  void liveFieldInstalled();
  void liveFieldInstallFailed(const std::exception& failure);
  void finishLiveFieldPreparation();
  void invalidateLiveField(const std::string& message);
  void enlargeVolumeStudyBoundary();
  void thickenVolumeStudyAbsorber();
  void refineVolumeStudyStructures();
  void rebuildVolumeStudy(VolumeStudySettings changed, const char* refused, const char* done);
  void buildLiveField();
  void activateLiveField();
  void tickLocalVolume();
  void advanceLocalField();  // the shown field's step batch, at most once per frame
  // The Local 3D window's batch of the live field, started once its image is drawn.
  void launchLiveFieldAfterImage();
  void regionChanged();
  bool localFieldOutOfDate() const;
  void renderLocalVolume();
  void localVolumeOverlay(ImDrawList* drawList, ImVec2 origin, ImVec2 size);
  void planLocalVolumeRegion(ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                             bool& input);
  void localVolumeFigures();
  void localVolumeStudySetup();
  void localVolumeWindowContent();
  void guidedFieldWindow();
  void exportDialog();
  void tickExchangeSlice();

  // The "Explore and improve" studies: the engine (src/app/app_exploration.cpp), the window with
  // its study maps (src/ui/exploration_window.cpp, study_map.cpp); the tabs other than Lessons are
  // in ui/exploration_panels.hpp.
  // Validates and queues a study (an ExplorationStudy kind); throws the refusal's sentence.
  void startExploration(int32_t kind);
  // Once per frame, dt the frame time in s: the walkthrough playback and at most one map.
  void tickExploration(float dt);
  void cancelExploration();
  bool explorationBusy() const;

  // The local-volume results as CSV tables (src/app/app_study_csv.cpp); throw the refusal or the
  // write failure.
  void saveFarFieldCsv(const std::filesystem::path& path);
  // The radiation measurement of the local volume (src/app/app_volume_radiation.cpp) and its
  // section of the Local 3D window (src/ui/volume_radiation_panel.cpp). Begin and tick report in
  // `LocalVolumeState::radiationStatus`; the pattern, its transfer and the saves throw.
  void beginVolumeRadiation();
  void buildRadiationPattern();
  void applyRadiationPattern();
  void saveFullSphereCsv(const std::filesystem::path& path);
  // The grid and pulse comparisons of the local volume (src/app/app_volume_accuracy.cpp) and
  // their sections (src/ui/volume_accuracy_panel.cpp); begin, tick and cancel report in their
  // statuses in `LocalVolumeState::accuracy`, the report save throws.
  void beginVolumeAccuracy(bool fartherBoundary);
  void beginVolumeTransient();
  // The current-mode matrix and the receiving measurement of the local volume's sources
  // (src/app/app_volume_ports.cpp, app_volume_receive.cpp) and their sections of the Local 3D
  // window (src/ui/volume_ports_panel.cpp, volume_receive_panel.cpp). Begin and tick report in
  // their sections' status; apply and the saves throw.
  void beginVolumePorts();
  void applyCoupledCurrents();
  void beginVolumeReceive();
  void applyReceiveLoads();
  // The coupled regions (src/app/app_volume_exchange.cpp) and their section of the Local 3D window
  // (src/ui/volume_exchange_panel.cpp); refusals and failures go to `exchangeStatus`.
  void keepExchangeRegion();
  void clearExchangeRegions();
  void beginVolumeExchange();
  void beginExchangeAudit();
  void evaluateExchangeReceiver();
  void cancelExchangeStudies();
  // Opens the Local 3D window with its coupled-region section open and scrolled into view.
  void openExchangeControls();
  // The scattering capture of the local volume with its objects and evaluations
  // (src/app/app_volume_scattering*.cpp) and its section (src/ui/volume_scattering_panel.cpp).
  // Refusals land in `LocalVolumeState::scatteringStatus`, evaluations in their own texts.
  void beginVolumeScattering(bool fromTransmitter, int32_t savedObject);
  void tickVolumeScattering(uint32_t steps);
  void processScatteringCaptures(int32_t order);
  void refineVolumeScatteringAngles();
  // The building feedback study (src/app/app_volume_feedback.cpp) and its half of the radiation
  // section (src/ui/volume_feedback_panel.cpp). Begin and tick report in `feedbackStatus`; the
  // preview, the pattern, the transfer, the audit start and the save throw.
  void beginVolumeFeedback();
  void buildFeedbackPattern();
  void applyBuildingFeedback();
  void beginFeedbackAudit();
  // Curved illumination of the local volume (src/app/app_volume_wavefront.cpp) and its section
  // (src/ui/volume_wavefront_panel.cpp); every failure lands in `curvedStatus`.
  void beginVolumeWavefront();
  // The movie of the local volume (src/app/app_volume_export.cpp) and its section of the Local
  // 3D window. Begin throws the user's sentence; the tick reports the end and its own failures
  // in `LocalVolumeState::status`.
  void beginVolumeExport(const std::filesystem::path& destination);
};

// Writes into `result` the source with the multi-selection moved, copied (the copies' references
// go to `created`) or deleted. True when the result changes no locked element (otherwise the
// status says so) and passes validation. Touches neither the project nor the history.
bool applySelectionEdit(App& app, const Project& source, Project& result, PlanPoint offset,
                        SelectionEditMode mode, std::vector<ElementRef>& created);

}  // namespace pelk
