/*
 * Converts world points to viewport pixels and back, builds small fixture projects, and brings the
 * app to a known state for runs driven by simulated input. Projection goes from clipOf through
 * ndcOf to sceneScreenPoint, and sceneUnproject inverts the same matrix. Both directions read the
 * matrix and viewport held by the app at the time of the call, so after a camera change they are
 * only current once the scene has been rendered again.
 */
#include "app/app_workspace.hpp"
#include "app/view_mode.hpp"
#include "field2d/convergence_study.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "validation/camera_navigation.hpp"

#include <fmt/format.h>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "app/app.hpp"
#include "app/preference_commands.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_settings.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "render/renderer.hpp"
#include "validation/simulated_input.hpp"

namespace pelk {

glm::vec4 clipOf(const std::array<float, 16>& m, glm::vec3 p) {
  glm::vec4 clip;
  // The point is a row vector with w = 1, so component c sums column c of the matrix and the row
  // starting at index 12 adds the translation.
  for (int c = 0; c < 4; ++c)
    clip[c] = p.x * m[size_t(c)] + p.y * m[size_t(4 + c)] + p.z * m[size_t(8 + c)] +
              m[size_t(12 + c)];
  return clip;
}

glm::vec3 ndcOf(const std::array<float, 16>& m, glm::vec3 p) {
  // The point must lie in front of the camera: a negative w flips the signs and w = 0 gives no
  // finite result.
  const glm::vec4 clip = clipOf(m, p);
  return glm::vec3(clip) / clip.w;
}

glm::vec2 sceneScreenPoint(App& app, glm::vec3 world) {
  const glm::vec3 ndc = ndcOf(app.renderer.viewProjection, world);
  // Pixel y grows downwards, hence 1 - ndc.y. With a viewport 800 wide starting at x = 100, ndc.x
  // = 0.5 lands on 100 + 1.5 * 400 = 700.
  return {app.sceneView.sceneViewportMin.x + (ndc.x + 1.0f) * app.sceneView.sceneViewportSize.x * 0.5f,
          app.sceneView.sceneViewportMin.y + (1.0f - ndc.y) * app.sceneView.sceneViewportSize.y * 0.5f};
}

glm::vec3 sceneUnproject(App& app, glm::vec2 pixel, float ndcDepth) {
  // Rows of the stored matrix are the columns of the column-vector form.
  glm::mat4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = app.renderer.viewProjection[size_t(r * 4 + c)];
  // Undoes sceneScreenPoint: in that same viewport, pixel 700 gives 600 / 800 * 2 - 1 = 0.5.
  const glm::vec4 ndc((pixel.x - app.sceneView.sceneViewportMin.x) /
                              app.sceneView.sceneViewportSize.x * 2.0f -
                          1.0f,
                      1.0f - (pixel.y - app.sceneView.sceneViewportMin.y) /
                                 app.sceneView.sceneViewportSize.y * 2.0f,
                      ndcDepth, 1.0f);
  const glm::vec4 world = glm::inverse(m) * ndc;
  return glm::vec3(world) / world.w;
}

FurnitureObject smallFurniture(const std::string& id, const std::string& name, PlanPoint corner,
                               glm::vec3 size) {
  FurnitureObject object;
  object.id = id;
  object.name = name;
  object.pos = corner;
  object.size = {size.x, size.y};
  object.height = size.z;
  object.epsilon = 2.0f;
  object.sigma = 0.008f;
  object.fieldEnabled = true;
  object.automaticName = false;
  return object;
}

Wall fixtureWall(const std::string& id, PlanPoint a, PlanPoint b) {
  Wall wall;
  wall.id = id;
  wall.a = a;
  wall.b = b;
  return wall;
}

Project wallRoomProject() {
  Project p = blankProject();
  const std::array<PlanPoint, 4> corners = {{{0.0f, 0.0f}, {8.0f, 0.0f}, {8.0f, 6.0f}, {0.0f, 6.0f}}};
  // The modulo closes the loop: w3 runs from corner 3 back to corner 0.
  for (size_t i = 0; i < corners.size(); ++i)
    p.walls.push_back(
        fixtureWall(fmt::format("w{}", i), corners[i], corners[(i + 1) % corners.size()]));
  return p;
}

Project smallObjectProject(const std::string& id, const std::string& name) {
  Project p;
  p.hasEmitter = false;
  p.hasReceiver = false;
  // The primary source exists as a member even without an emitter, so it is switched off and
  // hidden too.
  p.primarySource.enabled = false;
  p.primarySource.visible = false;
  p.furniture = {smallFurniture(id, name, {4.0f, 3.0f}, {0.1f, 0.12f, 0.1f})};
  return p;
}

void startNavigationPass(App& app, const Project& fixture, ViewMode viewMode, int language) {
  for (WindowFlag& flag : windowFlags(app)) flag.open = false;
  // The reset comes before the view settings below because it installs a default workspace, which
  // could otherwise overwrite them.
  resetProject(app, fixture, false);
  app.mainWindow.viewMode = viewMode;
  app.waveField.fieldPlaying = false;
  app.plan.showCoverage = false;
  app.viewSettings.visible = false;  // the wave animation
  app.viewSettings.legend = false;
  interfaceLanguage = language;
}

bool planViewIs(App& app, float zoom, glm::vec2 pan) {
  return app.plan.planZoom == zoom && app.plan.planPan.x == pan.x && app.plan.planPan.y == pan.y;
}

bool sameCamera(const OrbitCamera& a, const OrbitCamera& b) {
  return a.yaw == b.yaw && a.pitch == b.pitch && a.distance == b.distance && a.pan == b.pan;
}

void wheelAt(App& app, glm::vec2 at, float notches) {
  simulatedCursor = at;
  moveMouse(app.input, at);
  // Adds to the wheel, so several calls before the input is consumed accumulate.
  app.input.wheel += notches;
}

}  // namespace pelk
