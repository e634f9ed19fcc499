#pragma once
// The scene-editing chapter of "--ui-test-scene-edit", frames 2700 to 2845, in three parts: drags
// in the 3D view (2700-2753), receivers, selection clicks and interaction modes (2755-2803), and
// door orientation (2806-2843). Every drag is a press (frame n), a move (n + 1) and a release
// (n + 2), checked in frame n + 3.
#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

#include "model/elements.hpp"

namespace pelk {

struct App;

void driveSceneEditDrags(App& app, std::int32_t frame);
void driveSceneEditReceivers(App& app, std::int32_t frame);
void driveSceneEditDoors(App& app, std::int32_t frame);

// Step `step` (0 press at `at`, 1 move by `move`, 2 release) of a drag.
void dragStep(App& app, std::int32_t step, glm::vec2 at, glm::vec2 move);
// The camera the chapter's 3D steps aim through: yaw -1, pitch 0.8, target at the origin.
void aimSceneCamera(App& app, float distance);
// Plan geometry and the receiver's paths again after a direct change of the project.
void refreshScene(App& app);
float planDistance(PlanPoint a, PlanPoint b);
// A box of permittivity 2 and conductivity 0.008 S/m with the field flag on and a new identifier.
FurnitureObject sceneBox(std::string name, PlanPoint corner, glm::vec2 size, float height);

}  // namespace pelk
