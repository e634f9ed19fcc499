// The "Dimensions & notes" section: units and drawing grid, the annotation tools, the selected
// note and the list of dimension lines.
#include <glm/geometric.hpp>

#include <array>

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/tracing_state.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/physical_constants.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// What the section's parts read and change.
struct NotesRecords {
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  TracingState& tracing;
  MainWindowState& mainWindow;
  CoverageState& coverage;
};

constexpr float kGridFieldWidthPx = 112.0f;
constexpr float kToolRowHeightPx = 28.0f;
constexpr size_t kNoteBufferBytes = 241;  // 240 bytes of text

struct AnnotationTool {
  const char* label;
  int32_t tool;
  int icon;
  const char* hint;
};
constexpr std::array<AnnotationTool, 3> kAnnotationTools = {{
    {"Measure between points", kToolMeasure, Icon::Measure, "Click two points. Esc cancels."},
    {"Place text note", kToolNote, Icon::Text, "Click to place a note."},
    {"Name a room", kToolRoomName, Icon::Room, "Click inside a room."},
}};

// One complete edit of the project.
template <typename Change>
void edit(const NotesRecords& r, Change change) {
  // For changes that one click completes: begin, write, announce and commit all run in the same
  // frame. Dragged or typed fields call beginEdit and changed themselves and leave the commit for
  // later, or each frame of a drag would be committed separately.
  beginEdit(r.document);
  change(r.document.project);
  changed(r.document, r.mainWindow, r.coverage);
  commitEdit(r.document);
}

void unitsAndGrid(const NotesRecords& r) {
  Project& project = r.document.project;
  int units = project.imperial ? 1 : 0;
  if (ui::Combo("Units", &units, "Metres\0Feet\0"))
    edit(r, [&](Project& p) { p.imperial = units == 1; });

  const bool feet = project.imperial;
  // The project keeps the grid in metres; only the field works in feet. Dividing by the factor
  // shows the value and multiplying stores it, so a 0.5 m grid reads 1.64 ft.
  const float factor = feet ? kMetresPerFoot : 1.0f;
  float grid = project.grid / factor;
  ImGui::PushItemWidth(kGridFieldWidthPx);
  // Both branches allow the same grid, 0.1 m to 2 m: 0.328084 ft and 6.56168 ft are those limits
  // in feet. The clamp flag holds typed values to them too. The local name hides the function
  // changed, hence the qualified call below.
  const bool changed = feet ? ui::DragFloat("Grid / ft", &grid, 0.328084f, 0.328084f, 6.56168f,
                                            "%.2f", ImGuiSliderFlags_AlwaysClamp)
                            : ui::DragFloat("Grid / m", &grid, 0.1f, 0.1f, 2.0f, "%.2f",
                                            ImGuiSliderFlags_AlwaysClamp);
  ImGui::PopItemWidth();
  if (changed) {
    beginEdit(r.document);
    project.grid = grid * factor;
    pelk::changed(r.document, r.mainWindow, r.coverage);
  }
  // One drag of the field is one undo step.
  if (ImGui::IsItemDeactivatedAfterEdit()) commitEdit(r.document);
}

void toolRows(const NotesRecords& r) {
  const float iconSize = ImGui::GetFontSize();
  const ImU32 accent = ImGui::GetColorU32(accentColor(0));
  const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
  for (const AnnotationTool& row : kAnnotationTools) {
    const char* shown = translateLabel(row.label);
    bool clicked;
    {
      // The selectable's own text is made transparent for this one item. It still supplies the
      // click area and the highlight; the icon and label are drawn over it afterwards at their own
      // positions.
      ui::StyleColors hidden(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
      clicked =
          ImGui::Selectable(shown, r.plan.tool == row.tool, 0, ImVec2(0.0f, kToolRowHeightPx));
    }
    recordItem(row.label, shown);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // Centred in the row: between y 100 and 128, a 14 px icon starts at 107. The label then begins
    // 7 + 14 + 16 = 37 px from the row's left edge.
    const ImVec2 icon(min.x + 7.0f, (min.y + max.y - iconSize) / 2.0f);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawIcon(drawList, row.icon, icon, iconSize, accent);
    drawTranslatedText(drawList,
                       ImVec2(icon.x + iconSize + 16.0f,
                              (min.y + max.y - ImGui::GetTextLineHeight()) / 2.0f),
                       textColour, row.label);
    // Choosing a tool, even the active one again, drops a half-finished measurement and wall
    // chain, so neither carries over into the chosen tool.
    if (clicked) {
      r.plan.tool = row.tool;
      r.plan.measureStarted = false;
      r.plan.wallChainActive = false;
    }
  }
  // A second pass puts the hint beneath all three rows; when the plan's tool is none of these, no
  // hint appears.
  for (const AnnotationTool& row : kAnnotationTools) {
    if (r.plan.tool != row.tool) continue;
    ui::Disabled hint;
    wrappedText(translate(row.hint));
  }
}

void selectedNoteFields(const NotesRecords& r) {
  Project& project = r.document.project;
  // A negative index means no note is selected. The upper bound also catches an index left behind
  // when the list has become shorter.
  if (r.selection.selectedNote < 0 || size_t(r.selection.selectedNote) >= project.notes.size())
    return;
  const size_t index = size_t(r.selection.selectedNote);
  std::array<char, kNoteBufferBytes> buffer{};
  fillTextBuffer(buffer, project.notes[index].text);
  // An emptied field leaves the note's text as it was; the gesture's end commits the edit.
  if (ui::InputText("Text", buffer.data(), buffer.size()) && buffer[0] != '\0') {
    beginEdit(r.document);
    project.notes[index].text = buffer.data();
    changed(r.document, r.mainWindow, r.coverage);
  }
  if (!project.notes[index].room) {
    const bool feet = project.imperial;
    const float factor = feet ? kMetresPerFoot : 1.0f;
    float position[2] = {project.notes[index].pos.x / factor, project.notes[index].pos.y / factor};
    if (ui::InputFloat2(feet ? "ft" : "m", position, "%.3f")) {
      beginEdit(r.document);
      project.notes[index].pos = PlanPoint(position[0], position[1]) * factor;
      changed(r.document, r.mainWindow, r.coverage);
    }
  }
  if (actionButton("Delete note")) {
    beginEdit(r.document);
    project.notes.erase(project.notes.begin() + ptrdiff_t(index));
    // Without this the old index would select the note that moved up into the gap.
    r.selection.selectedNote = -1;
    changed(r.document, r.mainWindow, r.coverage);
    commitEdit(r.document);
  }
}

void dimensionRows(const NotesRecords& r) {
  Project& project = r.document.project;
  const bool feet = project.imperial;
  const float factor = feet ? kMetresPerFoot : 1.0f;
  // Ten metres in the shown unit, about 32.8 when feet are used, so the drag range is the same
  // length either way.
  const float limit = 10.0f / factor;
  for (size_t j = 0; j < project.dimensions.size(); ++j) {
    const ui::IdScope scope{int(j)};
    PlanDimension& dimension = project.dimensions[j];
    wrappedText(formatLength(r.document, glm::length(dimension.b - dimension.a)));
    ImGui::SameLine();
    if (smallButton("Remove")) {
      edit(r, [&](Project& p) { p.dimensions.erase(p.dimensions.begin() + ptrdiff_t(j)); });
      // The erase moved the later entries and left the dimension reference stale, so the loop
      // stops here; the remaining rows return in the next frame.
      break;
    }
    float offset = dimension.offset / factor;
    if (ui::DragFloat("Offset", &offset, 0.02f, -limit, limit, "%.3f")) {
      beginEdit(r.document);
      project.dimensions[j].offset = offset * factor;
      changed(r.document, r.mainWindow, r.coverage);
    }
  }
}

}  // namespace

void dimensionsPanel(DocumentState& document, SelectionState& selection, PlanViewState& plan,
                     TracingState& tracing, MainWindowState& mainWindow, CoverageState& coverage) {
  const NotesRecords r{document, selection, plan, tracing, mainWindow, coverage};
  // A request to reveal must open the header before it is drawn. The flag is cleared only once the
  // open section has scrolled, so a frame in which the header returns false keeps the request for
  // the next.
  const bool reveal = r.plan.revealSelectedNote;
  if (reveal) ImGui::SetNextItemOpen(true);
  if (!ui::CollapsingHeader("Dimensions & notes")) return;
  if (actionButton("Trace a floor plan")) r.tracing.tracingLayer.windowOpen = true;
  if (reveal) {
    ImGui::SetScrollHereY(0.15f);
    r.plan.revealSelectedNote = false;
  }
  unitsAndGrid(r);
  toolRows(r);
  selectedNoteFields(r);
  dimensionRows(r);
}

}  // namespace pelk
