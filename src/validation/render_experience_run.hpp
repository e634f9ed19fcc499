#pragma once
// The later frames of the render-experience run (render_experience_topic.cpp): the "3D tools"
// window, the section inspection cases and the popup layout checks.
#include <cstdint>

namespace pelk {

struct App;

inline constexpr int kInspectionCases = 24;  // 3 section axes x 2 layouts x 2 languages x 2 zooms

// Frame 5: the field section on, the window's sections set and the window sized.
void prepareToolsWindow(App& app);
// Frame 8: the section, layout, language and zoom of the current case.
void setUpInspectionCase(App& app);
// Frame 10: presses on the section's fixture point as the last frame drew it.
void deliverInspectionClick(App& app);
// Frame 11: releases and checks the measurement; true while cases remain.
bool checkInspectionCase(App& app);

// Frame 14, inside the interface frame: the popups' minimum width in both languages, then no
// action-button label clipped since the run began. Leaves English selected.
void checkPopupLayouts();

}  // namespace pelk
