#pragma once
#include <imgui.h>

namespace pelk {

// The vector pictograms of the interface, drawn with the draw list in one colour at any size;
// an icon is its integer code.
struct Icon {
  enum Code : int {
    Pointer = 0,
    Wall = 1,
    Door = 2,
    Window = 3,
    Emitter = 4,
    Receiver = 5,
    Inspect = 6,
    Add = 7,
    Open = 8,
    Save = 9,
    More = 10,
    Explore = 11,
    Tiles = 12,
    Info = 13,
    Plan = 14,
    Cube = 15,
    Panels = 16,
    Undo = 17,
    Redo = 18,
    Play = 19,
    Pause = 20,
    Restart = 21,
    Fit = 22,
    Cancel = 23,
    Delete = 24,
    Settings = 25,
    Grid = 26,
    Measure = 27,
    Text = 28,
    Room = 29,
    Furniture = 30,
    Layers = 31,
    Chart = 32,
    Route = 33,
    View = 34,
    Export = 35,
    Time = 36,
    Palette = 37,
    Confirm = 38,
  };
};
inline constexpr int kIconCount = 39;

// Draws the icon in the square box of `size` px at `topLeft` on the current window's draw list;
// any other code draws nothing.
void drawIcon(int icon, ImVec2 topLeft, float size, ImU32 colour);
// The same on a given draw list.
void drawIcon(ImDrawList* drawList, int icon, ImVec2 topLeft, float size, ImU32 colour);
// The accent index of an icon's colour.
int iconAccent(int icon);
// The icon of a button, chosen from its English label, so an action shows one pictogram in
// both languages.
int actionIcon(const char* label);

}  // namespace pelk
