#pragma once
#include <glm/vec2.hpp>

namespace pelk {

struct App;

// View framing (src/app/view_framing.cpp). Frames the selection in both views; false with
// nothing selected, or while the local field or the combined-field switch is on.
bool focusSelection(App& app);
void fitPlanToSelection(App& app, glm::vec2 canvasSize);
void fitSceneToSelection(App& app, glm::vec2 viewSize);  // target and distance; yaw and pitch stay
void focusLocalVolume(App& app);
void focusCombinedField(App& app);
// Brings the probe's values up to date; `force` skips the 50 ms throttle. Throws
// std::invalid_argument "Invalid saved radio map settings" when it must recompute with
// settings that fail their validity test.
void refreshRadioProbe(App& app, bool force);
// Recomputes the receiver paths, the coverage values and the preview (app_coverage.cpp);
// a failure becomes the status text and leaves no coverage.
bool updateField(App& app);
// Commands of the frame (src/app/app_escape.cpp, app_field_clock.cpp).
// Escape: the armed placement, a group drag, a furniture drag and the current tool end.
void cancelInteraction(App& app);
// The playback clock by the frame time dt in s: the 2D field, the architectural field or the
// pulse view.
void advanceFieldClock(App& app, float dt);

}  // namespace pelk
