// Notes, room names and dimension lines on the plan and in the 3D view, and the three tools that
// create them.
#include <glm/geometric.hpp>

#include <algorithm>
#include <string>

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/plan_editing.hpp"
#include "app/plan_transform.hpp"
#include "app/plan_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/project.hpp"
#include "render/orbit_camera.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing.hpp"
#include "ui/plan_layers.hpp"
#include "ui/widgets/label_layer.hpp"

namespace pelk {
namespace {

// Draws dimension lines and free notes over the plan, handles the clicks that pick or create
// annotations, and draws and hit-tests one text label for the 3D view. On the plan,
// planAnnotations draws first, then lets a click pick a note under the select tool, or hands input
// to annotationTools under the measure, note and room name tools. The interactive flag carries the
// outcome back: once cleared, the click has been used here. New items are appended between
// beginEdit and commitEdit, with changed called after the append and before the commit.
constexpr ImU32 kLabelBox = IM_COL32(17, 30, 39, 225);
constexpr ImU32 kNoteText = IM_COL32(238, 228, 174, 255);
constexpr ImU32 kDimensionColour = IM_COL32(139, 196, 238, 240);
constexpr ImU32 kDimensionPreview = IM_COL32(139, 196, 238, 255);
constexpr ImU32 kSceneLabelBox = IM_COL32(17, 30, 39, 220);
constexpr ImU32 kSceneLabelSelected = IM_COL32(100, 235, 200, 255);
constexpr ImU32 kSceneLabelText = IM_COL32(221, 225, 211, 255);

// Lower than the limit for new dimensions, so a dimension just created is long enough to be drawn.
constexpr float kMinDrawnDimensionM = 0.001f;
constexpr float kMinNewDimensionM = 0.01f;
constexpr float kNewDimensionOffsetM = 0.35f;
constexpr float kExtensionPastLineM = 0.1f;
// Height above the plan's zero level at which a 3D label is anchored.
constexpr float kSceneLabelHeightM = 0.04f;

ImVec2 at(ImVec2 p, float dx, float dy) { return ImVec2(p.x + dx, p.y + dy); }

// Passes the end of the text explicitly and draws it literally, so a percent sign or ## in a
// user's note appears as typed.
void addText(ImDrawList* drawList, ImVec2 topLeft, ImU32 colour, const std::string& text) {
  drawList->AddText(topLeft, colour, text.c_str(), text.c_str() + text.size());
}

// Draws the dimension line parallel to the measured points, shifted by the offset along the
// normal. For a (0, 0), b (4, 0) and offset 0.35 the normal is (0, 1), so the line runs from (0,
// 0.35) to (4, 0.35) and the label still states the length of 4.
void drawDimension(const DocumentState& document, ImDrawList* drawList, const PlanTransform& transform,
                   const PlanDimension& dimension) {
  const glm::vec2 span = dimension.b - dimension.a;
  const float length = glm::length(span);
  // Guards the division by length below. Written as a negated comparison so that a NaN length is
  // rejected too.
  if (!(length >= kMinDrawnDimensionM)) return;
  const auto screen = [&](PlanPoint p) { return toImVec2(transform.planToScreen(p)); };
  const glm::vec2 normal = glm::vec2(-span.y, span.x) / length;  // left of a to b
  const float offset = dimension.offset;
  const PlanPoint a = dimension.a + normal * offset;
  const PlanPoint b = dimension.b + normal * offset;
  drawList->AddLine(screen(a), screen(b), kDimensionColour, 1.5f);
  // The extension lines run past the dimension line on whichever side it lies.
  const float reach = offset + (offset < 0.0f ? -kExtensionPastLineM : kExtensionPastLineM);
  // Extension lines start at the measured points, with the extra 0.1 carrying the offset's sign:
  // offset 0.35 reaches 0.45, and -0.35 reaches -0.45.
  drawList->AddLine(screen(dimension.a), screen(dimension.a + normal * reach), kDimensionColour,
                    1.0f);
  drawList->AddLine(screen(dimension.b), screen(dimension.b + normal * reach), kDimensionColour,
                    1.0f);
  for (const PlanPoint end : {a, b}) {
    const ImVec2 c = screen(end);
    // The end ticks are offset in screen pixels, so they keep their size at any zoom.
    drawList->AddLine(at(c, -4.0f, 4.0f), at(c, 4.0f, -4.0f), kDimensionColour, 2.0f);
  }
  const std::string label = formatLength(document, length);
  const ImVec2 size = ImGui::CalcTextSize(label.c_str(), label.c_str() + label.size());
  // The label is centred on the middle of the shifted line with its text ending 3 pixels above it.
  // It stays horizontal whatever the slope.
  const ImVec2 middle = screen((dimension.a + dimension.b) / 2.0f + normal * offset);
  const ImVec2 text(middle.x - size.x / 2.0f, middle.y - size.y - 3.0f);
  drawList->AddRectFilled(at(text, -4.0f, -2.0f), at(text, size.x + 4.0f, size.y + 2.0f),
                          kLabelBox, 3.0f);
  addText(drawList, text, kDimensionColour, label);
}

// The index refers to project.notes and must be valid there. It is set after the clearing calls,
// so that they cannot undo it.
void selectNote(const PlanAnnotationRecords& r, int32_t index) {
  r.selection.multiSelection.clear();
  clearSelectionIndices(r.selection);
  r.selection.selectedId.clear();
  r.selection.selectedNote = index;
  r.plan.revealSelectedNote = true;
}

// Appends a note as one undoable edit and selects it unless the project rules refused it.
void addNote(const PlanAnnotationRecords& r, const char* text, PlanPoint pos, bool room) {
  beginEdit(r.document);
  r.document.project.notes.push_back({newUuid(), text, pos, room});
  changed(r.document, r.mainWindow, r.coverage);
  // Must be read after changed, which applies the project rules, and before commitEdit closes the
  // edit. A refused note leaves no pending edit, and the last index would then select some other
  // note or none.
  const bool accepted = r.document.editPending;
  commitEdit(r.document);
  if (accepted) selectNote(r, int32_t(r.document.project.notes.size()) - 1);
  // Returns to the select tool even after a refusal, so the tool adds one note per activation.
  r.plan.tool = kToolSelect;
}

// Needs two clicks: the first stores the start point, the second creates the dimension. A second
// click within 1 cm is ignored and the start is kept, so an accidental double click creates
// nothing. The tool stays active afterwards, ready for another measurement.
void measureClick(const PlanAnnotationRecords& r, PlanPoint snapped) {
  if (!r.plan.measureStarted) {
    r.plan.dimensionStart = snapped;
    r.plan.measureStarted = true;
    return;
  }
  if (!(glm::length(snapped - r.plan.dimensionStart) > kMinNewDimensionM)) return;
  beginEdit(r.document);
  r.document.project.dimensions.push_back(
      {newUuid(), r.plan.dimensionStart, snapped, kNewDimensionOffsetM});
  changed(r.document, r.mainWindow, r.coverage);
  commitEdit(r.document);
  r.plan.measureStarted = false;
}

// Names the room under the cursor, or selects its existing name so that it does not get a second
// one. It reads the cached geometry without refreshing it. A click outside the rooms does nothing
// and keeps the tool active.
void nameRoomClick(const PlanAnnotationRecords& r, PlanPoint cursor) {
  const std::vector<PlanRoom>& rooms = r.document.planGeometry.geometry.rooms;
  const auto room = std::find_if(rooms.begin(), rooms.end(),
                                 [&](const PlanRoom& r) { return r.contains(cursor); });
  if (room == rooms.end()) return;
  const std::vector<PlanNote>& notes = r.document.project.notes;
  const auto named = std::find_if(notes.begin(), notes.end(), [&](const PlanNote& note) {
    return note.room && room->contains(note.pos);
  });
  if (named != notes.end()) {
    selectNote(r, int32_t(named - notes.begin()));
    r.plan.tool = kToolSelect;
    return;
  }
  // The name is placed at the room's label point, not where the click fell. The point is passed by
  // value, so it does not depend on the room list while the edit runs.
  addNote(r, "Room", room->label, true);
}

void annotationTools(const PlanAnnotationRecords& r, ImDrawList* drawList, const PlanTransform& transform,
                     PlanPoint cursor, PlanPoint snapped) {
  // Runs before the click test, so the preview follows the cursor on frames without a click.
  if (r.plan.tool == kToolMeasure && r.plan.measureStarted)
    drawList->AddLine(toImVec2(transform.planToScreen(r.plan.dimensionStart)),
                      toImVec2(transform.planToScreen(snapped)), kDimensionPreview, 2.0f);
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  switch (r.plan.tool) {
    case kToolMeasure:
      measureClick(r, snapped);
      break;
    case kToolNote:
      addNote(r, "Note", snapped, false);
      break;
    default:
      // The caller admits only three tools, so the default case is the room name tool. It takes
      // the unsnapped cursor, because snapping could move the point out of the room that was
      // clicked.
      nameRoomClick(r, cursor);
      break;
  }
}

}  // namespace

void planAnnotations(const PlanAnnotationRecords& r, ImDrawList* drawList,
                     const PlanTransform& transform, PlanPoint cursor, PlanPoint snapped,
                     bool& interactive) {
  // The clean view neither draws nor picks, and it leaves interactive as it was.
  if (r.viewSettings.clean) return;
  for (const PlanDimension& dimension : r.document.project.dimensions)
    drawDimension(r.document, drawList, transform, dimension);

  const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  // Clicks with Ctrl held, or with two or more elements selected, are not taken by notes and
  // remain for the canvas.
  const bool mayPick = r.plan.tool == kToolSelect && !ImGui::GetIO().KeyCtrl &&
                       r.selection.multiSelection.size() < 2;
  for (size_t i = 0; i < r.document.project.notes.size(); ++i) {
    const PlanNote& note = r.document.project.notes[i];
    if (note.room) continue;  // the plan shows room notes as room names
    const ImVec2 size = noteTextSize(note);
    const ImVec2 topLeft = toImVec2(transform.planToScreen(note.pos));
    drawList->AddRectFilled(at(topLeft, -5.0f, -4.0f), at(topLeft, size.x + 5.0f, size.y + 4.0f),
                            kLabelBox, 4.0f);
    addText(drawList, topLeft, kNoteText, note.text);
    // The text size is in pixels while the cursor is in plan units, hence the division by zoom:
    // 120 by 30 pixels at zoom 60 covers 2 by 0.5. The drawn box's padding is not part of the hit
    // area. Clearing interactive lets only the first matching note in the list take the click.
    if (mayPick && interactive && clicked &&
        rectContains(cursor, note.pos, note.pos + glm::vec2(size.x, size.y) / r.plan.planZoom)) {
      selectNote(r, int32_t(i));
      interactive = false;
    }
  }

  if (interactive && (r.plan.tool == kToolMeasure || r.plan.tool == kToolNote ||
                      r.plan.tool == kToolRoomName)) {
    annotationTools(r, drawList, transform, cursor, snapped);
    interactive = false;  // the canvas's own click handling does not run under these tools
  }
}

// Draws one label and offers it as a hit when the mouse is over its box. The hit area is the
// padded box as drawn.
void sceneAnnotationLabel(const SelectionState& selection, const Project& project,
                          ImDrawList* drawList,
                          const std::array<float, 16>& viewProjection, glm::vec2 origin,
                          glm::vec2 size, int kind, int index, const std::string& id,
                          PlanPoint point, const std::string& text, SceneHit& hit) {
  // Plan y becomes z in the scene. Projecting to a 1 by 1 viewport gives fractions, which are then
  // scaled to the view: (0.5, 0.25) with origin (100, 50) and size (800, 600) lands at (500, 200).
  const glm::vec3 unit =
      projectToScreen(viewProjection, glm::vec3(point.x, kSceneLabelHeightM, point.y), 1, 1);
  const ImVec2 topLeft(origin.x + unit.x * size.x, origin.y + unit.y * size.y);
  const ImVec2 textSize = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size());
  const ImVec2 boxMin = at(topLeft, -3.0f, -2.0f);
  const ImVec2 boxMax = at(topLeft, textSize.x + 3.0f, textSize.y + 2.0f);
  drawList->AddRectFilled(boxMin, boxMax, kSceneLabelBox, 3.0f);
  const bool selected =
      isSelected(selection, id) || id == selectedElementId(selection, project);
  addText(drawList, topLeft, selected ? kSceneLabelSelected : kSceneLabelText, text);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // Distance -1: a label wins over any geometry hit of the frame.
  if (rectContains({mouse.x, mouse.y}, {boxMin.x, boxMin.y}, {boxMax.x, boxMax.y}))
    keepNearestHit(hit, kind, index, id, point, -1.0f);
}

}  // namespace pelk
