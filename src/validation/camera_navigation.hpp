#pragma once
// What the camera navigation runs share: the scene's projection read back as they check it, the
// small-object fixture they install, and the camera record they compare.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <string>

#include "app/view_mode.hpp"
#include "model/project.hpp"
#include "render/orbit_camera.hpp"

namespace pelk {

struct App;

// Clip coordinates of a world point (y up) under a row-vector view-projection stored by rows.
glm::vec4 clipOf(const std::array<float, 16>& viewProjection, glm::vec3 world);
glm::vec3 ndcOf(const std::array<float, 16>& viewProjection, glm::vec3 world);

// The 3D viewport pixel of a world point, through the last scene render's view-projection.
glm::vec2 sceneScreenPoint(App& app, glm::vec3 world);
// The world point that projects exactly to `pixel` at `ndcDepth`.
glm::vec3 sceneUnproject(App& app, glm::vec2 pixel, float ndcDepth);

// An empty project without emitter or receiver holding one 0.1 x 0.12 x 0.1 m object at (4, 3).
Project smallObjectProject(const std::string& id, const std::string& name);
FurnitureObject smallFurniture(const std::string& id, const std::string& name, PlanPoint corner,
                               glm::vec3 size);
// The 8 x 6 m room of walls "w0" to "w3" without emitter or receiver.
Project wallRoomProject();
// A wall from a to b with the default wall values.
Wall fixtureWall(const std::string& id, PlanPoint a, PlanPoint b);

// The start of each pass: no floating window, `fixture` installed with a default workspace, no
// field playing, no coverage, no wave animation or legend, `language` for the interface.
void startNavigationPass(App& app, const Project& fixture, ViewMode viewMode, int language);

// The plan's zoom and pan exactly these.
bool planViewIs(App& app, float zoom, glm::vec2 pan);

// Every member equal, exactly.
bool sameCamera(const OrbitCamera& a, const OrbitCamera& b);

// Queues a wheel of `notches` (positive zooms in) with the pointer at `at`.
void wheelAt(App& app, glm::vec2 at, float notches);

}  // namespace pelk
