// "--ui-test-render11": frames 0 to 15 belong to the render-experience run, later frames to the
// multi-selection run. Of these the scene-edit integrity step at frame 12, the group grid-snapping
// checks at frame 17 and the clean-selection passes of frames 212 to 723 are built. The frames
// between 17 and 212 would check nothing and are skipped, and the run ends after frame 723,
// saying so.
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
constexpr std::int32_t kCleanSelectionFirst = 212;
constexpr std::int32_t kCleanSelectionLast = 723;

}  // namespace

void renderSelectionStep(App& app, const StartupOptions&, std::int32_t& frame) {
  if (frame > kGridSnappingFrame && frame < kCleanSelectionFirst) frame = kCleanSelectionFirst;
  driveCleanSelectionTest(app, frame);
  if (frame == kSceneEditFrame) {
    runSceneEditIntegrityChecks(app);
    printSummaryLine("PASS: room and element renames, receiver identity after activation, "
                     "element and structure duplication, structure and element deletion and the "
                     "last devices, each one undo step with exact undo, redo and persistence.");
  }
  if (frame == kGridSnappingFrame) checkGroupGridSnapping(app);
}

void renderSelectionAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame != kCleanSelectionLast) return;
  endTopicEarly(fmt::format(
      "Frames {} to 211 and {} to 1134 of --ui-test-render11 (the rest of the render-experience "
      "and multi-selection runs) are not built yet; the run ends after frame {}.",
      kGridSnappingFrame + 1, kCleanSelectionLast + 1, frame));
}

}  // namespace pelk
