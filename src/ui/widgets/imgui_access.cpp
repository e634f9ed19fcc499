/*
 * Wraps ImGui's internal window, table and stack state in plain functions. Most of them read or
 * change the current window or the global context directly, so they need a live context and, for
 * window queries, a frame in progress. The recovery functions work from the innermost window
 * outwards, and openInterfaceStacks reports what is still open.
 */
#include "ui/widgets/imgui_access.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace pelk {

float availableWidth() {
  const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
  const float region = ImGui::GetContentRegionAvail().x;
  // WorkRect and CursorPos are both screen positions, so their difference is a width. It is zero
  // or negative once the cursor reaches the right edge.
  return std::min(region, window->WorkRect.Max.x - window->DC.CursorPos.x);
}

// SameLine copies the previous line's height into the current line; any item ends the line and
// leaves the current line empty.
bool onContinuedLine() { return ImGui::GetCurrentWindowRead()->DC.CurrLineSize.y > 0.0f; }

bool windowSkipsItems() { return ImGui::GetCurrentWindowRead()->SkipItems; }

float workRectRight() { return ImGui::GetCurrentWindowRead()->WorkRect.Max.x; }

// The previous edge is not kept here; a caller that wants it back reads workRectRight first.
void setWorkRectRight(float x) { ImGui::GetCurrentWindow()->WorkRect.Max.x = x; }

float contentExtentX() {
  const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
  return window->DC.CursorMaxPos.x - window->Pos.x;
}

ImGuiID currentWindowId() { return ImGui::GetCurrentWindowRead()->ID; }

const char* currentWindowName() { return ImGui::GetCurrentWindowRead()->Name; }

ImGuiWindow* findWindowByName(const char* name) { return ImGui::FindWindowByName(name); }

void clearWindowSettings() { ImGui::ClearIniSettings(); }

void cascadeWindows(ImVec2 display) {
  // A 1280 x 720 display gives 600 x 520; a 640 x 480 one gives 580 x 360.
  const ImVec2 size(std::min(display.x - 60.0f, 600.0f), std::min(display.y - 120.0f, 520.0f));
  int placed = 0;
  for (ImGuiWindow* window : GImGui->Windows) {
    // The library's own fallback window is never shown.
    if (window->IsFallbackWindow ||
        (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoSavedSettings)))
      continue;
    // The fifth window lands at (136, 186) and the sixth is back at (40, 90). Skipped windows do
    // not use up a step.
    const float step = 24.0f * float(placed % 5);
    ImGui::SetWindowPos(window, ImVec2(40.0f + step, 90.0f + step), ImGuiCond_Always);
    ImGui::SetWindowSize(window, size, ImGuiCond_Always);
    ++placed;
  }
}

std::optional<WindowPlacement> findWindowPlacement(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  if (!window) return std::nullopt;
  // SizeFull is the size when expanded, so a collapsed window does not report just its title bar.
  return WindowPlacement{window->Pos, window->SizeFull};
}

std::optional<bool> nextItemOpenRequest() {
  const ImGuiContext& g = *GImGui;
  // Ask before submitting the item, which consumes the request.
  if (!(g.NextItemData.Flags & ImGuiNextItemDataFlags_HasOpen)) return std::nullopt;
  return g.NextItemData.OpenVal;
}

ImGuiID lastItemId() { return GImGui->LastItemData.ID; }

bool currentTableSortable() {
  const ImGuiTable* table = GImGui->CurrentTable;
  return table && (table->Flags & ImGuiTableFlags_Sortable);
}

// Needs a window on the stack. Fonts are popped only down to the count at the window's Begin, so
// those pushed outside it stay.
void recoverWindowStacks() {
  ImGuiContext& g = *GImGui;
  ImGui::ErrorCheckEndWindowRecover(nullptr);
  const ImGuiStackSizes& begun = g.CurrentWindowStack.back().StackSizesOnBegin;
  while (g.FontStack.Size > begun.SizeOfFontStack) ImGui::PopFont();
}

void recoverFrameStacks() {
  ImGuiContext& g = *GImGui;
  while (g.CurrentWindowStack.Size > 0) {
    // Must come before the window ends, because ending it checks that its stacks are balanced.
    recoverWindowStacks();
    if (g.CurrentWindowStack.Size == 1) break;  // the library's own fallback window
    // ImGui pairs child windows with EndChild and asserts if End is called for one.
    if (g.CurrentWindow->Flags & ImGuiWindowFlags_ChildWindow) {
      ImGui::EndChild();
    } else {
      ImGui::End();
    }
  }
}

std::string openInterfaceStacks() {
  const ImGuiContext& g = *GImGui;
  std::string open;
  auto add = [&](bool left, const char* what) {
    if (!left) return;
    if (!open.empty()) open += ", ";
    open += what;
  };
  // Within a frame the fallback window, a base item flag entry and the window's own identifier are
  // always on their stacks, so those three count as open only above one.
  add(g.CurrentWindowStack.Size > 1, "window or child");
  add(g.CurrentTable != nullptr, "table");
  add(g.GroupStack.Size > 0, "group");
  add(g.ColorStack.Size > 0, "style colour");
  add(g.StyleVarStack.Size > 0, "style variable");
  add(g.FontStack.Size > 0, "font");
  add(g.BeginPopupStack.Size > 0, "popup");
  add(g.ItemFlagsStack.Size > 1 || g.DisabledStackSize > 0, "item flag or disabled block");
  add(g.CurrentWindow && g.CurrentWindow->IDStack.Size > 1, "identifier");
  add(g.CurrentWindow && g.CurrentWindow->DC.TreeDepth > 0, "tree node");
  return open;
}

bool mouseDragPastThreshold(ImGuiMouseButton button) {
  return ImGui::IsMouseDragPastThreshold(button);
}

// With no reference window no popup is spared; false asks for no refocusing of the window beneath.
void closeAllPopups() { ImGui::ClosePopupsOverWindow(nullptr, false); }

}  // namespace pelk
