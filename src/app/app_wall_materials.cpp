// What the wall layer editor asks of the App beyond single field edits.
#include "app/app.hpp"
#include "materials/wall_materials.hpp"

namespace pelk {

void App::applyAssemblyPreset(const Wall& wall, int32_t preset) {
  const std::string id = wall.id;  // `wall` may live in the project that the edit replaces
  for (Wall& target : document.project.walls) {
    if (target.id != id) continue;
    beginEdit(document);
    pelk::applyAssemblyPreset(target, preset);
    changed();
    commitEdit(document);
    return;
  }
}

}  // namespace pelk
