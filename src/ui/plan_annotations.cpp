// Notes, room names and dimension lines on the plan and in the 3D view, and the three tools that
// create them.
#include <glm/geometric.hpp>

#include <algorithm>
#include <string>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "model/identifiers.hpp"
#include "render/orbit_camera.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing.hpp"
#include "ui/plan_layers.hpp"
#include "ui/widgets/label_layer.hpp"

namespace pelk {
namespace {

constexpr ImU32 kLabelBox = IM_COL32(17, 30, 39, 225);
constexpr ImU32 kNoteText = IM_COL32(238, 228, 174, 255);
constexpr ImU32 kDimensionColour = IM_COL32(139, 196, 238, 240);
constexpr ImU32 kDimensionPreview = IM_COL32(139, 196, 238, 255);
constexpr ImU32 kSceneLabelBox = IM_COL32(17, 30, 39, 220);
constexpr ImU32 kSceneLabelSelected = IM_COL32(100, 235, 200, 255);
constexpr ImU32 kSceneLabelText = IM_COL32(221, 225, 211, 255);

constexpr float kMinDrawnDimensionM = 0.001f;
constexpr float kMinNewDimensionM = 0.01f;
constexpr float kNewDimensionOffsetM = 0.35f;
constexpr float kExtensionPastLineM = 0.1f;
constexpr float kSceneLabelHeightM = 0.04f;

ImVec2 at(ImVec2 p, float dx, float dy) { return ImVec2(p.x + dx, p.y + dy); }

void addText(ImDrawList* drawList, ImVec2 topLeft, ImU32 colour, const std::string& text) {
  drawList->AddText(topLeft, colour, text.c_str(), text.c_str() + text.size());
}

void drawDimension(const App& app, ImDrawList* drawList, const PlanTransform& transform,
                   const PlanDimension& dimension) {
  const glm::vec2 span = dimension.b - dimension.a;
  const float length = glm::length(span);
  if (!(length >= kMinDrawnDimensionM)) return;
  const auto screen = [&](PlanPoint p) { return toImVec2(transform.planToScreen(p)); };
  const glm::vec2 normal = glm::vec2(-span.y, span.x) / length;  // left of a to b
  const float offset = dimension.offset;
  const PlanPoint a = dimension.a + normal * offset;
  const PlanPoint b = dimension.b + normal * offset;
  drawList->AddLine(screen(a), screen(b), kDimensionColour, 1.5f);
  // The extension lines run past the dimension line on whichever side it lies.
  const float reach = offset + (offset < 0.0f ? -kExtensionPastLineM : kExtensionPastLineM);
  drawList->AddLine(screen(dimension.a), screen(dimension.a + normal * reach), kDimensionColour,
                    1.0f);
  drawList->AddLine(screen(dimension.b), screen(dimension.b + normal * reach), kDimensionColour,
                    1.0f);
  for (const PlanPoint end : {a, b}) {
    const ImVec2 c = screen(end);
    drawList->AddLine(at(c, -4.0f, 4.0f), at(c, 4.0f, -4.0f), kDimensionColour, 2.0f);
  }
  const std::string label = formatLength(app.document, length);
  const ImVec2 size = ImGui::CalcTextSize(label.c_str(), label.c_str() + label.size());
  const ImVec2 middle = screen((dimension.a + dimension.b) / 2.0f + normal * offset);
  const ImVec2 text(middle.x - size.x / 2.0f, middle.y - size.y - 3.0f);
  drawList->AddRectFilled(at(text, -4.0f, -2.0f), at(text, size.x + 4.0f, size.y + 2.0f),
                          kLabelBox, 3.0f);
  addText(drawList, text, kDimensionColour, label);
}

void selectNote(App& app, int32_t index) {
  app.selection.multiSelection.clear();
  clearSelectionIndices(app.selection);
  app.selection.selectedId.clear();
  app.selection.selectedNote = index;
  app.plan.revealSelectedNote = true;
}

// Appends a note as one undoable edit and selects it unless the project rules refused it.
void addNote(App& app, const char* text, PlanPoint pos, bool room) {
  beginEdit(app.document);
  app.document.project.notes.push_back({newUuid(), text, pos, room});
  changed(app);
  const bool accepted = app.document.editPending;
  commitEdit(app.document);
  if (accepted) selectNote(app, int32_t(app.document.project.notes.size()) - 1);
  app.plan.tool = kToolSelect;
}

void measureClick(App& app, PlanPoint snapped) {
  if (!app.plan.measureStarted) {
    app.plan.dimensionStart = snapped;
    app.plan.measureStarted = true;
    return;
  }
  if (!(glm::length(snapped - app.plan.dimensionStart) > kMinNewDimensionM)) return;
  beginEdit(app.document);
  app.document.project.dimensions.push_back(
      {newUuid(), app.plan.dimensionStart, snapped, kNewDimensionOffsetM});
  changed(app);
  commitEdit(app.document);
  app.plan.measureStarted = false;
}

void nameRoomClick(App& app, PlanPoint cursor) {
  const std::vector<PlanRoom>& rooms = app.document.planGeometry.geometry.rooms;
  const auto room = std::find_if(rooms.begin(), rooms.end(),
                                 [&](const PlanRoom& r) { return r.contains(cursor); });
  if (room == rooms.end()) return;
  const std::vector<PlanNote>& notes = app.document.project.notes;
  const auto named = std::find_if(notes.begin(), notes.end(), [&](const PlanNote& note) {
    return note.room && room->contains(note.pos);
  });
  if (named != notes.end()) {
    selectNote(app, int32_t(named - notes.begin()));
    app.plan.tool = kToolSelect;
    return;
  }
  addNote(app, "Room", room->label, true);
}

void annotationTools(App& app, ImDrawList* drawList, const PlanTransform& transform,
                     PlanPoint cursor, PlanPoint snapped) {
  if (app.plan.tool == kToolMeasure && app.plan.measureStarted)
    drawList->AddLine(toImVec2(transform.planToScreen(app.plan.dimensionStart)),
                      toImVec2(transform.planToScreen(snapped)), kDimensionPreview, 2.0f);
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  switch (app.plan.tool) {
    case kToolMeasure:
      measureClick(app, snapped);
      break;
    case kToolNote:
      addNote(app, "Note", snapped, false);
      break;
    default:
      nameRoomClick(app, cursor);
      break;
  }
}

}  // namespace

void planAnnotations(App& app, ImDrawList* drawList, const PlanTransform& transform,
                     PlanPoint cursor, PlanPoint snapped, bool& interactive) {
  if (app.viewSettings.clean) return;
  for (const PlanDimension& dimension : app.document.project.dimensions)
    drawDimension(app, drawList, transform, dimension);

  const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  const bool mayPick = app.plan.tool == kToolSelect && !ImGui::GetIO().KeyCtrl &&
                       app.selection.multiSelection.size() < 2;
  for (size_t i = 0; i < app.document.project.notes.size(); ++i) {
    const PlanNote& note = app.document.project.notes[i];
    if (note.room) continue;  // the plan shows room notes as room names
    const ImVec2 size = noteTextSize(note);
    const ImVec2 topLeft = toImVec2(transform.planToScreen(note.pos));
    drawList->AddRectFilled(at(topLeft, -5.0f, -4.0f), at(topLeft, size.x + 5.0f, size.y + 4.0f),
                            kLabelBox, 4.0f);
    addText(drawList, topLeft, kNoteText, note.text);
    if (mayPick && interactive && clicked &&
        rectContains(cursor, note.pos, note.pos + glm::vec2(size.x, size.y) / app.plan.planZoom)) {
      selectNote(app, int32_t(i));
      interactive = false;
    }
  }

  if (interactive && (app.plan.tool == kToolMeasure || app.plan.tool == kToolNote ||
                      app.plan.tool == kToolRoomName)) {
    annotationTools(app, drawList, transform, cursor, snapped);
    interactive = false;  // the canvas's own click handling does not run under these tools
  }
}

void sceneAnnotationLabel(const App& app, ImDrawList* drawList,
                          const std::array<float, 16>& viewProjection, glm::vec2 origin,
                          glm::vec2 size, int kind, int index, const std::string& id,
                          PlanPoint point, const std::string& text, SceneHit& hit) {
  const glm::vec3 unit =
      projectToScreen(viewProjection, glm::vec3(point.x, kSceneLabelHeightM, point.y), 1, 1);
  const ImVec2 topLeft(origin.x + unit.x * size.x, origin.y + unit.y * size.y);
  const ImVec2 textSize = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size());
  const ImVec2 boxMin = at(topLeft, -3.0f, -2.0f);
  const ImVec2 boxMax = at(topLeft, textSize.x + 3.0f, textSize.y + 2.0f);
  drawList->AddRectFilled(boxMin, boxMax, kSceneLabelBox, 3.0f);
  const bool selected =
      isSelected(app.selection, id) || id == selectedElementId(app.selection, app.document.project);
  addText(drawList, topLeft, selected ? kSceneLabelSelected : kSceneLabelText, text);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // Distance -1: a label wins over any geometry hit of the frame.
  if (rectContains({mouse.x, mouse.y}, {boxMin.x, boxMin.y}, {boxMax.x, boxMax.y}))
    keepNearestHit(hit, kind, index, id, point, -1.0f);
}

}  // namespace pelk
