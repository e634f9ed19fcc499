// "--ui-test-id-audit", frames 0 to 90: every panel open, every section expanded, the selection
// cycled through the element kinds, the activities in turn and both languages; no two controls
// may share an identifier in any frame.
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/inspector_state.hpp"
#include "app/preference_commands.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "validation/topic_steps.hpp"
#include "validation/ui_id_audit.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kLastFrame = 90;
std::uint64_t checkedItems = 0;

// Element 0 of the kind (wall, opening, furniture, emitter, receiver), by its identifier.
void selectFirstOfKind(App& app, std::int32_t kind) {
  const Project& project = app.document.project;
  switch (kind) {
    case 0:
      if (!project.walls.empty()) select(app, ElementKind::wall, 0, project.walls[0].id);
      break;
    case 1:
      if (!project.openings.empty()) select(app, ElementKind::opening, 0, project.openings[0].id);
      break;
    case 2:
      if (!project.furniture.empty())
        select(app, ElementKind::furniture, 0, project.furniture[0].id);
      break;
    case 3:
      select(app, ElementKind::emitter, 0, project.primarySource.id);
      break;
    default:
      select(app, ElementKind::receiver, 0, project.currentReceiver.id);
      break;
  }
}

}  // namespace

void idAuditStep(App& app, const StartupOptions&, std::int32_t& frame) {
  if (frame == 0) {
    writeResultFile("ui-id-audit.txt", "");
    app.mainWindow.viewMode = ViewMode::split;
    sectionsForcedOpen = true;
    for (const WindowFlag& window : windowFlags(app)) window.open = true;
    app.mainWindow.activityChooserOpen = false;
  }
  if (frame == kLastFrame) checkUiIdAudit();
  if (frame % 3 != 0) return;
  const std::int32_t step = frame / 3;
  interfaceLanguage = step >= 15 ? 1 : 0;
  selectFirstOfKind(app, step % 5);
  // No editor window may cover the panels under audit.
  app.inspector.openFurnitureSection = false;
  app.inspector.openEmitterSection = false;
  app.inspector.openReceiverSection = false;
  app.inspector.inspectorTab = (frame / 15) % 3;
}

void idAuditAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  const std::vector<RecordedItem>& items = recordedItems();
  checkedItems += items.size();
  writeUiIdAudit(findIdCollisions(items), frame / 3);
  if (frame != kLastFrame) return;
  printSummaryLine(fmt::format(
      "PASS: interface identifiers unique in French and English, {} controls over {} frames.\n",
      checkedItems, kLastFrame));
  app.shell.loopQuitRequested = true;
}

}  // namespace pelk
