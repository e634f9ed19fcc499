#pragma once
// The few internals of the interface library that the widget layer needs, behind plain
// functions, so that only imgui_access.cpp depends on the library's internal header.
#include <imgui.h>

#include <optional>
#include <string>

struct ImGuiWindow;

namespace pelk {

// The width left to the right of the cursor in the current window or table cell. A card or a
// header that moved the work rectangle's right edge narrows it too.
float availableWidth();
// True when the previous item asked the next one to stay on its line.
bool onContinuedLine();
// True while the current window draws nothing (collapsed or clipped away).
bool windowSkipsItems();

// The right edge of the current window's work rectangle, where headers, separators and wrapped
// text end.
float workRectRight();
void setWorkRectRight(float x);

// How far right the current window's content reached in this frame, from the window's left edge.
float contentExtentX();

ImGuiID currentWindowId();
const char* currentWindowName();

ImGuiWindow* findWindowByName(const char* name);

struct WindowPlacement {
  ImVec2 pos;
  ImVec2 size;
};
// The placement a window of that name had in the last frame it was drawn.
std::optional<WindowPlacement> findWindowPlacement(const char* name);

// Forgets every window's saved settings; the windows stay where they are.
void clearWindowSettings();
// Places the windows that keep settings (no child windows), back to front, in a cascade of
// five steps of 24 px from (40, 90), each min(display - (60, 120), (600, 520)) in size.
void cascadeWindows(ImVec2 display);

// The open state the caller asked for the next item (the library's next-item-open request).
std::optional<bool> nextItemOpenRequest();
// The identifier of the last item drawn.
ImGuiID lastItemId();
bool currentTableSortable();
// The button's last press moved the mouse beyond the library's drag threshold; still true in the
// frame of its release.
bool mouseDragPastThreshold(ImGuiMouseButton button);

// Closes every open popup (the library's popups over no reference window).
void closeAllPopups();

// Ends what an exception left begun in the current window (tables, tab bars, tree nodes, groups,
// identifiers, colours, style variables, fonts), so that the window can end.
void recoverWindowStacks();
// Ends every window, child and stack left begun in the frame, so that the frame can end.
void recoverFrameStacks();
// Empty when everything begun in the frame has ended; else what is still open.
std::string openInterfaceStacks();

}  // namespace pelk
