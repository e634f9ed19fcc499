// What the wall layer editor asks of the document beyond single field edits.
#include "app/app_wall_materials.hpp"

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "materials/wall_materials.hpp"

namespace pelk {

void applyAssemblyPreset(DocumentState& document, MainWindowState& mainWindow,
                         CoverageState& coverage, const Wall& wall, int32_t preset) {
  const std::string id = wall.id;  // `wall` may live in the project that the edit replaces
  for (Wall& target : document.project.walls) {
    if (target.id != id) continue;
    beginEdit(document);
    pelk::applyAssemblyPreset(target, preset);
    changed(document, mainWindow, coverage);
    commitEdit(document);
    return;
  }
}

}  // namespace pelk
