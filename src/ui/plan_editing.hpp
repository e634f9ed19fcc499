#pragma once
#include <glm/vec2.hpp>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/plan_transform.hpp"
#include "model/selection_edit.hpp"

namespace pelk {

struct CoverageState;
struct DocumentState;
struct ExplorationState;
struct GuidedFieldState;
struct InputFrame;
struct InspectorState;
struct LessonsState;
struct MainWindowState;
struct PlanEditCommands;
struct PlanNote;
struct PlanViewState;
struct Project;
struct Renderer;
struct SceneHit;
struct SceneSelectorState;
struct SelectionState;
struct TracingState;
struct ViewSettings;
struct WaveFieldState;

// Emitter i is shown and picked on the plan: visible, and the active one unless the emitter view
// shows them all.
bool emitterOnPlan(const Project& project, int32_t i);
// A note's text measured unwrapped in the current font, px.
ImVec2 noteTextSize(const PlanNote& note);

// The plan's editing tools, clicks and drags, after the overlays: `interactive` is what the
// overlays left of the canvas's hover. Runs the multi-selection gestures first unless a
// catalogue object waits to be placed.
struct PlanToolsRecords {
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  ViewSettings& viewSettings;
  CoverageState& coverage;
  WaveFieldState& waveField;
  InspectorState& inspector;
  SceneSelectorState& selector;
  const Renderer& renderer;
  const InputFrame& input;
  const ExplorationState& exploration;
  const LessonsState& lessons;
  const GuidedFieldState& guidedField;
  const PlanEditCommands& commands;
};
void planTools(const PlanToolsRecords& r, ImDrawList* drawList, const PlanTransform& transform,
               PlanPoint cursor, PlanPoint snapped, bool interactive);

// The multi-selection gestures: Ctrl-click, the selection rectangle, the group drag, the
// highlight and the "Selection actions" popup. `handle` is the hovered furniture handle or -1.
// True when they used the mouse.
bool planSelectionGestures(const PlanToolsRecords& r, ImDrawList* drawList,
                           const PlanTransform& transform, PlanPoint cursor, bool editingPermitted,
                           int32_t handle);

// Opens the "Selection actions" popup (duplicate, delete) on a right click that did not drag
// while `mayOpen` and more than one element is selected, and draws it while it is open.
void selectionActionsPopup(const SelectionState& selection,
                           const std::function<void(SelectionEditMode)>& editSelection,
                           bool mayOpen);

// The tracing image's grab and drag and its two-point scale clicks, after the image is drawn;
// true when it used the mouse.
bool tracingImageMouse(TracingState& tracing, const PlanViewState& plan, DocumentState& document,
                       ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                       bool interactive);

// The label of a note or dimension in the 3D view at a plan point, 0.04 m above the floor, with
// its view-projection (row-vector convention) over the viewport from `origin` of `size` px; a
// label under the mouse is offered to `hit` ahead of any geometry.
void sceneAnnotationLabel(const SelectionState& selection, const Project& project,
                          ImDrawList* drawList,
                          const std::array<float, 16>& viewProjection, glm::vec2 origin,
                          glm::vec2 size, int kind, int index, const std::string& id,
                          PlanPoint point, const std::string& text, SceneHit& hit);

}  // namespace pelk
