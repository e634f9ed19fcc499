#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "model/elements.hpp"
#include "model/selection_edit.hpp"
#include "ui/view_panels.hpp"

namespace pelk {

struct App;
struct CoverageState;
struct DocumentState;
struct ExplorationState;
struct ExplorationViewState;
struct FurnitureEditingState;
struct InspectorState;
struct LocalVolumeState;
struct MainWindowState;
struct PlanViewState;
struct ReceptionState;
struct RecoveryState;
struct Renderer;
struct SceneSelectorState;
struct SelectionState;
struct TracingState;
struct VideoExportWindowState;
struct ViewSettings;
struct WaveFieldState;

// The sidebar: the inspector with its project row, activity tabs and drawing tools
// (src/ui/inspector_sidebar.cpp), the selection panel with its wall, opening, emitter and
// receiver sections (selection_panel.cpp, receiver_inspector.cpp), the dimensions and notes
// (notes_panel.cpp), and the material and furniture editors (layer_ui.cpp, furniture_library.cpp,
// obstacle_ui.cpp).

// The selection panel's commands that reach beyond its records.
struct SelectionCommands {
  std::function<void()> addEmitter;
  std::function<void()> removeEmitter;
  std::function<void()> removeReceiver;
  std::function<void()> deleteSelection;
  std::function<void()> focusSelection;
  std::function<void(SelectionEditMode mode)> editSelection;  // duplicate or delete, in place
  std::function<void(const Wall& wall, float length)> resizeWall;
  std::function<void(ElementKind kind, const std::string& id, std::string_view text)>
      renameElement;
};
// What the selection panel and its sections read and change.
struct SelectionPanelRecords {
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  InspectorState& inspector;
  ViewSettings& viewSettings;
  ReceptionState& reception;
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  FurnitureEditingState& furnitureEditing;
  const Renderer& renderer;
  SelectionCommands commands;
};
SelectionPanelRecords selectionPanelRecords(App& app);
void selectionPanel(const SelectionPanelRecords& r);
void receiverInspector(const SelectionPanelRecords& r);
void advancedSelectionSettings(const SelectionPanelRecords& r);
void advancedWallFields(const SelectionPanelRecords& r);
void emitterPanel(const SelectionPanelRecords& r);
void wallQuickFields(const SelectionPanelRecords& r, const Wall& wall);
void wallMaterialCombo(const SelectionPanelRecords& r, const char* title);
void openingOpenSwitch(const SelectionPanelRecords& r);
// Lengths typed in the unit of the project; Enter resizes the wall as one undo step.
void wallLengthField(const SelectionPanelRecords& r, const Wall& wall);
// Every change of the text is a rename, refused silently when empty or too long.
void elementNameField(const SelectionPanelRecords& r, ElementKind kind, const std::string& id,
                      const std::string& name);

// The inspector's commands that reach beyond its records.
struct InspectorCommands {
  std::function<void()> newProject;  // "New blank", after the question about unsaved changes
  std::function<void()> openProject;
  std::function<void(bool saveAs)> saveProject;
  std::function<void()> savePreferences;
  std::function<void()> experimentsPanel;  // the "Experiments" card of the Analyze activity
};
// What the inspector sidebar reads and changes, and the records of the panels it holds.
struct InspectorPanelRecords {
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  InspectorState& inspector;
  const ViewSettings& viewSettings;
  FurnitureEditingState& furnitureEditing;
  TracingState& tracing;
  ReceptionState& reception;
  ExplorationState& exploration;
  RecoveryState& recovery;
  SceneSelectorState& selector;
  VideoExportWindowState& video;
  const LocalVolumeState& localVolume;
  const WaveFieldState& waveField;
  const bool& volumetricOpen;
  SelectionPanelRecords selectionPanel;
  DisplaySettingsRecords displaySettings;
  InspectorCommands commands;
};
InspectorPanelRecords inspectorPanelRecords(App& app);
void inspectorPanel(const InspectorPanelRecords& r);
void projectRow(const InspectorPanelRecords& r);
void activityTabs(const InspectorPanelRecords& r);
void activityContent(const InspectorPanelRecords& r);
void drawingToolsCard(const InspectorPanelRecords& r);
void visibleLayersPopup(const InspectorPanelRecords& r);
// The "Dimensions & notes" section of the sidebar.
void dimensionsPanel(DocumentState& document, SelectionState& selection, PlanViewState& plan,
                     TracingState& tracing, MainWindowState& mainWindow, CoverageState& coverage);
// The material and furniture editors of the selection panel.
// What the selected wall is made of; `wall` is one of the project's walls.
void layerEditor(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage,
                 const ViewSettings& viewSettings, const Renderer& renderer, Wall& wall);
// The basic fields of the selected furniture object, then its full editor, and the records
// both edit.
struct FurnitureEditorRecords {
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  FurnitureEditingState& furnitureEditing;
  MainWindowState& mainWindow;
  CoverageState& coverage;
};
FurnitureEditorRecords furnitureEditorRecords(App& app);
void furnitureEditor(const FurnitureEditorRecords& r);
void obstacleEditor(const FurnitureEditorRecords& r);

}  // namespace pelk
