#pragma once
// Input of the topic runs, given the way a user gives it: each primitive writes into the App's
// input record of the coming frame, which the main loop copies into the interface library before
// the frame starts. A step begins with `beginInputStep` and ends with `endInputStep`, which puts
// the mouse at `simulatedCursor`; a click is a press in one step and a release in a later one.
//
// Aiming uses what the previous frame recorded while drawing (plan canvas corner, zoom and pan,
// the 3D viewport and the scene's view-projection), so a step that changes the view aims in a
// later step.
#include <glm/vec2.hpp>

#include <cstdint>
#include <string_view>

#include "model/elements.hpp"

namespace pelk {

struct App;

// The position the scripted runs treat as the mouse; starts at (1, 1).
extern glm::vec2 simulatedCursor;

// The hidden window never gets the focus from the system: the step keeps it focused.
void beginInputStep(App& app);
void endInputStep(App& app);
// A topic's frame step, `Frame(app, frame)`, between the two.
template <void (*Frame)(App&, int32_t&)>
void withInput(App& app, int32_t& frame) {
  beginInputStep(app);
  Frame(app, frame);
  endInputStep(app);
}

void pressMouseAt(App& app, glm::vec2 screen);  // moves only simulatedCursor
void releaseMouse(App& app);
void clickPlanPoint(App& app, PlanPoint p, bool down);
void pressPlanPoint(App& app, PlanPoint p);
void pressScreenPoint(App& app, glm::vec2 screen);
// Ctrl and the key (an SDL scancode) together, both down or both up.
void sendCtrlKey(App& app, int32_t scancode, bool down);

// The centre of the control that the last frame drew under `key` (label, shown text or "##"
// identifier, as the widget layer recorded it); fails the run at `frame` when none was drawn.
glm::vec2 recordedControlCentre(App& app, int32_t frame, std::string_view key);

// Plan metres to the screen pixel where the plan canvas draws them.
glm::vec2 planToScreen(App& app, PlanPoint p);
// A plan point lifted to `height` to the screen pixel of the 3D viewport; no clipping, so only
// points in view mean anything.
glm::vec2 worldToScreen(App& app, PlanPoint p, float height);

}  // namespace pelk
