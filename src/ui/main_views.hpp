#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/elements.hpp"
#include "model/selection_edit.hpp"
#include "ui/view_panels.hpp"

struct ImDrawList;
struct ImVec2;

namespace pelk {

struct App;
struct CoverageState;
struct DocumentState;
struct ExplorationState;
struct ExplorationViewState;
struct GuidedFieldState;
struct HelpWindowState;
struct InputFrame;
struct InspectorState;
struct LessonsState;
struct LocalVolumeState;
struct MainWindowState;
struct PlanTransform;
struct PlanViewState;
struct PreferencesState;
struct Project;
struct RadioMapViewState;
struct ReceptionState;
struct Renderer;
struct SampleLibraryState;
struct SceneHit;
struct SceneSelectorState;
struct SceneViewState;
struct SelectionState;
struct ShellState;
struct TracingState;
struct VideoExportWindowState;
struct ViewSettings;
struct ViewToolsState;
struct VolumeFieldDisplay;
struct VolumeStudySettings;
struct WaveFieldState;

// The main window's parts (src/ui): the top bar, the sidebar, the two views and the simulation
// controls, drawn by `App::frame` in this order.
// The plan (src/ui/plan_canvas.cpp, its records bound by plan_view_wiring.cpp).
// What the plan's editing tools ask of the program beyond the records they hold.
struct PlanEditCommands {
  std::function<void()> updateField;  // the paths and field at the moved receiver
  std::function<void(PlanPoint)> placeReceiver;  // inside the caller's edit
  std::function<void(PlanPoint)> placeObject;    // the catalogue object waiting to be placed
  // The multi-selection moved, copied or deleted from `source` into `result`; false when refused.
  std::function<bool(const Project& source, Project& result, PlanPoint offset,
                     SelectionEditMode mode, std::vector<ElementRef>& created)>
      applySelectionEdit;
  std::function<void(SelectionEditMode)> editSelection;  // one undo step
};
// What the local volume's region on the plan asks of the program.
struct LocalRegionCommands {
  std::function<void()> tickLocalVolume;
  std::function<void()> regionChanged;  // the region's centre or span was dragged
};
struct PlanViewCommands {
  PlanEditCommands edit;
  LocalRegionCommands localRegion;
  std::function<void()> tickExchangeSlice;
  // The guide's object regions before a run; throws with the sentence of a refusal.
  std::function<std::vector<HybridRegion>()> studyAreaPreflight;
};
struct PlanViewRecords {
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  ViewSettings& viewSettings;
  VideoExportWindowState& video;
  Renderer& renderer;
  const InputFrame& input;
  CoverageState& coverage;
  WaveFieldState& waveField;
  InspectorState& inspector;
  TracingState& tracing;
  SceneSelectorState& selector;
  const SceneViewState& sceneView;
  RadioMapViewState& radioMap;
  ReceptionState& reception;
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  LessonsState& lessons;
  GuidedFieldState& guidedField;
  LocalVolumeState& localVolume;
  const VolumeFieldDisplay& liveFieldDisplay;
  VolumeStudySettings& volumeSettings;
  const PreferencesState& preferences;
  PlanViewCommands commands;
};
PlanViewRecords planViewRecords(App& app);
// The "Plan" child window of the main window, of the given size.
void planView(const PlanViewRecords& r, glm::vec2 size);
// The local volume in the views (src/ui/local_volume_view.cpp, plan_local_region.cpp): its live
// field in the scene image, the region's outline over it, the playback row, and the region on
// the plan with its drags, which clear `input` when they take the mouse.
struct LocalVolumeViewCommands {
  std::function<void()> tick;   // the live field's steps and construction, once a frame
  std::function<void()> build;  // "Build field" and "Rebuild field"
  std::function<void(const std::string& message)> invalidate;  // the field failed with message
};
struct LocalVolumeViewRecords {
  LocalVolumeState& localVolume;
  VolumeFieldDisplay& liveFieldDisplay;
  Renderer& renderer;
  const DocumentState& document;
  const VolumeStudySettings& volumeSettings;
  bool& volumetricOpen;
  LocalVolumeViewCommands commands;
};
LocalVolumeViewRecords localVolumeViewRecords(App& app);
void renderLocalVolume(const LocalVolumeViewRecords& r);
void localVolumeOverlay(const LocalVolumeViewRecords& r, ImDrawList* drawList, ImVec2 origin,
                        ImVec2 size);
void localVolumePlayback(const LocalVolumeViewRecords& r, bool inWindow);
struct PlanLocalRegionRecords {
  const VolumeFieldDisplay& liveFieldDisplay;
  LocalVolumeState& localVolume;
  DocumentState& document;
  VolumeStudySettings& volumeSettings;
  const VideoExportWindowState& video;
  const LocalRegionCommands& commands;
};
void planLocalVolumeRegion(const PlanLocalRegionRecords& r, ImDrawList* drawList,
                           const PlanTransform& transform, PlanPoint cursor, bool& input);
// The main 3D viewport (src/ui/main_viewport.cpp, scene_picking.cpp) and what it calls beyond
// its records, bound to the App by `sceneViewRecords` (src/ui/scene_view_wiring.cpp).
struct SceneViewCommands {
  std::function<void()> tickExchangeSlice;  // the combined field's slice job, once a frame
  std::function<bool()> savePreferences;    // false when they could not be saved
  std::function<void(ElementKind kind, int32_t index, const std::string& id)> select;
  std::function<void(PlanPoint q)> placeObject;  // the pending catalogue object, centred at q
  // The multi-selection of `source` moved by `offset` into `result`; false when refused.
  std::function<bool(const Project& source, Project& result, PlanPoint offset)> moveSelection;
  std::function<void(SelectionEditMode mode)> editSelection;  // the multi-selection, one undo step
};
struct SceneViewRecords {
  DocumentState& document;
  SelectionState& selection;
  SceneSelectorState& selector;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  SceneViewState& sceneView;
  ViewToolsState& viewTools;
  ViewSettings& viewSettings;
  Renderer& renderer;
  CoverageState& coverage;
  WaveFieldState& waveField;
  LocalVolumeState& localVolume;
  VolumeFieldDisplay& liveFieldDisplay;
  const VolumeStudySettings& volumeSettings;
  const ExplorationState& exploration;
  const ReceptionState& reception;
  const InputFrame& input;
  const PreferencesState& preferences;
  const VideoExportWindowState& video;
  bool& volumetricOpen;
  FieldViewSwitchRecords fieldViewSwitch;
  ViewToolsPanelRecords viewToolsPanel;
  RadioMapPanelRecords radioMapPanel;
  LocalVolumeViewRecords localVolumeView;
  SceneViewCommands commands;
};
SceneViewRecords sceneViewRecords(App& app);
// Picks, selects and drags in the scene image; true when it used the left button.
bool sceneInteraction(const SceneViewRecords& r, glm::vec2 imageMin, glm::vec2 imageSize,
                      bool interactive);
bool sceneDragStep(const SceneViewRecords& r, glm::vec3 near, glm::vec3 dir);
// The selection rectangle's start, drawing and release; true while it holds the mouse.
bool sceneRectangleStep(const SceneViewRecords& r, ImVec2 imageMin, ImVec2 imageSize,
                        bool interactive);
// The catalogue object's preview on the floor under the cursor and its placement.
bool scenePlacement(const SceneViewRecords& r, glm::vec3 near, glm::vec3 dir, ImVec2 imageMin,
                    ImVec2 imageSize, bool interactive);
// The selection's label and outlines, the note and dimension labels (which offer themselves to
// `hit`) and the pivot rings over the scene image.
void sceneSelectionOverlay(const SceneViewRecords& r, ImVec2 imageMin, ImVec2 imageSize,
                           SceneHit& hit);
// The "3D" child window of the main window, of the given size.
void scene(const SceneViewRecords& r, glm::vec2 size);
// What a reset or restored layout changes beyond the preferences and the main window, bound to
// the App by `layoutCommands`: every window closed, a saved layout's window flags read (names it
// lacks keep their flags), the preferences saved.
struct LayoutCommands {
  std::function<void()> closeWindows;
  std::function<void(const nlohmann::json& windows)> readWindows;
  std::function<void()> savePreferences;
};
LayoutCommands layoutCommands(App& app);
// Text scale, layout reset and a restored layout; between frames, before the next one begins.
void applyPendingLayout(PreferencesState& preferences, MainWindowState& mainWindow,
                        const LayoutCommands& commands);
// What the top bar's actions ask of the program, bound to the App by `topBarRecords`.
struct TopBarCommands {
  std::function<bool()> actionsDisabled;  // a running activity holds the global actions
  std::function<void()> languageSwitched;  // after the flag changed the interface language
  std::function<void(int32_t skin)> chooseSkin;
};
struct TopBarRecords {
  MainWindowState& mainWindow;
  ShellState& shell;
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  SampleLibraryState& sampleLibrary;
  HelpWindowState& help;
  TopBarCommands commands;
};
TopBarRecords topBarRecords(App& app);
void topBarActions(const TopBarRecords& r);  // brand, global actions, About, language and skin
// Close button, view mode, undo and redo.
void topBarViews(MainWindowState& mainWindow, DocumentState& document, SelectionState& selection,
                 CoverageState& coverage, LocalVolumeState& localVolume, Renderer& renderer);
// What the simulation controls ask of the program, bound to the App by
// `simulationControlsRecords`.
struct SimulationControlsCommands {
  std::function<bool()> actionsDisabled;  // a running activity holds the control rows
  std::function<void()> importPattern;    // the file dialog of "Import antenna pattern..."
  std::function<void()> openExchangeControls;
  std::function<void()> openGuide;        // the running guided field's window
};
struct SimulationControlsRecords {
  DocumentState& document;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  ViewSettings& viewSettings;
  PlanViewState& plan;
  Renderer& renderer;
  WaveFieldState& waveField;
  LocalVolumeState& localVolume;
  RadioMapViewState& radioMap;
  SceneViewState& sceneView;
  const VideoExportWindowState& video;
  const VolumeFieldDisplay& liveFieldDisplay;
  const GuidedFieldState& guidedField;
  LocalVolumeViewRecords localVolumeView;  // the live local field's playback row
  SimulationControlsCommands commands;
};
SimulationControlsRecords simulationControlsRecords(App& app);
void simulationControls(const SimulationControlsRecords& r);
// Plan editing: the tools and their drags (src/ui/plan_tools.cpp), the multi-selection
// gestures and the tracing image's mouse (plan_selection.cpp, plan_tracing.cpp), the
// annotations and their panel (plan_annotations.cpp, notes_panel.cpp), and the commands they
// share (src/app/app_plan_edit.cpp).
// The element under a plan point at the current zoom, or none (dimensions are never hit).
std::optional<ElementRef> planHitTest(const PlanViewState& plan, const Project& project,
                                      PlanPoint p);
// Draws the notes and dimensions and runs their three tools; clears `interactive` when it
// takes the click.
struct PlanAnnotationRecords {
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  const ViewSettings& viewSettings;
};
void planAnnotations(const PlanAnnotationRecords& r, ImDrawList* drawList,
                     const PlanTransform& transform, PlanPoint cursor, PlanPoint snapped,
                     bool& interactive);

}  // namespace pelk
