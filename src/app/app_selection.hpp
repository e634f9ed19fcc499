#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/selection_state.hpp"
#include "model/elements.hpp"

namespace pelk {

struct App;
struct DocumentState;
struct InputFrame;
struct MainWindowState;

// Selection; its one-record commands are beside `SelectionState`.
void select(App& app, ElementKind kind, int32_t index, const std::string& id);

// A click on a scene selector row; Shift extends from the anchor, Ctrl toggles.
void sceneSelectorClick(App& app, const ElementRef& ref, int32_t index);

// The vertical mouse movement (px, downward positive) of a middle-button drag held by this canvas
// (0 plan, 1 3D); a movie export, a lost focus, Escape or another button ends the capture.
float canvasMiddleDrag(MainWindowState& mainWindow, const InputFrame& input, bool exporting,
                       int32_t canvas, bool hovered);

// Nothing without a selected identifier or an element that has it.
std::optional<ElementAnchor> selectedElementAnchor(const SelectionState& selection,
                                                   const DocumentState& document);

// View framing. Frames the selection in both views; false with nothing selected, or while the local
// field or the combined-field switch is on.
bool focusSelection(App& app);

}  // namespace pelk
