/*
 * Turns a failed interface check into evidence on disk and an exception, and saves the offscreen
 * scene image on request. The state line is gathered from the App and the simulated cursor at the
 * moment of failure.
 */
#include "validation/failure_capture.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "app/app.hpp"
#include "app/coverage_state.hpp"
#include "platform/safe_file.hpp"
#include "render/frame_pixels.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {

std::string uiFailureState(App& app, int32_t frame) {
  const FieldStepper& field = app.renderer.field;
  // Steps times step length: 200 steps of 0.05 would print as 10, to be read against the requested
  // time.
  const double simulated = double(field.stepCount) * double(field.study.dt);
  const Receiver& receiver = app.document.project.currentReceiver;
  const glm::vec2 target = app.mainWindow.barAnchors.reflectionsSwitch;
  return fmt::format(
      "Frame {} reflections {} paths {} receiver {:g},{:g} simulated {:g} requested {:g} mouse "
      "{:g},{:g} target {:g},{:g}\n",
      frame, app.document.project.reflections ? 1 : 0, app.coverage.receiverPaths.size(),
      receiver.position.x, receiver.position.y, simulated, app.waveField.fieldTime, simulatedCursor.x,
      simulatedCursor.y, target.x, target.y);
}

void dumpUiFailure(App& app, int32_t frame, bool condition, std::string_view message) {
  // Callers build the message before this test, so whatever it reads must be valid even when the
  // condition holds.
  if (condition) return;
  // Both files are written before the throw, which leaves the function at once.
  captureScreenshot(app.renderer, validationPath("ui-failure.bmp"));
  writeResultFile("ui-failure.txt", uiFailureState(app, frame));
  throw std::runtime_error(fmt::format("UI frame {}: {}", frame, message));
}

void saveExportFrameBmp(App& app, const std::filesystem::path& path) {
  const GlTexture& scene = app.renderer.sceneTexture;
  const std::vector<std::uint8_t> bgra = app.renderer.readExportFrame(scene);
  replaceFileSafely(path, encodeScreenshotBmp(scene.width, scene.height, bgra));
}

}  // namespace pelk
