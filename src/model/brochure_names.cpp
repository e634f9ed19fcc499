/*
 * Replaces a project's names with French ones when asked, and otherwise leaves it untouched.
 * Emitters are all renumbered, while receivers and furniture keep names that already have a
 * recognised French form.
 */
#include <string>
#include <string_view>

#include "model/furniture_catalogue.hpp"
#include "model/project.hpp"

namespace pelk {

void Project::applyBrochureFrenchNames(bool frenchNames) {
  if (!frenchNames) return;
  if (name == "Apartment study") {
    name = "Appartement de démonstration";
  } else if (name == kUntitledProjectName) {
    name = "Étude du champ local";
  }
  for (int32_t i = 0; i < emitterCount(); ++i) emitter(i).name = "Émetteur " + std::to_string(i + 1);
  for (int32_t i = 0; i < receiverCount(); ++i) {
    std::string& n = receiver(i).name;
    // Numbers follow list position, so a kept name leaves a gap: if only the first is kept, the
    // second becomes "Récepteur 2".
    if (!n.starts_with("Téléphone") && !n.starts_with("Récepteur"))
      n = "Récepteur " + std::to_string(i + 1);
  }
  for (size_t i = 0; i < furniture.size(); ++i) {
    FurnitureObject& object = furniture[i];
    // The kind is fixed first, so that the French name cannot change the guessed kind.
    object.appearance = inferKind(object);
    std::string& n = object.name;
    if (n == "Sofa") {
      n = "Canapé";
    } else if (n == "Desk") {
      n = "Bureau";
    } else if (n == "Bed") {
      // "Table" is spelled the same in both languages, so it is kept along with names already
      // translated.
      n = "Lit";
    } else if (n != "Table" && n != "Canapé" && n != "Bureau" && n != "Lit" &&
               !n.starts_with("Mobilier")) {
      n = "Mobilier " + std::to_string(i + 1);
    }
  }
}

}  // namespace pelk
