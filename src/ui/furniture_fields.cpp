/*
 * Draws the name, appearance and material widgets with ImGui and writes each accepted choice
 * straight into the object passed in. The caller learns of a change only through the returned
 * bool, so storing the object and recording the edit are its job.
 */
#include "ui/furniture_fields.hpp"

#include <array>
#include <cfloat>
#include <cstring>

#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/furniture_catalogue.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

constexpr std::size_t kNameBufferBytes = 256;

bool furnitureNameField(FurnitureObject& object, glm::vec2& fieldPos, glm::vec2 offset) {
  std::array<char, kNameBufferBytes> name{};
  // Copying one byte less than the buffer keeps the final zero. A name over 255 bytes shows cut,
  // but the object keeps it whole until an edit writes the buffer back.
  std::strncpy(name.data(), object.name.c_str(), name.size() - 1);
  ImGui::SetNextItemWidth(-FLT_MIN);
  const bool edited =
      ui::InputText("##name", name.data(), name.size(), ImGuiInputTextFlags_AutoSelectAll);
  if (edited) {
    object.name = name.data();
    object.automaticName = false;
  }
  // This reads the last submitted item, so no widget may come between it and the input.
  const ImVec2 field = ImGui::GetItemRectMin();
  fieldPos = glm::vec2(field.x, field.y) + offset;
  return edited;
}

bool appearanceItems(FurnitureObject& object) {
  int32_t chosen = -1;
  for (const int32_t kind : furnitureKindOrder(translate)) {
    const ui::IdScope scope{int(kind)};
    const char* english = kFurnitureKinds[std::size_t(kind)].name;
    const char* shown = translateLabel(english);
    const bool current = kind == object.appearance;
    if (ImGui::Selectable(shown, current)) chosen = kind;
    recordItem(english, shown);
    if (current) ImGui::SetItemDefaultFocus();
  }
  // Applied after the loop, so each item is compared with the same current kind.
  if (chosen < 0 || !setKind(object, chosen)) return false;
  object.refreshAutomaticName(translate);
  return true;
}

bool materialCombo(const char* label, FurnitureObject& object) {
  const int32_t current = materialPreset(object);
  const char* preview =
      translate(current >= 0 ? kFurnitureMaterials[std::size_t(current)].name : "Custom");
  if (!fittedCombo(label, preview)) return false;
  int32_t chosen = -1;
  for (int32_t preset = 0; preset < kFurnitureMaterialCount; ++preset) {
    const ui::IdScope scope{int(preset)};
    const char* english = kFurnitureMaterials[std::size_t(preset)].name;
    const char* shown = translateLabel(english);
    if (ImGui::Selectable(shown, preset == current)) chosen = preset;
    recordItem(english, shown);
    if (preset == current) ImGui::SetItemDefaultFocus();
  }
  // Needed only once the combo has opened, hence the early return above.
  ImGui::EndCombo();
  return chosen >= 0 && setMaterialPreset(object, chosen);
}

}  // namespace pelk
