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
#include "export/video_exporter.hpp"
#include "field2d/convergence_study.hpp"
#include "field2d/diagnostic_tile.hpp"
#include "field2d/scattering_study.hpp"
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

// Screen points the top bar records for the validation scripts.
struct TopBarAnchors {
  glm::vec2 exploreButton{0.0f, 0.0f};
  glm::vec2 samplesButton{0.0f, 0.0f};
  glm::vec2 helpButton{0.0f, 0.0f};
  glm::vec2 skinButton{0.0f, 0.0f};
  std::array<glm::vec2, 6> skinEntries{};
  std::array<glm::vec2, 3> viewButtons{};  // centres of "2D plan", "3D view", "Split view"
};

// Screen points of the simulation controls bar, for the validation scripts.
struct ControlsBarAnchors {
  glm::vec2 restartButton{0.0f, 0.0f};
  glm::vec2 stepButton{0.0f, 0.0f};  // "+1 ns"
  glm::vec2 repeatSwitch{0.0f, 0.0f};
  glm::vec2 reflectionsSwitch{0.0f, 0.0f};
  glm::vec2 inspectPathsButton{0.0f, 0.0f};
};

// A drag or a marquee of the multi-selection on the plan; `start` is the project as it was when
// the drag began, so that Escape can put it back.
struct SelectionDrag {
  bool dragging = false;  // the whole multi-selection follows the cursor
  bool marquee = false;   // a selection rectangle is being dragged
  // Plan point where the gesture began: the drag's anchor (snapped unless the selection holds a
  // wall) or the rectangle's first corner.
  glm::vec2 grab{0.0f, 0.0f};
  std::optional<Project> start;
};

constexpr size_t kMaxUndoEntries = 150;

inline constexpr const char* kLockedElementStatus =
    "This element is locked. Unlock it in the scene selector first.";
inline constexpr const char* kSaveRefusedWhileBusy =
    "Finish or cancel the active study before saving.";
inline constexpr const char* kActivityRefusedWhileBusy =
    "Finish or cancel the running study first.";
inline constexpr const char* kCannotPlaceSelectionStatus =
    "Cannot place the selected elements here. Check wall openings, available space and project "
    "limits.";

// The one application object. It owns the document, its edit history, the status line and the
// view state, and is used from the interface thread only. Members whose records belong to the
// panels, studies and recovery arrive with those topics; the window flags of windows
// whose records are not here yet are plain flags until then.
//
// A default `Renderer` holds no GPU object, so an App is constructed and driven headless without
// a GL context; the process shell calls `renderer.initialize` once its context exists, and that
// context outlives the App.
struct App {
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  std::filesystem::path preferencesPath;  // empty: preferences are neither read nor written
  bool preferencesKeptAside = false;  // an unreadable preferences file was kept as ".bak"
  std::string layoutText;                 // the interface library's window settings
  TopBarAnchors topBarAnchors;
  float sidebarContentWidth = 0.0f;  // widest content the inspector needed, px
  float controlsHeight = 0.0f;       // simulation controls bar in the last frame, px

  Renderer renderer;
  Project project = blankProject();
  PlanGeometryCache planGeometry;  // hash 0 forces a new analysis

  bool showRoomLabels = true;
  bool showFurnitureLabels = true;
  glm::vec2 planCanvasPos{0.0f, 0.0f};
  glm::vec2 planCanvasSize{0.0f, 0.0f};

  std::vector<Project> undoStack;  // before-snapshots of finished edits, oldest first
  std::vector<Project> redoStack;  // states that undo left, the next one to redo last
  Project editBefore;              // valid only while `editPending`
  bool editPending = false;

  std::filesystem::path projectPath;  // empty for an unsaved project
  bool modified = false;
  bool fieldDirty = true;  // the first frame computes the coverage products
  std::string status = "Ready";
  std::string receptionError;  // the last coverage update failed: shown with a retry button
  std::string radioMapErrorSeen;  // the radio map build's last failure text that was reported
  std::string radioMapErrorText;  // what the user is shown for it

  // 0 Select / move, 1 Walls, 2 Door, 3 Window, 4 Emitter, 5 Receiver, 6 Inspect reception,
  // 9 Measure between points, 10 Place text note, 11 Name a room.
  int32_t tool = 0;
  int32_t selectedWall = -1;
  int32_t selectedOpening = -1;
  int32_t selectedFurniture = -1;
  int32_t viewMode = 2;  // 0 2D plan, 1 3D view, 2 split

  bool obstacleEditorOpen = false;
  bool showStructure = true;
  bool showFurniture = true;
  bool showCoverage = true;
  bool showGrid = true;
  bool fieldPlaying = false;
  float fieldTime = 15.0f;  // ns
  float planZoom = 48.0f;   // px per m
  glm::vec2 planPan{55.0f, 65.0f};
  bool fitPlanRequested = true;
  bool wallChainActive = false;
  // 0 none, 1 emitter, 2 receiver, 3 wall end a, 4 wall end b, 5 opening, 6 furniture move,
  // 7 to 10 furniture handles.
  int32_t canvasDrag = 0;
  int32_t middleCaptureOwner = -1;     // canvas holding the middle-button drag, -1 none
  int32_t middleCaptureViewMode = -1;  // view mode when the capture began

  std::vector<float> coveragePowers;  // dBm of the last coverage field
  std::vector<RadioPath> receiverPaths;  // of the active emitter at the receiver
  GlTexture coveragePreview;             // the coloured coverage of the plan view
  int32_t selectedPath = 1;
  bool receiverPathsOpen = false;
  float pulseDuration = 60.0f;  // ns
  bool allPathTrails = true;
  float playbackSpeed = 15.0f;  // ns per s
  int32_t activeExperiment = -1;
  double coverageMilliseconds = 0.0;

  bool closeRequested = false;  // the window was asked to close; the frame decides
  bool deferLockRollback = false;     // set while the inspector panel is drawn
  bool lockRollbackDeferred = false;  // an edit was refused while rollbacks were deferred
  bool editChanged = false;           // `changed` accepted a change during the pending edit

  int32_t inspectorTab = 0;
  bool visibleLayersPopupOpen = false;
  float sidebarWidth = 380.0f;  // px

  int32_t guidedFieldStage = 0;  // 0: the guided field is idle
  // The animation export of the 2D plan or the 3D view: the "Export animation" window and the
  // frame pump (src/ui/export_ui.cpp), the start (src/app/app_export.cpp), the frames
  // (src/ui/export_frame.cpp). `exportRunning` is set from a successful start until the pump
  // has seen the export end.
  bool exportRunning = false;
  bool exportWindowOpen = false;
  std::string exportStatus;  // the window's status line, in English
  VideoExporter videoExporter;
  VideoExportJob exportJob;
  VideoExportSettings exportSettings;
  GlTexture exportCoverage;  // the coverage preview as the export started
  bool resumeFieldClockAfterExport = false;
  bool closeAfterExport = false;  // the window was asked to close during the export
  int32_t exportView = 0;         // 0 2D, 1 3D, 2 split (combined field only)
  int32_t exportResolution = 0;   // 0 1280 x 720, 1 1920 x 1080
  int32_t exportFrameRate = 0;    // 0 30 fps, 1 60 fps
  int32_t exportSeconds = 4;      // 1..30
  float exportStartNs = 0.0f;
  float exportEndNs = 60.0f;
  float exportPhaseSpeed = 1.0f;  // 0..10, combined field only
  bool exportFitPlan = true;
  bool exportCameraTour = false;
  // Refuses while another activity would interfere, freezes the job and starts the exporter;
  // throws the refusal's sentence and then changes nothing that the next start reads.
  void beginExport(const std::filesystem::path& destination);
  // Once per main-loop iteration, also while the window is minimised: renders and submits the
  // next frame when the exporter has room, and reports the end. Never throws.
  void tickExport();
  bool furnitureLibraryOpen = false;
  int32_t armedObjectKind = -1;
  int32_t activeLesson = -1;  // -1: no lesson runs
  int32_t selectedNote = -1;
  bool measureStarted = false;
  bool advancedMode = false;
  bool activityChooserOpen = false;
  bool skipModifiedCheck = true;  // the first frame does not compare workspace snapshots
  std::vector<ElementRef> multiSelection;  // in the order of selection, no identifier twice
  bool sceneSelectorOpen = false;
  std::string selectedId;
  bool workspaceWindowOpen = false;
  bool historyWindowOpen = false;
  bool paletteOpen = false;
  float smoothZoomSensitivity = 1.0f;
  float textScale = 1.0f;
  bool workspaceApplied = false;  // one frame: this frame's workspace change is not the user's

  InputFrame input;  // this frame's mouse, keys and modifiers
  std::string selectionAnchor;  // scene selector row clicked last without Shift
  std::vector<ElementRef> selectorRows;  // scene selector rows in display order, each draw
  std::map<std::string, glm::vec2> selectorRowPoints;  // row top-left + (45, 8), by identifier
  // The scene selector's rename popup: the name being edited, of an element kind or (-1) of the
  // room found again by its label point.
  std::array<char, 241> renameBuffer{};
  int32_t renameKind = -1;
  std::string renameId;
  PlanPoint renameRoomPoint{0.0f, 0.0f};
  bool renameFocusRequested = false;
  bool renamePopupRequested = false;
  bool deleteRoomRequested = false;  // the delete-room dialog opens on the next draw
  RoomSelection roomSelection;
  glm::vec2 middleCapturePress{0.0f, 0.0f};  // mouse position when the middle capture began
  // Inspector requests to open a section on its next draw.
  bool openFurnitureSection = false;
  bool openEmitterSection = false;
  bool openReceiverSection = false;
  bool openAnnotationSection = false;  // dimensions and notes

  // Open flags of windows whose state records arrive with their panels and studies.
  bool samplesOpen = false;
  bool receptionOpen = false;
  bool viewToolsOpen = false;
  bool radioPointOpen = false;
  bool guidedFieldOpen = false;
  bool energyDiagnosticsOpen = false;
  bool local3DOpen = false;
  bool volumetricOpen = false;
  bool combinedFieldOpen = false;

  // Workspace state saved with the project, with the renderer's orbit camera. The guided-field
  // and local-region members are kept as read (null: nothing read) until their records exist.
  ViewSettings viewSettings;
  TracingLayer tracingLayer;
  std::vector<Viewpoint> tourViewpoints;
  float tourSeconds = 12.0f;
  bool tourPlaying = false;
  bool resolutionOverlay = false;
  bool fieldLoop = false;
  float loopStart = 15.0f;
  float loopEnd = 55.0f;
  VolumeFieldDisplay liveFieldDisplay;
  VolumeStudySettings volumeSettings;
  LocalVolumeState localVolume;
  KeptJson savedGuide;
  KeptJson savedLocal;
  LessonSandbox lessonSandbox;
  DialogServices dialogs = desktopDialogServices();
  SaveQuestion saveQuestion;

  // The reception dashboard with its "Why this signal?" explanation, and the obstacle search at
  // the inspection probe: incremental studies that restart when their key text changes.
  bool explainReception = false;  // the "Why this signal?" switch
  std::string receptionKey;
  Project receptionProject;
  std::vector<ReceiverReception> receptionResults;
  uint32_t receptionNext = 0;
  std::string explanationKey;
  std::string highlightedObstacle;
  int32_t explanationStrongest = -1;
  float explanationStrongestDbm = 0.0f;
  Project explanationProject;
  float explanationDirectDbm = 0.0f;
  float explanationFreeDbm = 0.0f;
  std::vector<ReceiverObstacle> explanationObstacles;
  uint32_t explanationNext = 0;
  RadioProbeState radioProbe;
  std::string obstacleKey;
  Project obstacleProject;
  std::vector<int32_t> obstacleEmitters;
  std::vector<Project> obstacleProjects;
  std::vector<float> obstacleBaselines;
  std::vector<ProbeObstacle> obstacleResults;
  uint32_t obstacleNext = 0;

  // The compact project JSON that the comparisons of one frame share, serialised at most once
  // per value of `frameSerial`, which the frame advances first thing.
  uint64_t frameSerial = 1;
  uint64_t projectJsonSerial = 0;
  std::string projectJsonText;

  // The floor plan being imported or restored, and the texture the plan shows under the walls.
  std::future<TracingImage> tracingImport;
  bool tracingFreshImport = false;  // an import resets the layer; a restore keeps it
  std::filesystem::path tracingSource;
  int32_t tracingPage = 1;
  int32_t tracingPageCount = 1;
  GlTexture tracingTexture;
  // The known distance of the tracing window's two-point scale (its state is
  // `tracingCalibration` and `calibrationPoints`, with the plan editing below).
  float tracingKnownDistance = 1.0f;  // m, or ft in an imperial project

  // The plan canvas (src/ui/plan_canvas.cpp). Its transform is `planZoom` and `planPan`, its fit
  // request `fitPlanRequested`, its canvas of the last frame `planCanvasPos` and
  // `planCanvasSize`, its visible layers the `show...` flags above.
  PlanRect planFitBox;             // framed instead of the default rectangle by the next fit
  bool planFitBoxPending = false;  // consumed by that fit
  bool planRefitPending = false;   // the selection framing asks the canvas to frame it
  glm::vec2 exportPlanViewSize{600.0f, 600.0f};  // px, the plan centre and extent of a video
  // The plan rectangle the coverage values and their preview cover.
  std::array<float, 4> coveragePreviewBounds = {-1.0f, -1.0f, 11.0f, 9.0f};
  // The "Plan" child window of the main window, of the given size.
  void planView(glm::vec2 size);
  // "{:.2f} m", or the length in feet with the translated "ft" in an imperial project.
  std::string formatLength(float metres) const;

  // View framing (view_framing.cpp): the selection framed in the plan and in 3D, the 3D camera
  // aimed at the local field region or at the combined-field box.
  std::vector<glm::vec3> focusPoints;  // (plan x, height, plan y) of the last framed selection
  bool sceneRefitPending = false;      // the 3D view frames `focusPoints` again on its next frame
  // Frames the selection in both views; false with nothing selected, or while the local field or
  // the combined-field switch is on.
  bool focusSelection();
  void fitPlanToSelection(glm::vec2 canvasSize);
  void fitSceneToSelection(glm::vec2 viewSize);  // target and distance; yaw and pitch stay
  void focusLocalVolume();
  void focusCombinedField();

  // The main 3D viewport (src/ui/main_viewport.cpp).
  bool moveObjectsMode = false;  // "Move objects"; false: "Camera"
  // An element dragged in the 3D scene on a horizontal plane (src/ui/scene_picking.cpp).
  struct SceneDrag {
    int32_t kind = -1;  // element kind, -1 no drag
    int32_t index = -1;
    float planeHeight = 0.0f;           // m
    PlanPoint anchor{0.0f, 0.0f};       // on the plane under the cursor at the start
    PlanPoint start{0.0f, 0.0f};        // the element's plan point at the start
    bool group = false;                 // the whole multi-selection moves
    std::optional<Project> groupBase;   // the project at the start of a group drag
  };
  SceneDrag sceneDrag;
  // A selection rectangle drawn over the scene image with Shift.
  struct SceneRectSelection {
    bool active = false;
    bool additive = false;  // Ctrl was held at the start
    glm::vec2 start{0.0f, 0.0f};  // screen point
    std::vector<ElementRef> base;  // the multi-selection at the start
  };
  SceneRectSelection sceneRectSelection;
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
  glm::vec2 sceneViewportMin{0.0f, 0.0f};  // screen rectangle of the scene image, this frame
  glm::vec2 sceneViewportSize{0.0f, 0.0f};
  glm::vec2 sceneViewportCentre{0.0f, 0.0f};
  std::array<glm::vec2, 2> interactionButtonCentres{};  // "Camera", "Move objects"
  std::string sceneRenderError;  // shown with "Retry 3D view" until the user retries
  float tourElapsed = 0.0f;      // s of the camera tour played so far
  // The digest of the scene image last rendered (0: none) and the version of its texture then.
  uint64_t sceneImageKeyShown = 0;
  uint64_t sceneImageVersion = 0;
  // The "3D" child window of the main window, of the given size.
  void scene(glm::vec2 size);
  // The view buttons of the 3D toolbar: turning one of these views on turns the other two off.
  void toggleArchitecturalField();
  void toggleLocalField();
  void toggleRadioMap();

  // The 3D radio map's controls and status strip (src/ui/radio_map_controls.cpp), and the
  // inspection probe (src/app/app_radio_probe.cpp) with its 3D overlay and "Map point details"
  // window (src/ui/radio_map_ui.cpp). The probe is `radioProbe`, the window's flag
  // `radioPointOpen`.
  bool radioAreaDrawing = false;   // the plan draws the study area of the map
  bool radioAreaDragging = false;  // that area is being dragged
  PlanPoint radioAreaStart{0.0f, 0.0f};
  RadioMapProgressClock radioMapProgress;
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

  // The 3D view tools (src/ui/view_tools.cpp): the "3D tools" window with its section plane,
  // point inspection and camera tour (the tour is `tourViewpoints`, `tourSeconds`,
  // `tourElapsed`, `tourPlaying`, the window's flag `viewToolsOpen`), the height slice's toolbar
  // controls and handle, and the section probe.
  std::array<char, 161> viewNameBuffer{};
  bool sectionProbeEnabled = false;  // "Inspect a point": clicks on the section measure
  bool sectionProbeValid = false;
  glm::vec3 sectionProbePoint{0.0f, 0.0f, 0.0f};  // x, plan y, height, m
  float sectionProbeDbm = 0.0f;
  std::string sectionProbeJson;     // the project the measurement belongs to
  std::string sectionProbeMessage;  // guidance after a click that measured nothing
  bool sliceHandleDragging = false;
  void viewToolsWindow();
  void heightSliceControls();
  // True while the handle holds the mouse.
  bool heightSliceHandle(glm::vec2 min, glm::vec2 size, bool interactive);
  // True when it used the mouse this frame.
  bool sectionProbe(glm::vec2 min, glm::vec2 size, bool interactive);
  void toggleHeightSlice();
  // Appends the current camera pose under the typed name, or "View N" without one.
  void saveViewpoint();
  // "3D appearance": walls, wave style, palette, materials and ambient depth (src/ui/
  // display_settings.cpp, with the Waves tab `displaySettings`).
  void appearanceControls();

  // The state `changed` falls back on when it is called outside an edit: the last project known
  // valid with no edit pending. Whatever installs a new project outside the edit protocol, undo
  // and redo calls `discardEdit` afterwards.
  Project lastValidProject = project;

  // Preferences and named workspace layouts; `preferencesPath`, `layoutText`, `textScale`,
  // `smoothZoomSensitivity` and `sidebarWidth` are kept with them.
  bool textScaleChanged = false;  // the text scale is applied before the next frame
  nlohmann::json workspaceLayouts = nlohmann::json::object();  // name to layout, at most 8
  nlohmann::json pendingLayout;  // chosen with "Restore", applied before the next frame
  bool pendingLayoutSet = false;
  bool layoutResetRequested = false;

  // Never fails: whatever cannot be read leaves the defaults.
  void loadPreferences(const std::filesystem::path& path);
  void readPreferenceValues(const nlohmann::json& value);
  // True when the file was replaced, or when there is no path (nothing is written).
  bool savePreferences();
  nlohmann::json captureLayout();
  static bool isValidLayout(const nlohmann::json& value);
  // Text scale, layout reset and a restored layout; between frames, before the next one begins.
  void applyPendingLayout();

  // Automatic recovery copies: one about every minute of interface time while the project is
  // modified and idle, offered again at the next start when this run ends abnormally.
  std::optional<RecoveryStore> recoveryStore;  // none: no copies are written
  bool recoveryWindowOpen = false;
  double lastRecoveryCheck = 0.0;   // interface time, s
  std::string recoveryFingerprint;  // digests of the project and workspace texts of the last copy
  std::string recoveryMessage;      // while not empty, it overrides the status every frame
  std::vector<std::filesystem::path> recoveryCopies;  // newest first
  std::map<std::filesystem::path, std::string> recoveryLabels;
  // What each copy's label was read from; a copy is never rewritten under its name, so a large
  // one is parsed once, not after every automatic copy.
  struct RecoveryLabelSource {
    std::filesystem::file_time_type written;
    std::optional<std::string> label;  // nothing: unreadable
  };
  std::map<std::filesystem::path, RecoveryLabelSource> recoveryLabelSources;

  // The automatic copy its worker writes; the interface thread collects it without waiting.
  std::optional<PendingRecoveryCopy> pendingRecoveryCopy;

  void setRecoveryDirectory(const std::filesystem::path& folder);
  // Forced, it checks at once and waits for the copy.
  void tickRecovery(bool force);
  // Takes over a copy its worker finished (waiting for it when asked).
  void collectRecoveryCopy(bool wait);
  void refreshRecoveryList();
  void recoveryWindow();
  // Opens a copy as an unsaved project once the save question allows; a copy that cannot be
  // opened gives kRecoveryCopyUnopenable.
  void restoreRecovery(const std::filesystem::path& copy);
  // Throws what opening the copy throws.
  void openRecoveryCopy(const std::filesystem::path& copy);
  // The copy written for the last-resort handler; throws when none could be written.
  std::filesystem::path emergencyRecoverySave();

  // "Trace a floor plan", drawn every frame while `tracingLayer.windowOpen` is set.
  void tracingWindow();

  // The 22 flags in their fixed order; the references live as long as the App.
  std::vector<WindowFlag> windowFlags();
  // Saving preferences then writes nothing and reports success.
  void clearPreferencesPath();

  // Busy rules: which running activities refuse which operation.
  bool explorationRunning() const;
  bool anyStudyRunning() const;
  bool exchangeBusy() const;
  bool sliceJobPending() const;
  bool activityRefused() const;        // choosing an activity
  bool saveRefused() const;            // saving the project
  bool recoveryCopyRefused() const;    // the automatic recovery copy, beyond "not modified"
  bool globalActionsDisabled() const;  // top-bar global actions and the middle band
  bool shortcutsRefused() const;       // keyboard shortcuts
  bool studyWindowsDisabled() const;   // floating study windows

  // The edit protocol: beginEdit, change the project in place, changed, commitEdit when the
  // gesture ends.
  void beginEdit();
  void changed();
  void commitEdit();
  // After the inspector panel: performs the rollback refused while the panel was drawn.
  void applyDeferredRollback();
  // Drops a pending edit and takes the current project as the valid base of later edits.
  void discardEdit();
  bool isLocked(std::string_view id) const;
  static bool touchesLockedElement(const Project& before, const Project& after);
  static nlohmann::json elementGeometryMap(const Project& project);

  void undo();
  void redo();
  // One short line, in the interface language, for the change from before to after.
  static std::string describeEdit(const Project& before, const Project& after);

  // Writes the project and the workspace; throws on refusal or failure of the safe save.
  void saveProjectTo(const std::filesystem::path& target);

  // `projectToJson` of the project as of this frame's first call.
  const std::string& frameProjectJson();
  // One receiver of the dashboard per frame, and two explanation items, while the dashboard is
  // open, no video export runs and no exploration job is queued.
  void tickReceiverReception();
  // Two obstacle candidates per frame while the inspection probe holds a valid value.
  void tickProbeObstacles();
  // The dashboard rows and the explanation belong to this frame's project.
  bool receptionCurrent();
  bool explanationCurrent();
  // The "Reception dashboard" window while `receptionOpen` (src/ui/reception_dashboard.cpp), the
  // receiver section of the selection panel (receiver_inspector.cpp), and the outlines of the
  // explained obstructions on the plan and over the 3D image at `min` of `size`
  // (reception_overlays.cpp).
  void receptionDashboard();
  void receiverInspector();
  void planObstructionHighlights(ImDrawList* drawList, const PlanTransform& transform);
  // The radio map's focus rectangle and probe marker on the plan, and the drag of "Draw area in
  // 2D" (plan_radio_map_area.cpp); true when it took the mouse in this frame.
  bool planRadioMapArea(ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                        bool interactive);
  void receptionObstructionOverlay(glm::vec2 min, glm::vec2 size);
  // Picks one obstruction: only it is outlined, and it is selected and framed; false when the
  // framing could not be done.
  bool highlightElement(const ReceiverObstacle& obstruction);

  // Recomputes the receiver paths, the coverage values and the preview (app_coverage.cpp);
  // a failure becomes the status text and leaves no coverage.
  bool updateField();
  bool uploadCoveragePreview();
  // Takes the full-resolution slice once the renderer's workers have it (the CPU engine shows a
  // coarser one first); true when the coverage values changed. For the per-frame step.
  bool collectCoverage();

  // Gives the active emitter the pattern of an antenna file as one undoable edit; throws what
  // reading and attaching throw, before anything in the App has changed.
  void importPatternFile(const std::filesystem::path& path);
  // The open dialog for antenna files; failures become the status line.
  void importPatternDialog();

  // Floor-plan import: at most one decode runs; tickTracing collects it once per frame.
  void importTracing(const std::filesystem::path& path, int page);
  void restoreTracing();
  void tickTracing();
  void floorPlanDialog();

  // Selection. The single selection is one index (wall, opening, furniture object, note) or, for
  // emitters, receivers and dimensions, `selectedId` alone; the multi-selection is what group
  // edits act on. Membership is by identifier whatever the kind.
  void clearSelection();
  void select(ElementKind kind, int32_t index, const std::string& id);
  void toggleSelection(const ElementRef& ref);
  void resolveSelection();
  bool isSelected(std::string_view id) const;
  bool selectionHasWall() const;
  std::string selectedElementId() const;
  // The name of a furniture object, emitter or receiver; null for other kinds or none found.
  std::string* findElementName(ElementKind kind, std::string_view id);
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
  // Points (plan x, height, plan y) enclosing the selection.
  std::vector<glm::vec3> selectionShapes() const;

  // Picking and snapping at the current plan zoom.
  int32_t nearestWall(PlanPoint p) const;
  PlanPoint snapPoint(PlanPoint p, bool wallMode) const;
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
  WorkspaceView currentView() const;
  Viewpoint currentViewpoint() const;
  // Consumes the state; throws, changing nothing, when its view breaks the tour or cutaway rules.
  void applyWorkspace(WorkspaceState& state);
  // Throws when a saved coupled region no longer describes the same plan, or, with the flag,
  // when the coupled study's transmitter is gone or its radio settings changed.
  void validateExchangeRegions(bool requireTransmitter) const;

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
  // `later`. The browser is drawn by fileBrowserWindow among the floating windows.
  FileBrowser fileBrowser;
  std::optional<std::filesystem::path> chooseFile(
      FileDialogRequest request, std::function<void(const std::filesystem::path&)> later);
  void fileBrowserWindow();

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
  bool paletteFocusRequested = false;  // the command search takes the keyboard when it opens
  std::array<char, 256> commandFilter{};  // the command search text
  std::array<char, 96> layoutName{};
  glm::vec2 zoomSensitivityPoint{0.0f, 0.0f};  // the zoom slider's left edge + 20, centre
  ControlsBarAnchors barAnchors;
  SelectionDrag selectionDrag;
  // The field's diagnostics history, oldest first, and its average per tile.
  std::vector<EnergyHistoryEntry> energyHistory;
  std::vector<DiagnosticTile> energyTiles;
  bool combinedFieldView = false;  // the combined field of coupled regions replaces the RF view

  // The main 2D wave field around its solver, `renderer.field` (src/app/app_wave_field.cpp): the
  // frame's field step, the wave probes' trace, the diagnostics history that the energy window
  // and the plan's arrows average, and the commands that switch the field and refine its grid.
  // The "Wave probes" panel is src/ui/wave_probes_panel.cpp.
  std::vector<ProbeSample> probeTrace;          // oldest first
  std::array<glm::vec2, 2> probeTracePoints{};  // the probes when the trace was last extended
  bool probeTraceSecond = false;                // probe B was compared then
  float activityThreshold = 0.001f;
  void recordProbeTrace(bool reset);
  void recordEnergyHistory(bool reset);
  void setContinuousField(bool enabled);
  void refine2DFieldStructures();
  // The solver's callback: one probe sample and, with the energy window open on an
  // electromagnetic field, one diagnostics sample.
  FieldStepCallback fieldStepCallback();
  // Draws the main field as the 3D scene's surface with the view's display settings.
  SceneFieldSurface mainFieldSurface();

  // The 2D field's measurements on the renderer's comparison field (src/app/app_convergence.cpp,
  // app_scattering.cpp), with their windows (src/ui/convergence_ui.cpp, scattering_ui.cpp): the
  // grid comparison at 256 and 768 cells and the wall scattering measurement with its outgoing
  // pattern. Each runs a frozen copy of the project over many frames.
  ConvergenceState convergence;
  FieldScatteringState fieldScattering;
  int32_t settlingPeriods = kMinSettlingPeriods;
  // Cells per side of the comparison's coarse and fine runs.
  std::array<int32_t, 2> comparisonCells = {kCoarseComparisonCells, kFineComparisonCells};
  // A 2D measurement or another long activity runs: no 2D measurement may start.
  bool fieldMeasurementBlocked() const;
  void beginConvergence();
  // One frame of a running comparison: advances the comparison field, then the fine run, then
  // the fits.
  void tickConvergence();
  FieldStepCallback convergenceProbeSampler();
  void beginScattering(bool allEmitters, bool wholeScene);
  void tickScattering();
  FieldStepCallback scatteringMonitorSampler();
  void projectScatteringPattern();
  // Throws std::runtime_error; a failed write keeps the previous file.
  void saveScatteredFieldCsv(const std::filesystem::path& path);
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
  // 256, 512 or 1024 texels per side; without a GL context only recorded for later.
  void setCoverageResolution(int n);

  // Panels, windows and ticks of later topics. Until they arrive each is a placeholder
  // (src/ui/panel_stand_ins.cpp) that draws a plain area or window with its title, or does nothing.
  void inspectorPanel();
  void displaySettings();
  void experimentsPanel();
  void localVolumePlayback(bool inWindow);
  void exchangeSliceStatus();
  void exchangeSliceWindow();
  void receiverPathsWindow();
  void sceneSelector();
  void waveProbesPanel();
  void localVolumeWindow();
  void volumeWindow();
  void guidedFieldWindow();
  void convergenceWindow();
  void scatteringWindow();
  void exportDialog();
  void sampleWindow();
  void commandPalette();
  void furnitureLibrary();
  void activityChooser();
  void helpWindow();
  void showSamples();
  void tickExchangeSlice();
  // The tabs of the "Explore and improve" window other than Compare (src/ui/walkthrough_panel.cpp,
  // placement_panel.cpp, uncertainty_panel.cpp, room_report_panel.cpp).
  void walkthroughPanel();
  void drawWalkGraph();
  void lessonsPanel();
  void uncertaintyPanel();
  void placementPanel();
  void roomReportPanel();
  // "Export PDF": asks for the file and writes the coverage report of the rooms study; the
  // outcome is the exploration window's status line.
  void exportCoverageReport();
  void saveCoverageReport(const std::filesystem::path& target);
  // Selects ranking row `index` and shows its map, computed when none is kept and the plan still
  // matches the search (src/app/app_placement.cpp).
  void previewPlacementCandidate(int32_t index);
  // Moves the router to the selected ranked position as one edit; throws the refusal.
  void applyPlacementResult();
  // The walking receiver's plan point while the sampled route matches the plan and the window
  // shows the walkthrough.
  std::optional<PlanPoint> walkthroughPosition();
  // The route, targets, locations and search rectangle on the plan, and their clicks while a
  // marking mode is on (src/ui/plan_exploration_marks.cpp).
  void planExplorationMarks(ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                            bool clickable);
  bool explorationMarking() const;

  // The "Explore and improve" studies: the engine (src/app/app_exploration.cpp), the window and
  // the Compare tab with its study maps (src/ui/exploration_window.cpp, comparison_panel.cpp,
  // study_map.cpp).
  ExplorationState exploration;
  // The images of study maps, slots 0..2, held here so that copies of the state share no GPU
  // object; emptied whenever what a slot shows changes.
  std::array<GlTexture, 3> studyMapTextures;
  // The renderer computes the current job's map, and then a worker its snapshot.
  bool studyMapDispatched = false;
  std::shared_ptr<PendingCoverageSnapshot> studySnapshot;
  bool explorationWindowMoved = false;  // the next draw places the window for the walkthrough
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
  void showExploration(int32_t tab);
  void clearComparisonCaptures();
  void explorationWindow();
  void comparisonPanel();
  void receiverChangesTable();
  // The grid of values and flags over the snapshot's rectangle as the image in `slot`, with the
  // snapshot's plan over it, fitted into `size` px; `mode` is a StudyMapMode.
  void drawStudyMap(const CoverageSnapshot& snapshot, const std::vector<float>& values,
                    const std::vector<std::uint8_t>& flags, int32_t slot, int32_t mode,
                    glm::vec2 size, bool caption);

  // Lessons and wave experiments (src/app/app_lessons.cpp, src/ui/lessons_panel.cpp). A lesson
  // runs in `lessonSandbox` while `activeLesson` is set, on step `lessonStep` (0..2).
  int32_t lessonStep = 0;
  // Throws "Finish the active study first." while a study runs.
  void startLesson(int32_t lesson);
  // Replaces the project by wave scene `scene` (0..6) and sets the views up for it.
  void loadExperiment(int32_t scene);
  // Applies a lesson control's change to a copy of the project and keeps it only when the copy
  // is valid; otherwise the Explore window's status says why and nothing changes.
  bool applyLessonChange(const std::function<void(Project&)>& change);

  // The local-volume results as CSV tables (src/app/app_study_csv.cpp); throw the refusal or the
  // write failure.
  void saveGridComparisonCsv(const std::filesystem::path& path);
  void saveFarFieldCsv(const std::filesystem::path& path);

  // The sample library (src/app/app_samples.cpp, src/ui/sample_library.cpp): the catalogue read
  // once, the selected entry, its project as read for the preview, the last failure's text and
  // the search text. Its window is `samplesOpen`, the activity chooser `activityChooserOpen`.
  std::vector<SampleInfo> samples;
  int32_t selectedSample = 0;
  std::optional<Project> samplePreviewProject;
  std::string sampleError;
  std::array<char, 128> sampleSearch{};
  glm::vec2 openSampleAnchor{0.0f, 0.0f};  // "Open sample", for the validation scripts
  // Opens sample `index` as an untitled working copy with its recipe; false when refused,
  // cancelled, waiting for the save question or failed (the failure is `sampleError`).
  bool openSample(int32_t index);
  // The second half of openSample, once the current project may go; false when it failed.
  bool installSample(const SampleInfo& sample, Project loaded, SampleRecipe recipe);
  // Reads the selected sample's project into the preview; a failure drops the preview.
  void loadSamplePreview();
  // The "Explore and improve" window's size and position for its next draw (width, height, x, y).
  std::optional<std::array<float, 4>> explorationPlacement;

  // Plan editing: the tools and their drags (src/ui/plan_tools.cpp), the multi-selection
  // gestures and the tracing image's mouse (plan_selection.cpp, plan_tracing.cpp), the
  // annotations and their panel (plan_annotations.cpp, notes_panel.cpp), and the commands they
  // share (src/app/app_plan_edit.cpp). The drag in progress is `canvasDrag`, the dimension tool's
  // first point `measureStarted`, the catalogue kind waiting to be placed `armedObjectKind`, the
  // group drag and the rectangle `selectionDrag`.
  PlanPoint wallChainPoint{0.0f, 0.0f};        // start of the next wall while the chain is active
  glm::vec2 openingGrabOffset{0.0f, 0.0f};     // cursor - opening centre on its wall, at the grab
  glm::vec2 furnitureGrabOffset{0.0f, 0.0f};   // cursor - footprint corner, at the grab
  FurnitureResize resizeStart;
  PlanPoint dimensionStart{0.0f, 0.0f};
  bool revealSelectedNote = false;  // the notes panel opens on the selected note
  // The tracing image's two-point scale: 0 off, 1 and 2 waiting for the first and the second
  // point, 3 both taken.
  int32_t tracingCalibration = 0;
  std::array<PlanPoint, 2> calibrationPoints{};
  bool tracingDragging = false;
  glm::vec2 tracingGrabOffset{0.0f, 0.0f};  // cursor - image origin, at the grab

  // The element under a plan point at the current zoom, or none (dimensions are never hit).
  std::optional<ElementRef> planHitTest(PlanPoint p) const;
  // A catalogue kind (1..42) waits to be placed; every other value of `armedObjectKind` is none.
  bool catalogObjectPending() const;
  // Places the pending catalogue object centred at q as one undoable edit and selects it.
  void placeObject(PlanPoint q);
  // Rescales the tracing image about the first calibration point so that the two points lie
  // `knownDistanceM` apart; refuses with a status line and changes nothing when it cannot.
  bool applyTracingScale(float knownDistanceM);
  // Draws the notes and dimensions and runs their three tools; clears `interactive` when it
  // takes the click.
  void planAnnotations(ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                       PlanPoint snapped, bool& interactive);
  // The inspector sidebar's parts (src/ui/inspector_sidebar.cpp) and the selection panel at the
  // top of its activity content (src/ui/selection_panel.cpp).
  // The selected identifier that the drawing-tools card, the selection panel and its advanced
  // settings saw on the previous frame: each notices a new selection.
  std::string lastSidebarSelection;
  std::string lastPanelSelection;
  std::string lastAdvancedSelection;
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
  // under `brochureFolder` (a file that cannot be written throws).
  void driveBrochureCapture(int32_t& frame);
  void captureBrochureFrame(int32_t frame);
  // The current project as a French showcase scene under that title.
  void brochureShowcase(const std::string& title);

  // The material and furniture editors of the selection panel and the furniture library
  // (src/ui/layer_ui.cpp, obstacle_ui.cpp, furniture_library.cpp, furniture_pictograms.cpp). The
  // library is `furnitureLibrary` above, open while `furnitureLibraryOpen` is set; a tile arms
  // `armedObjectKind`. The screen points are kept for the validation runs.
  std::array<char, 128> furnitureSearch{};
  std::array<glm::vec2, kFurnitureKindCount> libraryTileCenters{};  // (0, 0): not drawn
  glm::vec2 advancedSettingsHeaderPos{0.0f, 0.0f};
  glm::vec2 furnitureNameFieldPos{0.0f, 0.0f};
  glm::vec2 tensorAngleFieldPos{0.0f, 0.0f};
  std::string obstacleMaterialError;  // the last refused tensor, until an edit is accepted
  bool revealTensorEditor = false;    // opens the tensor fields once and scrolls to them
  // Every kind's tile picture, drawn on the CPU and uploaded once, and where each kind's picture
  // lies in it (x, y, width, height in texels).
  GlTexture furnitureTileTexture;
  std::array<std::array<int32_t, 4>, kFurnitureKindCount> furnitureTileCells{};
  // What the selected wall is made of; `wall` is one of the project's walls.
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

// Process-wide shell state used on the interface thread only.
extern bool helpWindowOpen;
// Where the brochure capture writes: the source tree's "docs/brochure-1.1-fr" of this build.
extern std::filesystem::path brochureFolder;

}  // namespace pelk
