#pragma once
// What the furniture-label and room-label runs share: their pass set-up in the 8 x 6 m room and
// the crop of the last frame's pixels they judge labels by.
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/view_mode.hpp"
#include "model/project.hpp"

namespace pelk {

struct App;

// A pass begins: no floating window, `fixture` installed with a fresh workspace, the view mode,
// nothing playing, no coverage, animation, legend, clean view, fading or cutaway, the fixed
// camera, the mouse in the corner and the language (1 English, 0 French).
void startLabelPass(App& app, const Project& fixture, ViewMode viewMode, int language);

// The screen rectangle a crop is taken from, in interface pixels.
struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};
ScreenRect planCanvasRect(App& app);
ScreenRect sceneViewportRect(App& app);

// The last frame's interface pixels inside `rect` (less a 1-pixel border and the bottom 21 rows,
// where status texts change) as B, G, R, 255 bytes, row by row. Throws `invalid` when the crop
// does not lie inside the frame; GPU errors carry `readbackLabel`.
std::vector<std::uint8_t> captureLabelViewport(App& app, ScreenRect rect,
                                               std::string_view readbackLabel,
                                               std::string_view invalid);

}  // namespace pelk
