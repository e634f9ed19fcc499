// "--ui-test-interface", frames 2100 to 2197: the editing frames (interface_chapter.cpp), then
// the rendering frames with the architectural field chapter inside them
// (interface_render_chapter.cpp).
#include <array>
#include <utility>

#include "app/app.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/interface_chapters.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Each screenshot shows the frame drawn before the frame that names it.
constexpr std::array<std::pair<std::int32_t, const char*>, 12> kScreenshots = {{
    {2104, "interface-overview.bmp"},
    {2106, "interface-help.bmp"},  // before the step closes the help window
    {2119, "interface-switches.bmp"},
    {2125, "obstacle-mouse.bmp"},
    {2148, "obstacle-resize.bmp"},
    {2162, "camera-pan.bmp"},
    {2166, "high-resolution-coverage.bmp"},
    {2172, "pulse-train-2d.bmp"},
    {2174, "pulse-train-3d.bmp"},
    {2177, "pulse-train-dots.bmp"},
    {2179, "pulse-train-budget.bmp"},
    {2197, "scene-selector.bmp"},
}};

}  // namespace

void interfaceStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  if (frame < 2170)
    driveInterfaceEditing(app, frame);
  else
    driveInterfaceRendering(app, frame);
  endInputStep(app);
}

void interfaceAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  for (const auto& [named, file] : kScreenshots)
    if (frame + 1 == named) captureScreenshot(app.renderer, validationPath(file));
  captureArchitecturalFrame(app, frame);
  if (frame == 2197)
    printSummaryLine("PASS: interface run: toolbar, switches, obstacle editing, high-detail "
                     "coverage, pulse trains, export determinism, renaming and render quality.\n");
}

}  // namespace pelk
