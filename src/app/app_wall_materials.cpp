// What the wall layer editor asks of the App beyond single field edits.
#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "materials/wall_materials.hpp"

namespace pelk {

void applyAssemblyPreset(App& app, const Wall& wall, int32_t preset) {
  const std::string id = wall.id;  // `wall` may live in the project that the edit replaces
  for (Wall& target : app.document.project.walls) {
    if (target.id != id) continue;
    beginEdit(app.document);
    pelk::applyAssemblyPreset(target, preset);
    changed(app);
    commitEdit(app.document);
    return;
  }
}

}  // namespace pelk
