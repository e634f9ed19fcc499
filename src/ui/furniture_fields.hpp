#pragma once
// Fields that the furniture editor and the obstacle editor share.
#include <glm/vec2.hpp>

#include "model/elements.hpp"

namespace pelk {

// The full-width name field `##name`, which selects its text when activated; an edit renames the
// object for good (the name is no longer automatic). `fieldPos` gets the field's corner plus
// `offset`. True when the name was edited.
bool furnitureNameField(FurnitureObject& object, glm::vec2& fieldPos, glm::vec2 offset);

// The items of an open "3D appearance" combo: every kind in kind order, the current one
// highlighted. A choice gives the object that kind (and its name, when the name is automatic);
// true when it changed the object.
bool appearanceItems(FurnitureObject& object);
// The material preset combo under a label already built, showing the object's preset or
// "Custom"; true when a preset other than the current one was chosen and applied.
bool materialCombo(const char* label, FurnitureObject& object);

}  // namespace pelk
