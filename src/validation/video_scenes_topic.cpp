// "--ui-test-video-scenes": every showcase scene of the sample catalogue in turn, five frames
// each, opened in French in the split view and captured on its fifth frame.
#include <fmt/format.h>

#include <stdexcept>
#include <vector>

#include "app/app.hpp"
#include "app/app_project_commands.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "field2d/convergence_study.hpp"
#include "files/sample_catalog.hpp"
#include "i18n/translation.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Scene n owns frames 5n to 5n + 4: the step opens it on the first and the capture runs after the
// last. Both functions divide by this constant, so they stay in phase.
constexpr std::int32_t kFramesPerScene = 5;

// Filled by the step at frame 0 and read by both functions afterwards, so the order of the
// catalogue at that frame fixes the scene numbers.
std::vector<std::filesystem::path>& scenes() {
  static std::vector<std::filesystem::path> files;
  return files;
}

}  // namespace

void videoScenesStep(App& app, const StartupOptions&, std::int32_t& frame) {
  if (frame == 0) {
    scenes().clear();
    for (const SampleInfo& sample : loadSampleCatalog("examples/showcase"))
      scenes().push_back(sample.file);
    if (scenes().empty()) throw std::runtime_error("No showcase scenes available for rendering");
  }
  // With three scenes, frame 14 still gives index 2, and frame 15 gives index 3 and asks the loop
  // to quit, after the last capture has been taken.
  const size_t index = size_t(frame / kFramesPerScene);
  if (index >= scenes().size()) {
    app.shell.loopQuitRequested = true;
    return;
  }
  if (frame % kFramesPerScene != 0) return;
  interfaceLanguage = 0;
  // The view, the fit request and the wave time are set after the open, so they override whatever
  // the opened project brings with it.
  openWorkspace(app, scenes()[index]);
  app.mainWindow.viewMode = ViewMode::split;
  app.plan.fitPlanRequested = true;
  app.waveField.fieldPlaying = false;
  app.waveField.fieldTime = 18.0f;
}

void videoScenesAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  if (frame % kFramesPerScene != kFramesPerScene - 1) return;
  // One-based number for the file name: frame 4 gives scene 1, frame 9 scene 2. The frame that
  // requests the quit is a multiple of five and returns above, so no number goes past the list.
  const std::int32_t scene = frame / kFramesPerScene + 1;
  captureScreenshot(app.renderer,
                    validationPath(fmt::format("video-scene-{}.bmp", scene)));
  if (size_t(scene) == scenes().size())
    printSummaryLine(fmt::format("PASS: {} showcase scenes opened and captured.", scene));
}

}  // namespace pelk
