#include "model/furniture_catalogue.hpp"

#include "model/elements.hpp"
#include "model/project.hpp"

namespace pelk {

const std::array<FurnitureKind, kFurnitureKindCount> kFurnitureKinds = {{
    {"Auto", 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.008f, false},
    {"Box", 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.008f, false},
    {"Sofa", 2.1f, 0.9f, 0.85f, 0.0f, 1.4f, 0.003f, false},
    {"Table", 1.6f, 0.9f, 0.75f, 0.0f, 2.0f, 0.008f, false},
    {"Bed", 1.6f, 2.1f, 1.0f, 0.0f, 1.4f, 0.003f, false},
    {"Cabinet", 1.2f, 0.6f, 2.0f, 0.0f, 2.0f, 0.008f, false},
    {"Shelving", 0.9f, 0.35f, 1.8f, 0.0f, 2.0f, 0.008f, false},
    {"Fridge", 0.6f, 0.65f, 1.85f, 0.0f, 1.0f, 0.0f, true},
    {"Washing machine", 0.6f, 0.6f, 0.85f, 0.0f, 1.0f, 0.0f, true},
    {"Dishwasher", 0.6f, 0.6f, 0.85f, 0.0f, 1.0f, 0.0f, true},
    {"Oven", 0.6f, 0.6f, 0.9f, 0.0f, 1.0f, 0.0f, true},
    {"Armchair", 0.85f, 0.85f, 0.9f, 0.0f, 1.4f, 0.003f, false},
    {"Dresser", 1.0f, 0.45f, 0.9f, 0.0f, 2.0f, 0.008f, false},
    {"Bathtub", 0.75f, 1.7f, 0.6f, 0.0f, 2.6f, 0.001f, false},
    {"Shower", 0.9f, 0.9f, 2.1f, 0.0f, 6.3f, 0.012f, false},
    {"Toilet", 0.4f, 0.7f, 0.8f, 0.0f, 6.0f, 0.01f, false},
    {"Washbasin", 0.6f, 0.5f, 0.85f, 0.0f, 6.0f, 0.01f, false},
    {"Kitchen sink", 0.8f, 0.6f, 0.9f, 0.0f, 3.0f, 0.03f, false},
    {"Dining chair", 0.45f, 0.5f, 0.9f, 0.0f, 2.0f, 0.008f, false},
    {"Bedside table", 0.45f, 0.4f, 0.55f, 0.0f, 2.0f, 0.008f, false},
    {"Coffee table", 1.1f, 0.6f, 0.45f, 0.0f, 2.0f, 0.008f, false},
    {"Television", 1.23f, 0.25f, 0.77f, 0.0f, 3.0f, 0.03f, false},
    {"Radiator", 1.0f, 0.12f, 0.6f, 0.0f, 1.0f, 0.0f, true},
    {"Desk", 1.4f, 0.7f, 0.75f, 0.0f, 2.0f, 0.008f, false},
    {"Office chair", 0.65f, 0.65f, 1.15f, 0.0f, 1.4f, 0.003f, false},
    {"TV stand", 1.6f, 0.4f, 0.5f, 0.0f, 2.0f, 0.008f, false},
    {"Kitchen island", 1.6f, 0.9f, 0.9f, 0.0f, 2.0f, 0.008f, false},
    {"Kitchen base cabinet", 0.6f, 0.6f, 0.9f, 0.0f, 2.0f, 0.008f, false},
    {"Wall-mounted kitchen cabinet", 0.8f, 0.35f, 0.72f, 1.4f, 2.0f, 0.008f, false},
    {"Microwave oven", 0.5f, 0.4f, 0.3f, 0.9f, 1.0f, 0.0f, true},
    {"Extractor hood", 0.9f, 0.5f, 0.55f, 1.55f, 1.0f, 0.0f, true},
    {"Freezer", 0.6f, 0.65f, 1.6f, 0.0f, 1.0f, 0.0f, true},
    {"Tumble dryer", 0.6f, 0.65f, 0.85f, 0.0f, 1.0f, 0.0f, true},
    {"Water heater", 0.6f, 0.6f, 1.4f, 0.0f, 1.0f, 0.0f, true},
    {"Wall-mounted air conditioner", 0.85f, 0.24f, 0.3f, 2.05f, 1.0f, 0.0f, true},
    {"Mirror", 0.8f, 0.05f, 1.2f, 0.7f, 1.0f, 0.0f, true},
    {"Aquarium", 1.0f, 0.4f, 0.6f, 0.0f, 78.7f, 1.45f, false},
    {"Book-filled bookcase", 0.9f, 0.35f, 1.8f, 0.0f, 3.0f, 0.03f, false},
    {"Metal filing cabinet", 0.45f, 0.62f, 1.32f, 0.0f, 1.0f, 0.0f, true},
    {"Metal storage rack", 0.9f, 0.45f, 1.8f, 0.0f, 1.0f, 0.0f, true},
    {"Wood-burning stove", 0.65f, 0.55f, 1.1f, 0.0f, 1.0f, 0.0f, true},
    {"Glass display cabinet", 0.8f, 0.4f, 1.8f, 0.0f, 6.3f, 0.012f, false},
    {"Shoe cabinet", 0.8f, 0.28f, 1.1f, 0.0f, 2.0f, 0.008f, false},
}};

void FurnitureObject::refreshAutomaticName(TranslateFn translate) {
  if (!automaticName || appearance < 0 || appearance >= kFurnitureKindCount) return;
  const char* english = appearance == 0 ? kObstacleName : kFurnitureKinds[appearance].name;
  name = translate(english);
}

void Project::refreshAutomaticNames(TranslateFn translate) {
  for (FurnitureObject& object : furniture) object.refreshAutomaticName(translate);
}

}  // namespace pelk
