#pragma once
#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/csv_save_button.hpp"
#include "ui/main_views.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;
struct CoverageSnapshot;
struct CoverageState;
struct DocumentState;
enum class ElementKind : int32_t;
struct ElementRef;
struct ExplorationState;
enum class ExplorationStudy : int32_t;
struct ExplorationViewState;
struct FurnitureEditingState;
struct GuidedFieldState;
struct HelpWindowState;
struct HybridRegion;
struct InspectorState;
struct LessonsState;
struct LocalVolumeState;
struct MainWindowState;
struct PlanViewState;
struct PreferencesState;
struct Project;
struct ReceiverObstacle;
struct ReceptionState;
struct RecoveryState;
struct Renderer;
struct SampleLibraryState;
struct SceneSelectorState;
struct SelectionState;
struct TracingState;
struct VideoExportWindowState;
struct ViewSettings;
struct ViewToolsState;
struct VolumeFieldDisplay;
struct VolumeStudySettings;
struct WaveFieldState;

// The floating windows of the main window (src/ui): each draws while its open flag is set. Each
// takes the records it reads and the commands it calls; the builders beside the wiring bind them
// to the App's (src/ui/floating_window_wiring.cpp).

// Selects an element and frames the selection in the views; false when it could not be framed.
struct ElementFocusCommands {
  std::function<void(ElementKind kind, int32_t index, const std::string& id)> select;
  std::function<bool()> focusSelection;
};
struct ReceptionDashboardRecords {
  DocumentState& document;
  const SelectionState& selection;
  ReceptionState& reception;
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  HelpWindowState& help;
  ElementFocusCommands commands;
};
// The "Reception dashboard" window while `reception.receptionOpen`
// (src/ui/reception_dashboard.cpp).
void receptionDashboard(const ReceptionDashboardRecords& r);
// Picks one obstruction: only it is outlined, and it is selected and framed; false when the
// framing could not be done.
bool highlightElement(ReceptionState& reception, const ElementFocusCommands& commands,
                      const ReceiverObstacle& obstruction);
struct ReceiverPathsRecords {
  DocumentState& document;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  ViewSettings& viewSettings;
  WaveFieldState& waveField;
  const Renderer& renderer;
  std::function<void()> updateField;  // the paths and coverage of another active emitter
};
void receiverPathsWindow(const ReceiverPathsRecords& r);
// The scene selector's edits; a refusal sets the status line and changes nothing.
struct SceneSelectorCommands {
  std::function<void(const ElementRef& ref, int32_t index)> click;  // Shift and Ctrl extend
  std::function<void(const std::vector<ElementRef>& elements, bool lock)> setLocked;
  std::function<bool(int32_t room, std::string_view text)> renameRoom;
  std::function<bool(ElementKind kind, const std::string& id, std::string_view text)>
      renameElement;
  std::function<bool(int32_t room)> duplicateRoom;
  std::function<bool()> deleteSelectedRoom;
  std::function<bool()> duplicateSelection;
  std::function<bool()> removeSelection;
  std::function<bool(ElementKind kind, const std::string& id)> duplicateElement;
  std::function<bool(ElementKind kind, const std::string& id)> deleteElement;
  std::function<bool()> focusSelection;
};
struct SceneSelectorRecords {
  DocumentState& document;
  SelectionState& selection;
  SceneSelectorState& selector;
  const VolumeFieldDisplay& liveFieldDisplay;
  const LocalVolumeState& localVolume;
  SceneSelectorCommands commands;
};
void sceneSelector(const SceneSelectorRecords& r);
// What the "Samples" window asks of the program.
struct SampleWindowCommands {
  std::function<bool()> explorationBusy;          // an exploration, a study or a lesson runs
  std::function<void(int32_t index)> openSample;  // may ask first whether the project may go
};
void sampleWindow(SampleLibraryState& sampleLibrary, const SampleWindowCommands& commands);
// The command search, the undo history and the workspace window, each while its flag is set.
struct CommandPaletteCommands {
  std::function<bool()> focusSelection;
  std::function<void()> save;             // "Save" as the toolbar's
  std::function<void()> savePreferences;  // after a change of a workspace setting
  std::function<nlohmann::json()> captureLayout;
};
struct CommandPaletteRecords {
  DocumentState& document;
  SelectionState& selection;
  MainWindowState& mainWindow;
  InspectorState& inspector;
  TracingState& tracing;
  SceneSelectorState& selector;
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  CoverageState& coverage;
  ReceptionState& reception;
  PlanViewState& plan;
  ViewToolsState& viewTools;
  RecoveryState& recovery;
  HelpWindowState& help;
  ViewSettings& viewSettings;
  PreferencesState& preferences;
  Renderer& renderer;
  CommandPaletteCommands commands;
};
void commandPalette(const CommandPaletteRecords& r);
void furnitureLibrary(FurnitureEditingState& furnitureEditing, PlanViewState& plan,
                      const DocumentState& document, const VideoExportWindowState& video,
                      Renderer& renderer);
struct ActivityChooserCommands {
  std::function<void(int32_t activity)> chooseActivity;
  std::function<void()> openProject;  // the file dialog of "Open my project"
};
void activityChooser(MainWindowState& mainWindow, DocumentState& document,
                     SampleLibraryState& sampleLibrary, const ActivityChooserCommands& commands);
// What the lessons and the wave experiments ask of the program; a refusal is the exception.
struct LessonsCommands {
  // One change of the sandbox project, applied as an edit; false when it was refused.
  std::function<bool(const std::function<void(Project&)>& change)> applyLessonChange;
  std::function<void(int32_t lesson)> startLesson;
  std::function<void()> endLessonSandbox;
  std::function<void(int32_t scene)> chooseExperiment;  // once the current project may go
  std::function<void()> beginVolumeStudy;
};
struct LessonsPanelRecords {
  DocumentState& document;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  ViewSettings& viewSettings;
  WaveFieldState& waveField;
  LessonsState& lessons;
  ExplorationState& exploration;
  VideoExportWindowState& video;
  Renderer& renderer;
  LessonsCommands commands;
};
// The Lessons tab of the "Explore and improve" window, and the wave experiments of the sidebar
// (src/ui/lessons_panel.cpp).
void lessonsPanel(const LessonsPanelRecords& r);
void experimentsPanel(const LessonsPanelRecords& r);
// What the "Explore and improve" window and its tabs ask of the program.
struct ExplorationWindowCommands {
  std::function<void(ExplorationStudy kind)> runStudy;  // queued, or its refusal is the status
  std::function<void(int32_t index)> previewCandidate;
  std::function<void()> applyPlacement;  // throws the refusal
  std::function<void()> exportReport;
  std::function<void()> cancelExploration;
  std::function<bool()> toolsRefused;  // while jobs, an export or the guided field run
};
struct ExplorationWindowRecords {
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  DocumentState& document;
  MainWindowState& mainWindow;
  PlanViewState& plan;
  ViewSettings& viewSettings;
  WaveFieldState& waveField;
  CoverageState& coverage;
  LocalVolumeState& localVolume;
  LessonsState& lessons;
  VideoExportWindowState& video;
  Renderer& renderer;
  ExplorationWindowCommands commands;
  LessonsCommands lessonCommands;
};
void explorationWindow(const ExplorationWindowRecords& r);
// The local volume's windows (src/ui/local_volume_view.cpp, local_volume_window.cpp), the coupled
// regions' slice (exchange_slice_panel.cpp), the guided field (guided_field_window.cpp) and the
// animation export (export_ui.cpp).
// What the "Volumetric field" window asks of the program.
struct LocalVolumeWindowCommands {
  std::function<void()> regionChanged;  // after an edit of the region: the field is rebuilt
};
struct LocalVolumeWindowRecords {
  bool& volumetricOpen;
  bool& local3DOpen;
  VolumeFieldDisplay& liveFieldDisplay;
  VolumeStudySettings& volumeSettings;
  DocumentState& document;
  LocalVolumeState& localVolume;
  MainWindowState& mainWindow;
  PlanViewState& plan;
  Renderer& renderer;
  LocalVolumeViewRecords localVolumeView;  // the live field's playback row, in the window
  LocalVolumeWindowCommands commands;
};
void localVolumeWindow(const LocalVolumeWindowRecords& r);
// What the "Local 3D electric field" window asks of the program beyond its study sections, which
// it passes `sections`.
struct VolumeWindowCommands {
  std::function<bool()> studyRunning;    // a running study or export refuses a rebuild
  std::function<bool()> fieldOutOfDate;  // the shown field predates the plan as it stands
  std::function<void()> rebuild;         // "Rebuild from current plan"
  std::function<void()> refineStructures;
  std::function<void()> enlargeBoundary;
  std::function<void()> thickenAbsorber;
  std::function<void()> advanceField;  // the shown field's steps, at most once per frame
  std::function<void()> launchLiveFieldAfterImage;
  std::function<void()> pollConstruction;
  std::function<void()> tickStudies;
  // The running studies end once the window is closed; `justClosed` in the frame it closed.
  std::function<void(bool justClosed)> endStudiesOfClosedWindow;
  std::function<bool()> guidedFieldActive;
  std::function<void()> clearExchangeSlice;
};
struct VolumeWindowRecords {
  LocalVolumeState& localVolume;
  VolumeStudySettings& volumeSettings;
  DocumentState& document;
  VolumeFieldDisplay& liveFieldDisplay;
  const WaveFieldState& waveField;
  const Renderer& renderer;
  bool& local3DOpen;
  VolumeWindowCommands commands;
  VolumeSectionDraw sections;  // each study's section, its commands bound as it draws
};
void volumeWindow(const VolumeWindowRecords& r);
// What the combined-field controls ask of the program.
struct ExchangeSliceCommands {
  std::function<void()> build;  // "Build combined field"
  std::function<void()> clear;  // the sampling cancelled and the slice dropped
};
struct ExchangeSliceRecords {
  LocalVolumeState& localVolume;
  const DocumentState& document;
  MainWindowState& mainWindow;
  PlanViewState& plan;
  Renderer& renderer;
  WaveFieldState& waveField;
  bool& local3DOpen;
  ExchangeSliceCommands commands;
};
void exchangeSliceWindow(const ExchangeSliceRecords& r);
// What the "Visualize waves here" window asks of the program.
struct GuidedFieldCommands {
  // The region keys of the run (settings filled in); throws the sentence that tells what to change.
  std::function<std::vector<HybridRegion>(std::vector<VolumeStudySettings>& settings)> preflight;
  std::function<bool()> anyStudyRunning;
  std::function<void()> start;
  std::function<void()> cancel;
  std::function<void()> openExchangeControls;
  std::function<void()> closed;  // the close box
  std::function<bool()> controlsRefused;  // while the guided field or an export runs
};
struct GuidedFieldRecords {
  GuidedFieldState& guidedField;
  DocumentState& document;
  MainWindowState& mainWindow;
  PlanViewState& plan;
  const LocalVolumeState& localVolume;
  GuidedFieldCommands commands;
};
void guidedFieldWindow(const GuidedFieldRecords& r);
struct ExportDialogCommands {
  std::function<void(const std::filesystem::path& destination)> beginExport;  // throws the refusal
  FileChooser chooseFile;
};
struct ExportDialogRecords {
  VideoExportWindowState& video;
  const LocalVolumeState& localVolume;
  const ViewSettings& viewSettings;
  const ViewToolsState& viewTools;
  const WaveFieldState& waveField;
  const Renderer& renderer;
  ExportDialogCommands commands;
};
void exportDialog(const ExportDialogRecords& r);
// Once per main-loop iteration, also while the window is minimised: renders and submits the
// next frame when the exporter has room, and reports the end. Never throws.
void tickExport(VideoExportWindowState& video, WaveFieldState& waveField,
                MainWindowState& mainWindow, Renderer& renderer);
// The records and commands above, bound to the App's (src/ui/floating_window_wiring.cpp).
ElementFocusCommands elementFocusCommands(App& app);
ReceptionDashboardRecords receptionDashboardRecords(App& app);
ReceiverPathsRecords receiverPathsRecords(App& app);
LessonsPanelRecords lessonsPanelRecords(App& app);
GuidedFieldRecords guidedFieldRecords(App& app);
SceneSelectorRecords sceneSelectorRecords(App& app);
ExplorationWindowRecords explorationWindowRecords(App& app);
CommandPaletteRecords commandPaletteRecords(App& app);
SampleWindowCommands sampleWindowCommands(App& app);
ExportDialogRecords exportDialogRecords(App& app);
ActivityChooserCommands activityChooserCommands(App& app);
LocalVolumeWindowRecords localVolumeWindowRecords(App& app);
VolumeWindowRecords volumeWindowRecords(App& app);
ExchangeSliceRecords exchangeSliceRecords(App& app);

// The grid of values and flags over the snapshot's rectangle as the image in `slot`, with the
// snapshot's plan over it, fitted into `size` px; `mode` is a StudyMapMode.
void drawStudyMap(ExplorationState& exploration, ExplorationViewState& view, Renderer& renderer,
                  const CoverageSnapshot& snapshot, const std::vector<float>& values,
                  const std::vector<std::uint8_t>& flags, int32_t slot, int32_t mode,
                  glm::vec2 size, bool caption);

}  // namespace pelk
