#pragma once
#include <string>

#include "model/elements.hpp"
#include "ui/panel_records.hpp"

namespace pelk {

struct App;
struct CoverageState;
struct DocumentState;
struct FurnitureEditingState;
struct MainWindowState;
struct PlanViewState;
struct Renderer;
struct SelectionState;
struct TracingState;
struct ViewSettings;

// The sidebar: the inspector with its project row, activity tabs and drawing tools
// (src/ui/inspector_sidebar.cpp), the selection panel with its wall, opening, emitter and
// receiver sections (selection_panel.cpp, receiver_inspector.cpp), the dimensions and notes
// (notes_panel.cpp), and the material and furniture editors (layer_ui.cpp, furniture_library.cpp,
// obstacle_ui.cpp).
void receiverInspector(const PanelRecords& r);
void inspectorPanel(const PanelRecords& r);
void projectRow(const PanelRecords& r);
void activityTabs(const PanelRecords& r);
void activityContent(const PanelRecords& r);
void drawingToolsCard(const PanelRecords& r);
void visibleLayersPopup(const PanelRecords& r);
void selectionPanel(const PanelRecords& r);
void advancedSelectionSettings(const PanelRecords& r);
void advancedWallFields(const PanelRecords& r);
void emitterPanel(const PanelRecords& r);
void wallQuickFields(const PanelRecords& r, const Wall& wall);
void wallMaterialCombo(const PanelRecords& r, const char* title);
void openingOpenSwitch(const PanelRecords& r);
// Lengths typed in the unit of the project; Enter resizes the wall as one undo step.
void wallLengthField(const PanelRecords& r, const Wall& wall);
// Every change of the text is a rename, refused silently when empty or too long.
void elementNameField(const PanelRecords& r, ElementKind kind, const std::string& id,
                      const std::string& name);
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
