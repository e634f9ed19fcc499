/*
 * Sets up label passes and cuts out the pixels they are judged by. startLabelPass builds on
 * startNavigationPass and then overrides view settings, camera and simulated cursor. The rectangle
 * helpers give the plan canvas or the 3D viewport, and captureLabelViewport turns such a rectangle
 * into a tightly packed crop of the back buffer.
 */
#include "model/project.hpp"
#include "validation/label_visibility.hpp"

#include <imgui.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_settings.hpp"
#include "i18n/translation.hpp"
#include "render/renderer.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/simulated_input.hpp"

namespace pelk {

void startLabelPass(App& app, const Project& fixture, ViewMode viewMode, int language) {
  startNavigationPass(app, fixture, viewMode, language);
  app.viewSettings.clean = false;
  app.viewSettings.revealInterior = false;
  app.viewSettings.cutaway = false;
  app.renderer.camera = OrbitCamera{.yaw = 0.75f, .pitch = 1.0f, .distance = 14.0f};
  simulatedCursor = {5.0f, 5.0f};
}

ScreenRect planCanvasRect(App& app) {
  return {app.plan.planCanvasPos.x, app.plan.planCanvasPos.y, app.plan.planCanvasSize.x,
          app.plan.planCanvasSize.y};
}

ScreenRect sceneViewportRect(App& app) {
  return {app.sceneView.sceneViewportMin.x, app.sceneView.sceneViewportMin.y,
          app.sceneView.sceneViewportSize.x, app.sceneView.sceneViewportSize.y};
}

std::vector<std::uint8_t> captureLabelViewport(App& app, ScreenRect rect,
                                               std::string_view readbackLabel,
                                               std::string_view invalid) {
  const ImVec2 origin = ImGui::GetCurrentContext() ? ImGui::GetMainViewport()->Pos : ImVec2(0, 0);
  const auto whole = [](float v) { return long(std::trunc(v)); };
  // Moves the rectangle from desktop to main-viewport coordinates and trims it. With x = 10.6,
  // origin 0 and width 300.9, left is 11 and width 298, so columns 11 to 308 are read.
  const long left = whole(rect.x - origin.x) + 1;
  const long top = whole(rect.y - origin.y) + 1;
  const long width = whole(rect.width) - 2;
  const long height = whole(rect.height) - 22;
  const GlTexture& frame = app.renderer.backBuffer;
  // Must hold before the copy, as the loop below indexes the pixels without checks.
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > long(frame.width) ||
      top + height > long(frame.height))
    throw std::runtime_error(std::string(invalid));
  // The back buffer still holds the last frame: the interface is drawn into it anew only after
  // this step.
  const std::vector<std::uint8_t> bgra = app.renderer.readExportFrame(frame);
  app.renderer.check(readbackLabel);
  std::vector<std::uint8_t> crop(std::size_t(width * height) * 4);
  for (long row = 0; row < height; ++row) {
    // Source rows lie frame.width pixels apart, crop rows only width pixels.
    const std::uint8_t* from = bgra.data() + (std::size_t(top + row) * frame.width + left) * 4;
    std::uint8_t* to = crop.data() + std::size_t(row * width) * 4;
    for (long x = 0; x < width; ++x) {
      to[x * 4 + 0] = from[x * 4 + 0];
      to[x * 4 + 1] = from[x * 4 + 1];
      to[x * 4 + 2] = from[x * 4 + 2];
      // A fixed alpha lets crops be compared by colour alone.
      to[x * 4 + 3] = 255;
    }
  }
  return crop;
}

}  // namespace pelk
