#pragma once
#include <string>

#include "model/elements.hpp"
#include "ui/editing_records.hpp"

namespace pelk {

struct App;

// The sidebar: the inspector with its project row, activity tabs and drawing tools
// (src/ui/inspector_sidebar.cpp), the selection panel with its wall, opening, emitter and
// receiver sections (selection_panel.cpp, receiver_inspector.cpp), the dimensions and notes
// (notes_panel.cpp), and the material and furniture editors (layer_ui.cpp, furniture_library.cpp,
// obstacle_ui.cpp).
void receiverInspector(App& app);
void inspectorPanel(App& app);
void projectRow(App& app);
void activityTabs(App& app);
void activityContent(App& app);
void drawingToolsCard(App& app);
void visibleLayersPopup(App& app);
void selectionPanel(App& app);
void advancedSelectionSettings(App& app);
void advancedWallFields(App& app);
void emitterPanel(App& app);
void wallQuickFields(App& app, const Wall& wall);
void wallMaterialCombo(App& app, const char* title);
void openingOpenSwitch(App& app);
// Lengths typed in the unit of the project; Enter resizes the wall as one undo step.
void wallLengthField(App& app, const Wall& wall);
// Every change of the text is a rename, refused silently when empty or too long.
void elementNameField(App& app, ElementKind kind, const std::string& id, const std::string& name);
// The "Dimensions & notes" section of the sidebar.
void dimensionsPanel(const EditingRecords& r);
// The material and furniture editors of the selection panel.
// What the selected wall is made of; `wall` is one of the project's walls.
void layerEditor(const EditingRecords& r, Wall& wall);
// The basic fields of the selected furniture object, then its full editor.
void furnitureEditor(const EditingRecords& r);
void obstacleEditor(const EditingRecords& r);

}  // namespace pelk
