// The top bar of the main window: brand, global actions, About, language, skin, close, view
// mode, undo and redo.
#include <cfloat>
#include <string>

#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/help_window_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/sample_library_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "platform/window/window_events.hpp"
#include "ui/main_views.hpp"
#include "ui/main_window.hpp"
#include "ui/widgets/colours.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

// Window-relative x of the first action button, to the right of the brand header.
constexpr float kActionsStartX = 140.0f;
// Indexed in step with kViews in topBarViews, which also repeats these texts when it measures the
// group's width.
constexpr const char* kViewLabels[] = {"2D plan", "3D view", "Split view"};

// Screen position at an offset from the top left of the last submitted item, so call it straight
// after the item meant.
glm::vec2 itemCorner(float dx, float dy) {
  const ImVec2 min = ImGui::GetItemRectMin();
  return {min.x + dx, min.y + dy};
}

glm::vec2 itemCentre() {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  return {(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f};
}

// Comparing two projects is not free: only while the button is hovered.
void showDescription(std::string (*describe)(const DocumentState&), const DocumentState& document) {
  // Tests the last submitted item, so the call must directly follow its button.
  if (!ImGui::IsItemHovered()) return;
  const std::string description = describe(document);
  // An empty description means there is nothing to take back or repeat, and no tooltip appears.
  // The "%s" keeps percent signs in the text from being read as formatting.
  if (!description.empty()) ImGui::SetTooltip("%s", description.c_str());
}

void aboutPopup() {
  // The 0.5 pivot puts the popup's centre on the viewport's centre. ImGuiCond_Appearing does this
  // only when the popup appears, so it can be moved afterwards.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  popupWidth(kAboutPopup);
  bool open = true;  // the title bar's close box clears it
  // EndPopup may be called only when BeginPopupModal returned true, hence the early return.
  if (!ImGui::BeginPopupModal(translateLabel(kAboutPopup), &open,
                              ImGuiWindowFlags_AlwaysAutoResize))
    return;
  brandHeader(kVersionText);
  ImGui::Separator();
  ImGui::Spacing();
  wrappedText(translate(kAboutCreditLine));
  wrappedText(translate(kAboutLegalNotice));
  ImGui::Spacing();
  ImGui::Separator();
  // The false turns off key repeat, so holding Escape counts as one press.
  if (ui::Button("Close") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
    ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Paints in layers over a blue ground, so the order of the calls decides what stays visible. The
// French flag covers the middle and right thirds and leaves the left one blue. Diagonal line ends
// can reach past the corners, so the caller sets a clip rectangle.
void drawFlag(ImDrawList* drawList, ImVec2 min, ImVec2 max, bool french) {
  constexpr ImU32 kBlue = 0xFF6F3119;
  constexpr ImU32 kWhite = 0xFFF8F8F8;
  drawList->AddRectFilled(min, max, kBlue);
  const float w = max.x - min.x;
  const float h = max.y - min.y;
  const auto at = [&](float fx, float fy) { return ImVec2(min.x + fx * w, min.y + fy * h); };
  if (french) {
    drawList->AddRectFilled(at(1.0f / 3.0f, 0.0f), at(2.0f / 3.0f, 1.0f), kWhite);
    drawList->AddRectFilled(at(2.0f / 3.0f, 0.0f), max, 0xFF4131DF);
    return;
  }
  constexpr ImU32 kRed = 0xFF3727D4;
  // White goes first and the thinner red on top, leaving white edges. At a height of 20 the
  // strokes are 4.8 and 1.8 thick.
  for (const auto& [colour, thickness] : {std::pair{kWhite, 0.24f}, std::pair{kRed, 0.09f}}) {
    drawList->AddLine(min, max, colour, thickness * h);
    drawList->AddLine(at(0.0f, 1.0f), at(1.0f, 0.0f), colour, thickness * h);
  }
  // The upright cross covers the diagonals where they meet. Its horizontal white band takes 36% of
  // the height and the red one inside it 20%.
  drawList->AddRectFilled(at(0.0f, 0.32f), at(1.0f, 0.68f), kWhite);
  drawList->AddRectFilled(at(0.39f, 0.0f), at(0.61f, 1.0f), kWhite);
  drawList->AddRectFilled(at(0.0f, 0.4f), at(1.0f, 0.6f), kRed);
  drawList->AddRectFilled(at(0.44f, 0.0f), at(0.56f, 1.0f), kRed);
}

}  // namespace

// Returns true in the frame in which the click changed interfaceLanguage, so the caller can react
// to the new value.
bool languageFlagButton() {
  const float height = ImGui::GetFrameHeight();
  const ImVec2 size(1.4f * height, height);
  // Moves the flag to a new line when it does not fit, but only if it would continue a line; at
  // the start of one, a break would gain no width.
  if (size.x > availableWidth() && onContinuedLine()) ImGui::NewLine();
  // The invisible button only takes the click; the flag is then painted over its rectangle.
  const bool clicked = ImGui::InvisibleButton("##interface_language", size);
  recordItem("##interface_language", "");
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  // The flag shows the language in use, so it is drawn before the click changes it.
  const ImVec2 inner(min.x + 6.0f, min.y + 6.0f);
  // The flag sits 6 pixels inside the button on each side: a frame height of 26 gives a 36.4 by 26
  // button and a 24.4 by 14 flag.
  const ImVec2 outer(max.x - 6.0f, max.y - 6.0f);
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->PushClipRect(inner, outer, true);
  drawFlag(drawList, inner, outer, interfaceLanguage == 0);
  drawList->PopClipRect();
  drawList->AddRect(inner, outer, 0xA0CDBEB4, 1.0f, 0, 1.0f);
  // Language 1 becomes 0, and any other value becomes 1.
  if (clicked) interfaceLanguage = interfaceLanguage == 1 ? 0 : 1;
  return clicked;
}

// describeEdit receives the older project first and the newer second. The result is empty when
// there is nothing to undo.
std::string undoDescription(const DocumentState& document) {
  // Undo first commits a changed pending edit, so that edit is what it takes back.
  if (document.editPending && document.editChanged)
    return describeEdit(document.editBefore, document.project);
  if (document.undoStack.empty()) return {};
  return describeEdit(document.undoStack.back(), document.project);
}

std::string redoDescription(const DocumentState& document) {
  // Committing a changed pending edit clears the redo list.
  if ((document.editPending && document.editChanged) || document.redoStack.empty()) return {};
  // For redo the current project is the older side, and the top of the redo stack is the state to
  // be restored.
  return describeEdit(document.project, document.redoStack.back());
}

// Leaves the cursor after the skin button; topBarViews continues that line with SameLine, so it
// has to be called next in the same window.
void topBarActions(const TopBarRecords& r) {
  {
    // The block ends this scope before the language and skin buttons, so they are not disabled
    // along with the actions.
    ui::Disabled busy(r.commands.actionsDisabled());
    brandHeader(kVersionText);
    ImGui::SameLine(kActionsStartX);
    if (iconButton("Explore and improve", Icon::Explore))
      showExploration(r.exploration, r.explorationView, ExplorationTab::compare);
    // Each anchor is stored right after its button, while that button is still the last item.
    r.mainWindow.topBarAnchors.exploreButton = itemCorner(50.0f, 13.0f);
    ImGui::SameLine();
    if (iconButton("Samples", Icon::Tiles)) showSamples(r.sampleLibrary);
    r.mainWindow.topBarAnchors.samplesButton = itemCorner(20.0f, 12.0f);
    ImGui::SameLine();
    if (iconButton("Help", Icon::Info)) r.help.helpWindowOpen = true;
    r.mainWindow.topBarAnchors.helpButton = itemCorner(15.0f, 12.0f);
    ImGui::SameLine();
    if (iconButton("About", Icon::Info)) ui::OpenPopup(kAboutPopup);
    ImGui::SameLine();
    // ImGui derives the ID from the part starting at "###", so the button keeps its identity when
    // the visible text changes.
    if (iconButton(r.shell.fullscreenActive ? "Window###fullscreen" : "Fullscreen###fullscreen",
                   Icon::Fit))
      setFullscreen(r.shell, !r.shell.fullscreenActive);
  }
  // Called on every pass, not just on the click, because an open modal has to be submitted each
  // frame. It stands outside the disabled block so that the popup is not drawn under that scope.
  aboutPopup();

  ImGui::SameLine();
  if (languageFlagButton()) r.commands.languageSwitched();

  ImGui::SameLine();
  if (iconButton("##skin_palette", Icon::Palette)) ui::OpenPopup(kSkinPopup);
  r.mainWindow.topBarAnchors.skinButton = itemCorner(15.0f, 15.0f);
  // Applies to the next window begun, so it must come before BeginPopup. The minimum width follows
  // the font: at size 13 it is 208 pixels.
  ImGui::SetNextWindowSizeConstraints(ImVec2(16.0f * ImGui::GetFontSize(), 0.0f),
                                      ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopup(translateLabel(kSkinPopup))) {
    ImGui::TextUnformatted(translate("Interface skin"));
    ImGui::Separator();
    // One index serves currentSkin, kSkinNames, skinEntries and chooseSkin, so all four must agree
    // on the order, and skinEntries needs room for kSkinCount points.
    for (int i = 0; i < kSkinCount; ++i) {
      const char* shown = translateLabel(kSkinNames[i].menu);
      const bool chosen = ImGui::MenuItem(shown, nullptr, int(currentSkin) == i);
      recordItem(kSkinNames[i].menu, shown);
      // Written only while the popup is open; the last positions remain after it closes.
      r.mainWindow.topBarAnchors.skinEntries[std::size_t(i)] = itemCorner(25.0f, 8.0f);
      if (chosen) r.commands.chooseSkin(i);
    }
    ImGui::EndPopup();
  }
}

void topBarViews(MainWindowState& mainWindow, DocumentState& document, SelectionState& selection,
                 CoverageState& coverage, LocalVolumeState& localVolume, Renderer& renderer) {
  ImGui::SameLine();
  if (iconButton("##close_window", Icon::Cancel)) postCloseRequest();
  // Read now, because the next submitted item replaces the item rectangle.
  const float closeRight = ImGui::GetItemRectMax().x;

  const ImGuiStyle& style = ImGui::GetStyle();
  const float f = ImGui::GetFontSize();
  // Estimates the group's width before it is drawn. Each label adds its text, one font size, 8
  // pixels, both frame paddings and one spacing: text 50, font 13, padding 4 and spacing 8 make
  // 87. A button added to the group needs its label here too.
  float width = 0.0f;
  for (const char* label : {"2D plan", "3D view", "Split view", "Undo", "Redo"})
    width += ui::CalcTextSize(label).x + f + 8.0f + 2.0f * style.FramePadding.x +
             style.ItemSpacing.x;
  // The free space runs from the close button to the window's right edge, both in screen
  // coordinates. For a width of 400 it must exceed 425; the group then starts 410 pixels before
  // the edge, leaving a margin of 10. Otherwise SameLine is skipped and the group falls onto the
  // next line.
  const float windowWidth = ImGui::GetWindowWidth();
  // Too narrow for the group beside the close button: it takes a line of its own.
  if (ImGui::GetWindowPos().x + windowWidth - closeRight > width + 25.0f)
    ImGui::SameLine(windowWidth - width - 10.0f);

  {
    ui::Group group;
    constexpr ViewMode kViews[] = {ViewMode::plan, ViewMode::scene, ViewMode::split};
    for (std::size_t i = 0; i < std::size(kViews); ++i) {
      const ViewMode mode = kViews[i];
      if (i > 0) ImGui::SameLine();
      if (segmentButton(kViewLabels[i], mainWindow.viewMode == mode)) {
        mainWindow.viewMode = mode;
        // Runs on any press of the 3D or split button while a slice is active, even if that view
        // was already showing.
        if (mode != ViewMode::plan && localVolume.sliceSettings.active)
          focusCombinedField(renderer, localVolume);
      }
      mainWindow.topBarAnchors.viewButtons[i] = itemCentre();
    }
    ImGui::SameLine();
    // The undo runs before the tooltip is built, so after a click the text describes the next step
    // to take back.
    if (iconButton("Undo", Icon::Undo)) undo(document, selection, coverage);
    showDescription(undoDescription, document);
    ImGui::SameLine();
    if (iconButton("Redo", Icon::Redo)) redo(document, selection, coverage);
    showDescription(redoDescription, document);
  }
  ImGui::Separator();
}

}  // namespace pelk
