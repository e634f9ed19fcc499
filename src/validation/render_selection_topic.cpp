// "--ui-test-render11": frames 0 to 15 belong to the render-experience run, later frames to the
// multi-selection run. The first includes the scene-edit integrity step at frame 12 and the popup
// checks inside frame 14's interface frame; the multi-selection run checks frames 16 to 207 and
// hosts the clean-selection passes of frames 212 to 723, the room-label passes of 728 to 887 and
// the furniture-label passes of 892 to 1131.
#include "app/command_line.hpp"
#include "validation/render_experience_run.hpp"
#include "validation/topic_steps.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kSceneEditFrame = 12;
constexpr std::int32_t kPopupLayoutFrame = 14;
constexpr std::int32_t kMultiSelectionFirst = 16;

}  // namespace

void renderSelectionStep(App& app, const StartupOptions&, std::int32_t& frame) {
  if (frame >= kMultiSelectionFirst)
    driveMultiSelectionTest(app, frame);
  else
    driveRenderExperienceTest(app, frame);
  if (frame == kSceneEditFrame) {
    runSceneEditIntegrityChecks(app);
    printSummaryLine("PASS: room and element renames, receiver identity after activation, "
                     "element and structure duplication, structure and element deletion and the "
                     "last devices, each one undo step with exact undo, redo and persistence.");
  }
}

void renderSelectionDuringFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == kPopupLayoutFrame) checkPopupLayouts();
}

void renderSelectionAfterFrame(App&, const StartupOptions&, std::int32_t) {}

}  // namespace pelk
