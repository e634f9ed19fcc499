#pragma once
#include <glm/vec2.hpp>

#include "ui/panel_records.hpp"

namespace pelk {

struct App;

// The view buttons of the 3D toolbar: turning one of these views on turns the other two off.
void toggleArchitecturalField(const PanelRecords& r);
void toggleLocalField(const PanelRecords& r);
void toggleRadioMap(const PanelRecords& r);
// The 3D radio map's controls (src/ui/radio_map_controls.cpp) and its inspection probe
// (src/app/app_radio_probe.cpp, src/ui/radio_map_ui.cpp).
// The map's settings, study area, contrast and the probe's controls, in the current window.
void radioMapControls(const PanelRecords& r);
// One line of the build's state with its progress, Pause / Resume and "Rebuild map".
void radioMapFeedback(const PanelRecords& r);
void radioMapPointDetails(const PanelRecords& r);
// Draws the probe, its handle, the study box and the explained paths over the scene image at
// `min` of `size` and places or drags the probe; true while it holds the mouse.
bool radioMapProbeOverlay(const PanelRecords& r, glm::vec2 min, glm::vec2 size, bool mayClick);
// The 3D view tools (src/ui/view_tools.cpp).
void viewToolsWindow(const PanelRecords& r);
void heightSliceControls(const PanelRecords& r);
// True while the handle holds the mouse.
bool heightSliceHandle(const PanelRecords& r, glm::vec2 min, glm::vec2 size, bool interactive);
// True when it used the mouse this frame.
bool sectionProbe(const PanelRecords& r, glm::vec2 min, glm::vec2 size, bool interactive);
void toggleHeightSlice(const PanelRecords& r);
void displaySettings(const PanelRecords& r);

}  // namespace pelk
