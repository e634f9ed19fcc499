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
#include "app/workspace_state.hpp"
#include "app/local_records.hpp"
#include "app/edit_commands.hpp"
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
#include "volume/volume_study_settings.hpp"

struct ImDrawList;
struct ImVec2;

namespace pelk {

struct SceneHit;

inline constexpr const char* kSaveRefusedWhileBusy =
    "Finish or cancel the active study before saving.";
inline constexpr const char* kActivityRefusedWhileBusy =
    "Finish or cancel the running study first.";
inline constexpr const char* kCannotPlaceSelectionStatus =
    "Cannot place the selected elements here. Check wall openings, available space and project "
    "limits.";

// The one application object, used from the interface thread only. Its state lives in topic
// records, each in its own header beside the commands that change it. The commands and panels
// that cross records are free functions over the App in topic headers (app/app_*.hpp,
// app/*_commands.hpp, ui/main_views.hpp, ui/sidebar_panels.hpp, ui/view_panels.hpp, ui/floating_windows.hpp); the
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

  // Busy rules: which running activities refuse which operation (the others, with the guided
  // field's and the coupled regions', are in app/app_busy.hpp). The studies count in them by
  // their rows of the study table (app/study_table.hpp).
  // What studyRunningBesideBuild counts but the grid and pulse comparisons and the animation
  // export: the field studies an export must wait for.
  bool fieldStudyRunning() const;
  bool activityRefused() const;        // choosing an activity
  bool saveRefused() const;            // saving the project
  bool recoveryCopyRefused() const;    // the automatic recovery copy, beyond "not modified"
  bool shortcutsRefused() const;       // keyboard shortcuts
  bool studyWindowsDisabled() const;   // floating study windows

  // The workspace's "guide" section: the guide's settings over the section as read.
  KeptJson guideWorkspace() const;
  // The "local" section of the current regions and field, written on a worker; a read of the
  // workspace (save, recovery, its JSON) waits for it, a replaced workspace drops it.
  void writeLocalRecordsLater();
  void settleLocalRecords() const;
  void dropLocalRecordsLater();
  // The guided field's sampling (src/app/app_guided_field.cpp; its other commands are in
  // app/app_guided_field.hpp); interface thread only.
  void sampleGuidedField();

  // The main window (src/ui/app_frame.cpp): runs once per interface frame between the interface
  // library's frame start and its rendering, and draws its parts (ui/main_views.hpp).
  void frame();
  void fieldStep();

  // A 2D measurement or another long activity runs: no 2D measurement may start.
  bool fieldMeasurementBlocked() const;
  // One frame of a running comparison: advances the comparison field, then the fine run, then
  // the fits.
  void tickConvergence();
  FieldStepCallback convergenceProbeSampler();
  void tickScattering();
  FieldStepCallback scatteringMonitorSampler();
  // The save dialog of the pattern's CSV; failures become the pattern status.
  void exportScatteredFieldDialog();

  // The local volume: build and study reset (src/app/app_local_volume.cpp), the live field
  // (src/app/app_live_field.cpp); the studies' commands are in app/app_volume_*.hpp.
  void installVolumeScene(VolumeScene scene);
  // The install's parts: the CPU engine's set-up runs off the frame and finishes in a later poll.
  bool volumeBuildStale() const;
  void liveFieldReady();
  void liveFieldInstalled();
  void liveFieldInstallFailed(const std::exception& failure);
  void finishLiveFieldPreparation();
  void rebuildVolumeStudy(VolumeStudySettings changed, const char* refused, const char* done);
  void activateLiveField();

  // The "Explore and improve" studies (src/app/app_exploration.cpp; start and cancel are in
  // app/app_exploration.hpp). Once per frame, dt the frame time in s: the walkthrough
  // playback and at most one map.
  void tickExploration(float dt);

  // The scattering capture's results (src/app/app_volume_scattering*.cpp; its tick is in
  // app/app_volume_scattering.hpp).
  void processScatteringCaptures(int32_t order);
  // The building feedback's pattern (src/app/app_volume_feedback.cpp); throws before a settled
  // study.
  void buildFeedbackPattern();
};

}  // namespace pelk
