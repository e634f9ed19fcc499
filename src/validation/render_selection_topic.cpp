// "--ui-test-render11": frames 0 to 15 belong to the render-experience run, later frames to the
// multi-selection run. Of these only the two checks without simulated input are built: the
// scene-edit integrity step at frame 12 and the group grid-snapping checks at frame 17. The other
// frames do nothing, and the run ends after frame 17, saying so, instead of running frames that
// check nothing.
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "validation/topic_steps.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kSceneEditFrame = 12;
constexpr std::int32_t kGridSnappingFrame = 17;

}  // namespace

void renderSelectionStep(App& app, const StartupOptions&, std::int32_t& frame) {
  if (frame == kSceneEditFrame) {
    runSceneEditIntegrityChecks(app);
    printSummaryLine("PASS: room and element renames, receiver identity after activation, "
                     "element and structure duplication, structure and element deletion and the "
                     "last devices, each one undo step with exact undo, redo and persistence.");
  }
  if (frame == kGridSnappingFrame) checkGroupGridSnapping(app);
}

void renderSelectionAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame != kGridSnappingFrame) return;
  endTopicEarly(fmt::format(
      "Frames {} to 1134 of --ui-test-render11 (the rest of the render-experience and "
      "multi-selection runs) are not built yet; the run ends after frame {}.",
      kGridSnappingFrame + 1, frame));
}

}  // namespace pelk
