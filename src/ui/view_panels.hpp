#pragma once
#include <glm/vec2.hpp>

namespace pelk {

struct App;

// The view buttons of the 3D toolbar: turning one of these views on turns the other two off.
void toggleArchitecturalField(App& app);
void toggleLocalField(App& app);
void toggleRadioMap(App& app);
// The 3D radio map's controls (src/ui/radio_map_controls.cpp) and its inspection probe
// (src/app/app_radio_probe.cpp, src/ui/radio_map_ui.cpp).
// The map's settings, study area, contrast and the probe's controls, in the current window.
void radioMapControls(App& app);
// One line of the build's state with its progress, Pause / Resume and "Rebuild map".
void radioMapFeedback(App& app);
void radioMapPointDetails(App& app);
// Draws the probe, its handle, the study box and the explained paths over the scene image at
// `min` of `size` and places or drags the probe; true while it holds the mouse.
bool radioMapProbeOverlay(App& app, glm::vec2 min, glm::vec2 size, bool mayClick);
// The 3D view tools (src/ui/view_tools.cpp).
void viewToolsWindow(App& app);
void heightSliceControls(App& app);
// True while the handle holds the mouse.
bool heightSliceHandle(App& app, glm::vec2 min, glm::vec2 size, bool interactive);
// True when it used the mouse this frame.
bool sectionProbe(App& app, glm::vec2 min, glm::vec2 size, bool interactive);
void toggleHeightSlice(App& app);
void displaySettings(App& app);

}  // namespace pelk
