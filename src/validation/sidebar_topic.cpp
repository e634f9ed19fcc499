// "--ui-test-sidebar", frames 0 to 49: the sidebar's three activities reached with the mouse in
// French and English, the contextual emitter panel, the scene tree, the visible-layers popup and
// the architectural view, then the one-card-at-a-time mode navigated by its headers; no button
// label may be clipped.
#include <fmt/format.h>

#include <array>

#include "app/app_selection.hpp"
#include "app/brochure_capture_state.hpp"
#include "app/app.hpp"
#include "app/inspector_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_settings.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "interface/remembered_sections.hpp"
#include "model/elements.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kAccordionFrame = 40;
constexpr std::int32_t kLastFrame = 49;
// Six of the captures fall in the first pass, each placed after the steps that set up its view; 39
// is step 19 of the second pass and so repeats the architectural view in the other language.
constexpr std::array<std::int32_t, 7> kCaptureFrames = {2, 6, 10, 13, 16, 19, 39};

// The centre of a control drawn in the last frame.
glm::vec2 itemCentre(std::string_view key) {
  // The lookup reads what the previous frame recorded and gives null for a control that frame did
  // not draw, so the check has to come before the two dereferences.
  const RecordedItem* item = findRecordedItem(recordedItems(), key);
  expect(item != nullptr, fmt::format("Sidebar control \"{}\" was not drawn", key));
  return {(item->min.x + item->max.x) * 0.5f, (item->min.y + item->max.y) * 0.5f};
}

// Undoes what the contextual steps opened: the selection, the emitter section and the scene tree.
void leaveContext(App& app) {
  app.selection.selectedId.clear();
  app.inspector.openEmitterSection = false;
  app.selector.sceneSelectorOpen = false;
}

}  // namespace

// Runs before the frame is drawn and only prepares input and state; sidebarAfterFrame judges the
// result. Frames below 40 run the same 20-step script twice, once per language, so frame 23 is
// step 3 of the second pass.
void sidebarStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  app.mainWindow.activityChooserOpen = false;
  labelAuditActive = true;
  interfaceLanguage = frame < 20 ? 0 : 1;
  if (frame < kAccordionFrame) {
    switch (frame % 20) {
      case 0:
        app.document.project.applyBrochureFrenchNames(app.brochure.frenchNames);
        // Step 17 leaves tab 1 selected. Without this reset the second pass would find tab 1 at
        // its Waves check even if the click had done nothing.
        app.inspector.inspectorTab = 0;
        app.plan.visibleLayersPopupOpen = false;
        app.selection.selectedId.clear();
        break;
      case 3:
        // The same key is used in both languages, so the record must answer to it whatever text is
        // shown.
        pressMouseAt(app, itemCentre("Waves"));
        break;
      case 7:
        pressMouseAt(app, itemCentre("Analyze"));
        break;
      case 4:
      case 8:
        releaseMouse(app);
        break;
      // The press is step 3 and the release step 4, so the frames of steps 4 and 5 have handled
      // the click by now.
      case 6: expect(app.inspector.inspectorTab == 1, "Waves activity click failed"); break;
      case 10: expect(app.inspector.inspectorTab == 2, "Analyze activity click failed"); break;
      case 11:
        select(app, ElementKind::emitter, 0, app.document.project.primarySource.id);
        app.selector.sceneSelectorOpen = true;
        break;
      case 14:
        app.plan.visibleLayersPopupOpen = true;
        app.selector.sceneSelectorOpen = false;
        break;
      case 17:
        app.inspector.inspectorTab = 1;
        app.viewSettings.architecturalVolume = true;
        // Escape is held for one frame only; step 18 lifts it before the capture of step 19.
        setKey(app.input, kScancodeEscape, true);
        break;
      case 18: setKey(app.input, kScancodeEscape, false); break;
      default:
        break;
    }
  } else {
    app.inspector.inspectorTab = 1;
    app.viewSettings.architecturalVolume = false;
    leaveContext(app);
    // Done once, because later clicks on card headers have to be able to change the open card. The
    // id comes from the records of frame 39, or is 0 if "Display" was not drawn there.
    if (frame == kAccordionFrame) {
      accordion = true;
      const RecordedItem* first = findRecordedItem(recordedItems(), "Display");
      accordionOpenId = first ? first->id : 0;
    }
    if (frame == 42) pressMouseAt(app, app.inspector.particlesCardPoint);
    // Aims with the records of frame 45, drawn after the click released at frame 43, so the point
    // matches the layout which that click left.
    if (frame == 46) pressMouseAt(app, itemCentre("Wave appearance"));
    if (frame == 43 || frame == 47) releaseMouse(app);
  }
  endInputStep(app);
}

void sidebarAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  for (const std::int32_t capture : kCaptureFrames)
    if (frame == capture)
      captureScreenshot(app.renderer, validationPath(fmt::format("sidebar-{}.bmp", frame)));
  if (frame != kLastFrame) return;
  expect(openCardCount == 1, "Accordion must show exactly one card after navigation");
  captureScreenshot(app.renderer, validationPath("sidebar-accordion.bmp"));
  expect(labelAuditClipped == 0, "Sidebar button text clipped");
  writeSummaryFile("sidebar.txt",
                   fmt::format("French / English: three activities, mouse navigation, contextual "
                               "emitter, scene tree, visibility and architectural rendering "
                               "passed. Buttons checked: {}",
                               labelAuditChecked));
  app.shell.loopQuitRequested = true;
}

}  // namespace pelk
