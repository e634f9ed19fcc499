#pragma once

namespace pelk {

struct App;
struct DocumentState;
struct FurnitureEditingState;
struct MainWindowState;
struct PlanViewState;
struct Renderer;
struct SelectionState;
struct TracingState;
struct VideoExportWindowState;
struct ViewSettings;

// The records the editing panels (the sidebar's editors, the plan's annotations) read and
// change, and the App their edit commands run on (app/edit_commands.hpp); the caller sets it up
// for the frame with `editingRecords` (src/ui/inspector_sidebar.cpp).
struct EditingRecords {
  App& app;
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  FurnitureEditingState& furnitureEditing;
  TracingState& tracing;
  ViewSettings& viewSettings;
  VideoExportWindowState& video;
  Renderer& renderer;
};
EditingRecords editingRecords(App& app);

}  // namespace pelk
