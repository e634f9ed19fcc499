// The furniture library window, whose tiles arm a kind for placement on the plan, and the basic
// fields of the selected furniture object.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/video_export_window_state.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/fold_accents.hpp"
#include "model/physical_constants.hpp"
#include "ui/floating_windows.hpp"
#include "ui/furniture_fields.hpp"
#include "ui/furniture_library.hpp"
#include "ui/furniture_pictograms.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr float kTileMinWidthPx = 150.0f;
constexpr float kTileGapPx = 8.0f;
constexpr float kMaxTopM = 10.0f;  // height above the floor of an object's top

// Draws the tiles that match the search; true when one was clicked (no tile follows it).
bool libraryTiles(FurnitureEditingState& furnitureEditing, PlanViewState& plan, Renderer& renderer,
                  bool& anyShown) {
  // The width is measured inside the child window, so the columns fit the space left there.
  const LibraryTileGrid grid = libraryTileGrid(ImGui::GetContentRegionAvail().x);
  // Search text and shown name are folded the same way, so accents do not prevent a match. An
  // empty search lets every kind but 0 through.
  const std::string search = foldAccents(furnitureEditing.furnitureSearch.data());
  const float font = ImGui::GetFontSize();
  const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
  int shown = 0;
  for (const int32_t kind : furnitureKindOrder(translate)) {
    if (kind == 0) continue;
    const char* english = kFurnitureKinds[std::size_t(kind)].name;
    const char* name = translate(english);
    if (!search.empty() && foldAccents(name).find(search) == std::string::npos) continue;
    // `shown` counts the tiles drawn so far, not kinds, so filtered kinds leave no holes. With 3
    // columns, tiles 0 and 3 start a row and the others join the line.
    if (shown % grid.columns != 0) ImGui::SameLine(0.0f, kTileGapPx);
    ++shown;
    anyShown = true;
    const ui::IdScope scope{int(kind)};
    const float wrap = grid.width - 16.0f;
    // Room for at least two lines of text, so short names give equal tiles. The 94 px are the 85
    // above the text plus 9 below it.
    const float height = std::max(2.0f * font, wrappedTextSize(name, wrap).y) + 94.0f;
    const bool clicked = ImGui::Button("##tile", ImVec2(grid.width, height));
    recordItem(english, name);
    glm::vec2& centre = furnitureEditing.libraryTileCenters[std::size_t(kind)];
    // Scrolled-out tiles still take up layout space but skip the drawing, and their centre is
    // zeroed because they have no usable position on screen.
    if (ImGui::IsItemVisible()) {
      const ImVec2 corner = ImGui::GetItemRectMin();
      drawFurnitureTilePreview(furnitureEditing, renderer, kind,
                               ImVec2(corner.x + 14.0f, corner.y + 9.0f),
                               ImVec2(grid.width - 28.0f, 69.0f));
      addWrappedText(ImGui::GetWindowDrawList(), ImVec2(corner.x + 8.0f, corner.y + 85.0f),
                     textColour, name, wrap);
      centre = {corner.x + grid.width / 2.0f, corner.y + 45.0f};
    } else {
      centre = {0.0f, 0.0f};
    }
    if (clicked) {
      // Arming a kind also resets the tool and ends a running wall chain, so that the next click
      // on the plan does not carry on with either. Returning here leaves later tiles undrawn this
      // frame, with the zero centres set by furnitureLibrary.
      plan.armedObjectKind = kind;
      plan.tool = 0;
      plan.wallChainActive = false;
      furnitureEditing.furnitureLibraryOpen = false;
      return true;
    }
  }
  return false;
}

}  // namespace

LibraryTileGrid libraryTileGrid(float availableWidth) {
  LibraryTileGrid grid;
  // A width of 544 px gives floor(3.63) = 3 columns, each (544 - 2 * 8) / 3 = 176 px wide. Below
  // 150 px the lower bound keeps one column, which also avoids dividing by zero.
  grid.columns = std::max(1, int(std::floor(availableWidth / kTileMinWidthPx)));
  grid.width = (availableWidth - kTileGapPx * float(grid.columns - 1)) / float(grid.columns);
  return grid;
}

void furnitureLibrary(FurnitureEditingState& furnitureEditing, PlanViewState& plan,
                      const DocumentState& document, const VideoExportWindowState& video,
                      Renderer& renderer) {
  // Cleared before the early returns, so a closed or collapsed library leaves no positions from an
  // earlier frame.
  furnitureEditing.libraryTileCenters.fill({0.0f, 0.0f});
  if (!furnitureEditing.furnitureLibraryOpen) return;
  ImGui::SetNextWindowSize(ImVec2(560.0f, 590.0f), ImGuiCond_FirstUseEver);
  const ui::Window window("Furniture library", &furnitureEditing.furnitureLibraryOpen);
  if (!window) return;
  ImGui::SetNextItemWidth(-FLT_MIN);
  ui::InputText("Search", furnitureEditing.furnitureSearch.data(),
                furnitureEditing.furnitureSearch.size());
  // Declared after the search field, which therefore stays usable while the tiles are disabled.
  // The scope objects end in reverse order when the function returns, so their order here matters.
  const ui::Disabled full(document.project.furniture.size() >= std::size_t(kMaxFurniture) ||
                          video.exportRunning);
  const ui::Child tiles("library_tiles");
  const ui::StyleVars spacing(ImGuiStyleVar_ItemSpacing,
                              ImVec2(kTileGapPx, ImGui::GetStyle().ItemSpacing.y));
  bool anyShown = false;
  if (!libraryTiles(furnitureEditing, plan, renderer, anyShown) && !anyShown)
    wrappedText(translate("No matching furniture"));
}

void furnitureEditor(const FurnitureEditorRecords& r) {
  // The index can be negative or past the end of the list; both mean there is nothing to edit.
  if (r.selection.selectedFurniture < 0 ||
      std::size_t(r.selection.selectedFurniture) >= r.document.project.furniture.size())
    return;
  const std::size_t index = std::size_t(r.selection.selectedFurniture);
  // The widgets work on a copy, so the document still holds the old values when beginEdit runs
  // below.
  FurnitureObject object = r.document.project.furniture[index];
  // Widget ids depend on the object, so ImGui state such as a half-typed value does not pass to
  // another selected object.
  const ui::IdScope scope(object.id.c_str());
  bool change = false;
  const bool feet = r.document.project.imperial;
  // Lengths are stored in metres and multiplied by k for display, limits and drag speed included;
  // edits are divided by k again. The 20 m limit shows as about 65.6 ft.
  const float k = feet ? kFeetPerMetre : 1.0f;

  {
    const ui::StyleVars padding(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 2.0f));
    if (ImGui::BeginTable("furniture_basics", 2, ImGuiTableFlags_SizingStretchProp)) {
      ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthStretch, 0.38f);
      ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch, 0.62f);
      // Leaves the cursor in the value column with a full-width next item, so the value widget
      // must follow at once.
      const auto row = [](const char* label) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::AlignTextToFramePadding();
        wrappedText(translate(label));
        ImGui::TableSetColumnIndex(1);
        ImGui::SetNextItemWidth(-FLT_MIN);
      };

      row("Name");
      // `|=` evaluates the call even when `change` is already true; a short-circuiting `||` would
      // make later widgets vanish for that frame.
      change |=
          furnitureNameField(object, r.furnitureEditing.furnitureNameFieldPos, {25.0f, 10.0f});

      row("3D appearance");
      if (fittedCombo("##appearance",
                      translate(kFurnitureKinds[std::size_t(object.appearance)].name))) {
        change |= appearanceItems(object);
        ImGui::EndCombo();
      }
      row("Material");
      change |= materialCombo("##material", object);

      row(feet ? "Size / ft" : "Size / m");
      float size[2] = {object.size.x * k, object.size.y * k};
      if (ui::DragFloat2("##size", size, 0.02f * k, 0.05f * k, 20.0f * k, "%.2f",
                         ImGuiSliderFlags_AlwaysClamp)) {
        object.size = {size[0] / k, size[1] / k};
        change = true;
      }
      const auto length = [&](const char* label, const char* id, float& metres, float min,
                              float max) {
        row(label);
        float shown = metres * k;
        if (ui::DragFloat(id, &shown, 0.02f * k, min * k, max * k, "%.2f",
                          ImGuiSliderFlags_AlwaysClamp)) {
          metres = shown / k;
          change = true;
        }
      };
      // Height and elevation limit each other so that the top stays within kMaxTopM: at 2.5 m
      // above the floor the height can reach 7.5 m. The elevation row already uses a height
      // changed in this frame.
      length(feet ? "Height / ft" : "Height / m", "##height", object.height, 0.05f,
             kMaxTopM - object.elevation);
      length(feet ? "Above floor / ft" : "Above floor / m", "##elevation", object.elevation, 0.0f,
             kMaxTopM - object.height);
      row("Rotation / degrees");
      change |= ui::DragFloat("##rotation", &object.yaw, 1.0f, -180.0f, 180.0f, "%.0f",
                              ImGuiSliderFlags_AlwaysClamp);
      ImGui::EndTable();
    }
  }
  if (change) {
    // beginEdit must come before the assignment and changed after it, since the first needs the
    // old state and the second the new one.
    beginEdit(r.document);
    r.document.project.furniture[index] = object;
    changed(r.document, r.mainWindow, r.coverage);  // committed when the gesture ends
  }

  // Acts on the next item, so it has to stand directly before the header.
  if (r.furnitureEditing.revealTensorEditor) ImGui::SetNextItemOpen(true);
  const bool open = ui::CollapsingHeader("Advanced settings");
  // Read before obstacleEditor adds items, which would replace the header as the last item.
  const ImVec2 header = ImGui::GetItemRectMin();
  r.furnitureEditing.advancedSettingsHeaderPos = {header.x + 25.0f, header.y + 10.0f};
  if (open) obstacleEditor(r);
}

}  // namespace pelk
