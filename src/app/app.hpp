#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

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

// One named window-open flag of `App::windowFlags`; the name is the key of the preferences'
// "openWindows" object and of a layout's "windows" object.
struct WindowFlag {
  std::string_view name;
  bool& open;
};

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
// records, each in its own header beside the commands that change it; its methods are the
// commands (src/app) and the panels (src/ui), declared here by topic.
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

  // The "Plan" child window of the main window, of the given size.
  void planView(glm::vec2 size);

  // View framing (src/app/view_framing.cpp). Frames the selection in both views; false with
  // nothing selected, or while the local field or the combined-field switch is on.
  bool focusSelection();
  void fitPlanToSelection(glm::vec2 canvasSize);
  void fitSceneToSelection(glm::vec2 viewSize);  // target and distance; yaw and pitch stay
  void focusLocalVolume();
  void focusCombinedField();

  // The main 3D viewport (src/ui/main_viewport.cpp, scene_picking.cpp).
  // Picks, selects and drags in the scene image; true when it used the left button.
  bool sceneInteraction(glm::vec2 imageMin, glm::vec2 imageSize, bool interactive);
  bool sceneDragStep(glm::vec3 near, glm::vec3 dir);
  // The selection rectangle's start, drawing and release; true while it holds the mouse.
  bool sceneRectangleStep(ImVec2 imageMin, ImVec2 imageSize, bool interactive);
  // The catalogue object's preview on the floor under the cursor and its placement.
  bool scenePlacement(glm::vec3 near, glm::vec3 dir, ImVec2 imageMin, ImVec2 imageSize,
                      bool interactive);
  // The selection's label and outlines, the note and dimension labels (which offer themselves to
  // `hit`) and the pivot rings over the scene image.
  void sceneSelectionOverlay(ImVec2 imageMin, ImVec2 imageSize, SceneHit& hit);
  // The "3D" child window of the main window, of the given size.
  void scene(glm::vec2 size);
  // The view buttons of the 3D toolbar: turning one of these views on turns the other two off.
  void toggleArchitecturalField();
  void toggleLocalField();
  void toggleRadioMap();

  // The 3D radio map's controls (src/ui/radio_map_controls.cpp) and its inspection probe
  // (src/app/app_radio_probe.cpp, src/ui/radio_map_ui.cpp).
  // The map's settings, study area, contrast and the probe's controls, in the current window.
  void radioMapControls();
  // One line of the build's state with its progress, Pause / Resume and "Rebuild map".
  void radioMapFeedback();
  // Brings the probe's values up to date; `force` skips the 50 ms throttle. Throws
  // std::invalid_argument "Invalid saved radio map settings" when it must recompute with
  // settings that fail their validity test.
  void refreshRadioProbe(bool force);
  void radioMapPointDetails();
  // Draws the probe, its handle, the study box and the explained paths over the scene image at
  // `min` of `size` and places or drags the probe; true while it holds the mouse.
  bool radioMapProbeOverlay(glm::vec2 min, glm::vec2 size, bool mayClick);

  // The 3D view tools (src/ui/view_tools.cpp).
  void viewToolsWindow();
  void heightSliceControls();
  // True while the handle holds the mouse.
  bool heightSliceHandle(glm::vec2 min, glm::vec2 size, bool interactive);
  // True when it used the mouse this frame.
  bool sectionProbe(glm::vec2 min, glm::vec2 size, bool interactive);
  void toggleHeightSlice();

  // Preferences and named workspace layouts (src/app/preferences.cpp, workspace_layouts.cpp).
  // Never fails: whatever cannot be read leaves the defaults.
  void loadPreferences(const std::filesystem::path& path);
  // True when the file was replaced, or when there is no path (nothing is written).
  bool savePreferences();
  nlohmann::json captureLayout();
  // Text scale, layout reset and a restored layout; between frames, before the next one begins.
  void applyPendingLayout();

  // Automatic recovery copies (src/app/app_recovery.cpp, recovery_store.cpp).
  // Forced, it checks at once and waits for the copy.
  void tickRecovery(bool force);
  // Opens a copy as an unsaved project once the save question allows; a copy that cannot be
  // opened gives kRecoveryCopyUnopenable.
  void restoreRecovery(const std::filesystem::path& copy);
  // Throws what opening the copy throws.
  void openRecoveryCopy(const std::filesystem::path& copy);
  // The copy written for the last-resort handler; throws when none could be written.
  std::filesystem::path emergencyRecoverySave();


  // The 22 flags in their fixed order; the references live as long as the App.
  std::vector<WindowFlag> windowFlags();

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

  // The edit protocol's check (the rest is beside `DocumentState`): validates the changed
  // project and refuses a change of a locked element.
  void changed();

  void undo();
  void redo();

  // Writes the project and the workspace; throws on refusal or failure of the safe save.
  void saveProjectTo(const std::filesystem::path& target);

  // The "Reception dashboard" window while `reception.receptionOpen`
  // (src/ui/reception_dashboard.cpp) and the receiver section of the selection panel
  // (receiver_inspector.cpp).
  void receptionDashboard();
  void receiverInspector();
  // Picks one obstruction: only it is outlined, and it is selected and framed; false when the
  // framing could not be done.
  bool highlightElement(const ReceiverObstacle& obstruction);

  // Recomputes the receiver paths, the coverage values and the preview (app_coverage.cpp);
  // a failure becomes the status text and leaves no coverage.
  bool updateField();

  // Gives the active emitter the pattern of an antenna file as one undoable edit; throws what
  // reading and attaching throw, before anything in the App has changed.
  void importPatternFile(const std::filesystem::path& path);
  // The open dialog for antenna files; failures become the status line.
  void importPatternDialog();

  // Floor-plan import: at most one decode runs; tickTracing collects it once per frame.
  void tickTracing();
  void floorPlanDialog();

  // Selection (src/app/app_selection.cpp; its one-record commands are beside `SelectionState`).
  void select(ElementKind kind, int32_t index, const std::string& id);
  // A click on a scene selector row; Shift extends from the anchor, Ctrl toggles.
  void sceneSelectorClick(const ElementRef& ref, int32_t index);
  // Where the selected element stands, for labels and the scene selector: plan point, height,
  // size and label text; nothing without a selected identifier or an element that has it.
  struct ElementAnchor {
    PlanPoint point{0.0f, 0.0f};
    float height = 0.4f;  // m
    float size = 2.0f;    // m
    std::string label;
  };
  std::optional<ElementAnchor> selectedElementAnchor() const;

  // The vertical mouse movement (px, downward positive) of a middle-button drag held by this
  // canvas (0 plan, 1 3D).
  float canvasMiddleDrag(int32_t canvas, bool hovered);

  // Single-element edits, each one undo step; refusals set the status and change nothing.
  void addEmitter();
  void placeReceiver(PlanPoint q);  // the caller wraps it in the edit protocol
  void removeEmitter();
  void removeReceiver();
  bool deleteElement(ElementKind kind, const std::string& id);
  void deleteSelection();
  bool renameElement(ElementKind kind, const std::string& id, std::string_view text);
  bool renameRoom(int32_t room, std::string_view text);
  void setElementsLocked(const std::vector<ElementRef>& elements, bool lock);
  bool resizeWall(const Wall& wall, float length);

  // Group edits of the multi-selection and duplicates, each one undo step.
  bool editSelection(SelectionEditMode mode, PlanPoint offset);
  bool duplicateElement(ElementKind kind, const std::string& id);
  bool duplicateSceneStructure(ElementKind kind, const std::string& id);
  bool duplicateRoom(int32_t room);
  bool deleteSelectedRoom();

  // The workspace document, its compact text as saved, its compact snapshot for change
  // detection, and the live view.
  nlohmann::json workspaceToJson() const;
  WorkspaceText workspaceText() const;
  std::string workspaceSnapshot() const;
  // The workspace's "guide" section: the guide's settings over the section as read.
  KeptJson guideWorkspace() const;
  WorkspaceView currentView() const;
  Viewpoint currentViewpoint() const;
  // Consumes the state; throws, changing nothing, when its view breaks the tour or cutaway rules.
  void applyWorkspace(WorkspaceState& state);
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
  // The guide's study area on the plan: drawn and dragged while the guide is open.
  void planStudyArea(ImDrawList* drawList, const PlanTransform& transform, bool input,
                     PlanPoint cursor);

  void resetProject(Project replacement, bool keepWorkspace);
  // Runs `replace` when no unsaved change would be lost, else asks "Save your current project
  // before starting another?" and runs it after a successful save or Don't save. The answer
  // comes from `dialogs.yesNoCancel` when set, else from the question drawn in the window in a
  // later frame (a failure of `replace` then goes to the status line). True when `replace` ran
  // now.
  bool confirmReplaceProject(std::function<void()> replace);
  // The same with any question: the common part of the replacing commands.
  bool askToSaveThen(const char* question, std::function<void()> then);
  // The window's answer to the pending save question.
  void answerSaveQuestion(DialogAnswer answer);
  void chooseActivity(int32_t activity);
  void endLessonSandbox();

  // The project commands: openWorkspace throws before it changes anything; loadFile and saveFile
  // report through the status line. saveFile is true when the project was saved at once; when
  // PELK's own file browser asks for the name instead, `thenSaved` runs once it has saved.
  FileDialogRequest projectFileRequest(bool save) const;
  void openWorkspace(const std::filesystem::path& path);
  void loadFile();
  bool saveFile(bool saveAs, std::function<void()> thenSaved = {});
  bool saveProjectAs(const std::filesystem::path& target);
  // File dialogs: the desktop's answer (empty: cancelled), or nothing when it has no dialog and
  // PELK's own file browser opens instead; the browser then gives the path the user accepts to
  // `later`. The browser is drawn by `fileBrowserWindow` among the floating windows.
  std::optional<std::filesystem::path> chooseFile(
      FileDialogRequest request, std::function<void(const std::filesystem::path&)> later);

  // The main window (src/ui): `frame` runs once per interface frame between the interface
  // library's frame start and its rendering; the others are its parts, drawn inside the main
  // window in this order.
  void frame();
  void topBarActions();  // brand, global actions, About, language and skin
  void topBarViews();    // close button, view mode, undo and redo
  void sidebar(float height);
  void fieldStep();
  void views(float height);
  void simulationControls();
  void energyDiagnosticsWindow();
  void combinedFieldWindow();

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

  // Commands of the frame and the top bar (src/app).
  // Escape: the armed placement, a group drag, a furniture drag and the current tool end.
  void cancelInteraction();
  // The playback clock by the frame time dt in s: the 2D field, the architectural field or the
  // pulse view.
  void advanceFieldClock(float dt);
  // After the language flag toggled the language: automatic names follow it everywhere, also in
  // the history, and the preference is saved.
  void applyLanguageSwitch();
  void chooseSkin(int32_t skin);

  // Panels, windows and ticks of the interface (src/ui).
  void inspectorPanel();
  void displaySettings();
  void experimentsPanel();
  void localVolumePlayback(bool inWindow);
  void exchangeSliceStatus();
  void exchangeSliceWindow();
  void receiverPathsWindow();
  void sceneSelector();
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
  void sampleWindow();
  void commandPalette();
  void furnitureLibrary();
  void activityChooser();
  void tickExchangeSlice();
  // The Lessons tab of the "Explore and improve" window (src/ui/lessons_panel.cpp).
  void lessonsPanel();
  // "Export PDF": asks for the file and writes the coverage report of the rooms study; the
  // outcome is the exploration window's status line.
  void exportCoverageReport();
  // Selects ranking row `index` and shows its map, computed when none is kept and the plan still
  // matches the search (src/app/app_placement.cpp).
  void previewPlacementCandidate(int32_t index);
  // Moves the router to the selected ranked position as one edit; throws the refusal.
  void applyPlacementResult();
  // The route, targets, locations and search rectangle on the plan, and their clicks while a
  // marking mode is on (src/ui/plan_exploration_marks.cpp).
  void planExplorationMarks(ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                            bool clickable);
  bool explorationMarking() const;

  // The "Explore and improve" studies: the engine (src/app/app_exploration.cpp), the window with
  // its study maps (src/ui/exploration_window.cpp, study_map.cpp); the tabs other than Lessons are
  // in ui/exploration_panels.hpp.
  // Validates and queues a study (an ExplorationStudy kind); throws the refusal's sentence.
  void startExploration(int32_t kind);
  // What the study buttons call: a refusal becomes the window's status line.
  void explorationAction(int32_t kind);
  // Once per frame, dt the frame time in s: the walkthrough playback and at most one map.
  void tickExploration(float dt);
  void cancelExploration();
  bool explorationBusy() const;
  // A text that names the GPU engine, or its twin naming the CPU while the CPU engine computes
  // the coverage and the field (app_exploration.cpp).
  const char* engineText(const char* gpuText) const;
  void explorationWindow();
  // The grid of values and flags over the snapshot's rectangle as the image in `slot`, with the
  // snapshot's plan over it, fitted into `size` px; `mode` is a StudyMapMode.
  void drawStudyMap(const CoverageSnapshot& snapshot, const std::vector<float>& values,
                    const std::vector<std::uint8_t>& flags, int32_t slot, int32_t mode,
                    glm::vec2 size, bool caption);

  // Lessons and wave experiments (src/app/app_lessons.cpp, src/ui/lessons_panel.cpp).
  // Throws "Finish the active study first." while a study runs.
  void startLesson(int32_t lesson);
  // Replaces the project by wave scene `scene` (0..6) and sets the views up for it.
  void loadExperiment(int32_t scene);
  // Applies a lesson control's change to a copy of the project and keeps it only when the copy
  // is valid; otherwise the Explore window's status says why and nothing changes.
  bool applyLessonChange(const std::function<void(Project&)>& change);

  // The local-volume results as CSV tables (src/app/app_study_csv.cpp); throw the refusal or the
  // write failure.
  void saveFarFieldCsv(const std::filesystem::path& path);
  // The radiation measurement of the local volume (src/app/app_volume_radiation.cpp) and its
  // section of the Local 3D window (src/ui/volume_radiation_panel.cpp). Begin and tick report in
  // `LocalVolumeState::radiationStatus`; the pattern, its transfer and the saves throw.
  void beginVolumeRadiation();
  void buildRadiationPattern();
  void applyRadiationPattern();
  void saveRadiationCutsCsv(const std::filesystem::path& path);
  void saveFullSphereCsv(const std::filesystem::path& path);
  void volumeRadiationControls();
  // The grid and pulse comparisons of the local volume (src/app/app_volume_accuracy.cpp) and
  // their sections (src/ui/volume_accuracy_panel.cpp); begin, tick and cancel report in their
  // statuses in `LocalVolumeState::accuracy`, the report save throws.
  void beginVolumeAccuracy(bool fartherBoundary);
  void beginVolumeTransient();
  void volumeAccuracyControls();
  void volumeTransientControls();
  // The current-mode matrix and the receiving measurement of the local volume's sources
  // (src/app/app_volume_ports.cpp, app_volume_receive.cpp) and their sections of the Local 3D
  // window (src/ui/volume_ports_panel.cpp, volume_receive_panel.cpp). Begin and tick report in
  // their sections' status; apply and the saves throw.
  void beginVolumePorts();
  void applyCoupledCurrents();
  void saveCurrentModesCsv(const std::filesystem::path& path);
  void volumePortControls();
  void beginVolumeReceive();
  void applyReceiveLoads();
  void saveReceiveCsv(const std::filesystem::path& path);
  void volumeReceiveControls();
  // The coupled regions (src/app/app_volume_exchange.cpp) and their section of the Local 3D window
  // (src/ui/volume_exchange_panel.cpp); refusals and failures go to `exchangeStatus`.
  void keepExchangeRegion();
  void clearExchangeRegions();
  void beginVolumeExchange();
  void beginExchangeAudit();
  void evaluateExchangeReceiver();
  void cancelExchangeStudies();
  void volumeExchangeControls();
  // Opens the Local 3D window with its coupled-region section open and scrolled into view.
  void openExchangeControls();
  // The scattering capture of the local volume with its objects and evaluations
  // (src/app/app_volume_scattering*.cpp) and its section (src/ui/volume_scattering_panel.cpp).
  // Refusals land in `LocalVolumeState::scatteringStatus`, evaluations in their own texts.
  void beginVolumeScattering(bool fromTransmitter, int32_t savedObject);
  void tickVolumeScattering(uint32_t steps);
  void processScatteringCaptures(int32_t order);
  void refineVolumeScatteringAngles();
  void volumeScatteringControls();
  void scatteringCapturesPanel();
  void scatteringPreviewView();
  // The building feedback study (src/app/app_volume_feedback.cpp) and its half of the radiation
  // section (src/ui/volume_feedback_panel.cpp). Begin and tick report in `feedbackStatus`; the
  // preview, the pattern, the transfer, the audit start and the save throw.
  void beginVolumeFeedback();
  void previewBuildingFeedback();
  void buildFeedbackPattern();
  void applyBuildingFeedback();
  void beginFeedbackAudit();
  void volumeFeedbackControls();
  // Curved illumination of the local volume (src/app/app_volume_wavefront.cpp) and its section
  // (src/ui/volume_wavefront_panel.cpp); every failure lands in `curvedStatus`.
  void beginVolumeWavefront();
  void volumeWavefrontControls();
  // The movie of the local volume (src/app/app_volume_export.cpp) and its section of the Local
  // 3D window. Begin throws the user's sentence; the tick reports the end and its own failures
  // in `LocalVolumeState::status`.
  void beginVolumeExport(const std::filesystem::path& destination);
  void volumeMovieControls();

  // The sample library (src/app/app_samples.cpp, src/ui/sample_library.cpp). Opens sample
  // `index` as an untitled working copy with its recipe; false when refused, cancelled, waiting
  // for the save question or failed (the failure is `sampleLibrary.sampleError`).
  bool openSample(int32_t index);
  // The second half of openSample, once the current project may go; false when it failed.
  bool installSample(const SampleInfo& sample, Project loaded, SampleRecipe recipe);

  // Plan editing: the tools and their drags (src/ui/plan_tools.cpp), the multi-selection
  // gestures and the tracing image's mouse (plan_selection.cpp, plan_tracing.cpp), the
  // annotations and their panel (plan_annotations.cpp, notes_panel.cpp), and the commands they
  // share (src/app/app_plan_edit.cpp).
  // The element under a plan point at the current zoom, or none (dimensions are never hit).
  std::optional<ElementRef> planHitTest(PlanPoint p) const;
  // Places the pending catalogue object centred at q as one undoable edit and selects it.
  void placeObject(PlanPoint q);
  // Rescales the tracing image about the first calibration point so that the two points lie
  // `knownDistanceM` apart; refuses with a status line and changes nothing when it cannot.
  bool applyTracingScale(float knownDistanceM);
  // Draws the notes and dimensions and runs their three tools; clears `interactive` when it
  // takes the click.
  void planAnnotations(ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                       PlanPoint snapped, bool& interactive);
  void projectRow();
  void activityTabs();
  void activityContent();
  void drawingToolsCard();
  void visibleLayersPopup();
  void selectionPanel();
  void advancedSelectionSettings();
  void advancedWallFields();
  void emitterPanel();
  void wallQuickFields(const Wall& wall);
  void wallMaterialCombo(const char* title);
  void openingOpenSwitch();
  // Lengths typed in the unit of the project; Enter resizes the wall as one undo step.
  void wallLengthField(const Wall& wall);
  // Every change of the text is a rename, refused silently when empty or too long.
  void elementNameField(ElementKind kind, const std::string& id, const std::string& name);
  // The "Dimensions & notes" section of the sidebar.
  void dimensionsPanel();

  // The brochure capture run (src/ui/brochure_capture.cpp): before each frame its stage is set
  // up and the windows placed, `frame` held back while a study or the wave field is not ready;
  // after the frame, on step 14 of a stage, its screenshot, layout and render files are written
  // under `brochure.brochureFolder` (a file that cannot be written throws).
  void driveBrochureCapture(int32_t& frame);
  void captureBrochureFrame(int32_t frame);
  // The current project as a French showcase scene under that title.
  void brochureShowcase(const std::string& title);

  // The material and furniture editors of the selection panel (src/ui/layer_ui.cpp,
  // obstacle_ui.cpp). What the selected wall is made of; `wall` is one of the project's walls.
  void layerEditor(Wall& wall);
  // Assembly preset 0 (homogeneous), 1 or 2 on the wall of that identifier, as one undoable edit.
  void applyAssemblyPreset(const Wall& wall, int32_t preset);
  // The basic fields of the selected furniture object, then its full editor.
  void furnitureEditor();
  void obstacleEditor();
};

// Writes into `result` the source with the multi-selection moved, copied (the copies' references
// go to `created`) or deleted. True when the result changes no locked element (otherwise the
// status says so) and passes validation. Touches neither the project nor the history.
bool applySelectionEdit(App& app, const Project& source, Project& result, PlanPoint offset,
                        SelectionEditMode mode, std::vector<ElementRef>& created);

}  // namespace pelk
