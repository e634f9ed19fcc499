#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/elements.hpp"
#include "model/selection_edit.hpp"

namespace pelk {

struct App;
struct CoverageState;
struct DocumentState;
struct MainWindowState;
struct Project;
struct SelectionState;
struct TracingState;

inline constexpr const char* kLockedElementStatus =
    "This element is locked. Unlock it in the scene selector first.";

// The project's edits through the App: the edit protocol's check, undo and redo, the selection's
// clicks, and the single-element and group edits (src/app/app_edit.cpp, app_undo.cpp,
// app_selection.cpp, app_element_edit.cpp, app_selection_edit.cpp, app_plan_edit.cpp,
// app_wall_materials.cpp).
// The edit protocol's check (the rest is beside `DocumentState`): validates the changed
// project and refuses a change of a locked element; a refusal or failure becomes the status
// line, an accepted change marks the coverage for recomputation.
void changed(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage);
void undo(DocumentState& document, SelectionState& selection, CoverageState& coverage);
void redo(DocumentState& document, SelectionState& selection, CoverageState& coverage);
// Over the App's records (src/app/record_command_forwards.cpp).
void changed(App& app);
void undo(App& app);
void redo(App& app);
// Selection; its one-record commands are beside `SelectionState`.
void select(App& app, ElementKind kind, int32_t index, const std::string& id);
// A click on a scene selector row; Shift extends from the anchor, Ctrl toggles.
void sceneSelectorClick(App& app, const ElementRef& ref, int32_t index);
// Single-element edits, each one undo step; refusals set the status and change nothing.
void addEmitter(App& app);
void placeReceiver(App& app, PlanPoint q);  // the caller wraps it in the edit protocol
void removeEmitter(App& app);
void removeReceiver(App& app);
bool deleteElement(App& app, ElementKind kind, const std::string& id);
void deleteSelection(App& app);
bool renameElement(App& app, ElementKind kind, const std::string& id, std::string_view text);
bool renameRoom(App& app, int32_t room, std::string_view text);
void setElementsLocked(App& app, const std::vector<ElementRef>& elements, bool lock);
bool resizeWall(App& app, const Wall& wall, float length);
// Group edits of the multi-selection and duplicates, each one undo step.
bool editSelection(App& app, SelectionEditMode mode, PlanPoint offset);
bool duplicateElement(App& app, ElementKind kind, const std::string& id);
bool duplicateSceneStructure(App& app, ElementKind kind, const std::string& id);
bool duplicateRoom(App& app, int32_t room);
bool deleteSelectedRoom(App& app);
// Places the pending catalogue object centred at q as one undoable edit and selects it.
void placeObject(App& app, PlanPoint q);
// Rescales the tracing image about the first calibration point so that the two points lie
// `knownDistanceM` apart; refuses with a status line and changes nothing when it cannot.
bool applyTracingScale(TracingState& tracing, DocumentState& document, MainWindowState& mainWindow,
                       float knownDistanceM);
// Assembly preset 0 (homogeneous), 1 or 2 on the wall of that identifier, as one undoable edit.
void applyAssemblyPreset(DocumentState& document, MainWindowState& mainWindow,
                         CoverageState& coverage, const Wall& wall, int32_t preset);
void applyAssemblyPreset(App& app, const Wall& wall, int32_t preset);

// Writes into `result` the source with the multi-selection moved, copied (the copies' references
// go to `created`) or deleted. True when the result changes no locked element (otherwise the
// status says so) and passes validation. Touches neither the project nor the history.
bool applySelectionEdit(App& app, const Project& source, Project& result, PlanPoint offset,
                        SelectionEditMode mode, std::vector<ElementRef>& created);

}  // namespace pelk
