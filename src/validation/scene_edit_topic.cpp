// "--ui-test-scene-edit", frames 2700 to 2845: the scene-editing chapter.
#include "validation/scene_edit_chapters.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {

// The input step is opened and closed on every call, even on frames 2754, 2804 and 2805, which lie
// between the ranges and call no driver. Ranges must stay apart, so that one frame never gets
// input from two drivers.
void sceneEditStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  if (frame <= 2753) driveSceneEditDrags(app, frame);
  if (frame >= 2755 && frame <= 2803) driveSceneEditReceivers(app, frame);
  if (frame >= 2806) driveSceneEditDoors(app, frame);
  endInputStep(app);
}

// Prints on frame 2845 alone.
void sceneEditAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 2845)
    printSummaryLine("PASS: scene editing: 3D drags of seven element kinds, appliance kinds, "
                     "orbit without edits, rotated resize, Escape, receivers, selection clicks, "
                     "interaction modes and door orientation.\n");
}

}  // namespace pelk
