/*
 * Holds the furniture and material tables and the code that moves rows from them into a
 * `FurnitureObject`. A kind is a row number in `kFurnitureKinds`, stored in `appearance`;
 * `setKind` copies that row's box and material, while `inferKind` goes the other way and finds a
 * row number from a free-text name. Names are compared in their `foldAccents` form, both for
 * recognition and for the list order. Placing an object runs through `makeCatalogObject`, which
 * sets defaults, applies `setKind`, centres the box and only then names it.
 */
#include "model/furniture_catalogue.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "model/elements.hpp"
#include "model/fold_accents.hpp"
#include "model/identifiers.hpp"
#include "model/project.hpp"

namespace pelk {

// The row position is the kind number that objects store and `kNameRules` repeats, so inserting or
// reordering rows changes what existing numbers mean. A new kind goes at the end together with a
// higher `kFurnitureKindCount`; a raised count without its row leaves a last entry with a null
// name. Each row's material equals one in `kFurnitureMaterials`, so an object fresh from `setKind`
// reads as a preset: a sofa (1.4, 0.003) gives 5, "Upholstery".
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

// Preset numbers are row positions too. Wood must stay at 0, because `makeCatalogObject` takes its
// default material from there.
const std::array<FurnitureMaterial, kFurnitureMaterialCount> kFurnitureMaterials = {{
    {"Wood", 2.0f, 0.008f, false},
    {"Metal", 1.0f, 0.0f, true},
    {"Glass", 6.3f, 0.012f, false},
    {"Ceramic", 6.0f, 0.01f, false},
    {"Acrylic", 2.6f, 0.001f, false},
    {"Upholstery", 1.4f, 0.003f, false},
    {"Composite", 3.0f, 0.03f, false},
    {"Water", 78.7f, 1.45f, false},
}};

namespace {

constexpr float kCatalogCubeM = 0.6f;
// `inferKind` compares whole names from this kind upwards before it tries the rules. "Office
// chair" needs this: no rule text occurs in it, so the rules alone would make it a box.
constexpr int32_t kFirstExactNameKind = 23;

// A catalogue or preset material replaces any volume material.
void applyMaterial(FurnitureObject& object, float epsilon, float sigma, bool metal) {
  object.epsilon = epsilon;
  object.sigma = sigma;
  object.perfectConductor = metal;
  object.volumeMaterial.reset();
}

bool inRange(int32_t value, int32_t count) { return value >= 0 && value < count; }

using NameTexts = std::array<std::string_view, 4>;  // empty entries unused

// Unused entries must be skipped, because `find` locates an empty text at position 0 of any
// string. Without the check every rule would hold, and an empty `also` would turn the kind into
// `alsoKind`.
bool containsAny(std::string_view text, const NameTexts& parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) {
    return !part.empty() && text.find(part) != text.npos;
  });
}

// One rule of the name recognition; a rule holds when one of its texts occurs in the folded name
// (or the name is `wholeName`), and its kind turns into `alsoKind` when the name also holds one of
// `also`. The first rule that holds decides, so the order matters: "microwave oven" meets its own
// rule before "oven", "coffee table" before "table".
struct NameRule {
  NameTexts texts;
  int32_t kind;
  NameTexts also = {};
  int32_t alsoKind = 0;
  std::string_view wholeName = {};
};

// The texts are written as `foldAccents` leaves them, lower case and without accents ("ilot",
// "evier"); one with a capital or an accent would not match. General words come last: "canapé-lit"
// meets "canape" and becomes a sofa (2) before "lit" could make it a bed, and "filing cabinet" has
// to precede "cabinet".
const NameRule kNameRules[] = {
    {{"desk", "bureau"}, 23, {"chair", "chaise"}, 24},
    {{"tv stand", "meuble tv"}, 25},
    {{"island", "ilot"}, 26},
    {{"base cabinet", "meuble bas"}, 27},
    {{"wall-mounted kitchen cabinet", "meuble haut"}, 28},
    {{"microwave", "micro-ondes"}, 29},
    {{"extractor", "hotte"}, 30},
    {{"freezer", "congelateur"}, 31},
    {{"tumble dryer", "seche-linge"}, 32},
    {{"water heater", "chauffe-eau"}, 33},
    {{"air conditioner", "climatiseur"}, 34},
    {{"mirror", "miroir"}, 35},
    {{"aquarium"}, 36},
    {{"book-filled", "bibliotheque"}, 37},
    {{"filing cabinet", "classeur", "armoire de classement"}, 38},
    {{"metal storage", "etagere metallique"}, 39},
    {{"wood-burning", "poele"}, 40},
    {{"display cabinet", "vitrine"}, 41},
    {{"shoe cabinet", "meuble a chaussures"}, 42},
    {{"bathtub", "baignoire"}, 13},
    {{"shower", "douche"}, 14},
    {{"toilet"}, 15, {}, 0, "wc"},
    {{"washbasin", "lavabo"}, 16},
    {{"kitchen sink", "evier"}, 17},
    {{"dining chair", "chaise"}, 18},
    {{"bedside", "chevet"}, 19},
    {{"coffee table", "table basse"}, 20},
    {{"television", "televiseur"}, 21},
    {{"radiator", "radiateur"}, 22},
    {{"fridge", "refrigerator", "refrigerateur"}, 7},
    {{"washing", "washer"}, 8, {"dish"}, 9},
    {{"oven"}, 10},
    {{"armchair", "fauteuil"}, 11},
    {{"dresser", "commode"}, 12},
    {{"sofa", "couch", "canape"}, 2},
    {{"table"}, 3},
    {{"bed", "lit"}, 4},
    {{"shelf", "shelv", "bookcase", "etagere"}, 6},
    {{"cabinet", "wardrobe", "cupboard", "armoire"}, 5},
};

constexpr int32_t kUnrecognisedKind = 1;  // "Box"

// Expects a name that is already folded. "dishwasher" skips the earlier rules, meets "washer", and
// since it also holds "dish" it returns 9 instead of 8.
int32_t kindFromName(std::string_view name) {
  for (const NameRule& rule : kNameRules) {
    // `wholeName` is for texts too short to search for inside other words: "wc" counts only when
    // it is the entire name.
    if (!containsAny(name, rule.texts) && (rule.wholeName.empty() || name != rule.wholeName))
      continue;
    return containsAny(name, rule.also) ? rule.alsoKind : rule.kind;
  }
  return kUnrecognisedKind;
}

}  // namespace

bool setKind(FurnitureObject& object, int32_t kind) {
  if (!inRange(kind, kFurnitureKindCount) || kind == object.appearance) return false;
  object.appearance = kind;
  const FurnitureKind& row = kFurnitureKinds[kind];
  // Kinds 0 and 1 stop here with only `appearance` changed, so box, material and volume material
  // survive.
  if (!(row.width > 0.0f)) return true;
  // The footprint keeps its centre.
  object.pos.x = object.pos.x + object.size.x / 2.0f - row.width / 2.0f;
  // Both position lines read the old size, so they must run before `size` is replaced. An object
  // at x = 1.0 with width 2.0 has its centre at 2.0; as a sofa 2.1 wide it moves to x = 0.95. Yaw
  // needs no care, since the footprint turns about this same centre.
  object.pos.y = object.pos.y + object.size.y / 2.0f - row.depth / 2.0f;
  object.size = {row.width, row.depth};
  object.height = row.height;
  object.elevation = row.elevation;
  applyMaterial(object, row.epsilon, row.sigma, row.metal);
  return true;
}

int32_t materialPreset(const FurnitureObject& object) {
  if (object.volumeMaterial) return -1;
  for (int32_t i = 0; i < kFurnitureMaterialCount; ++i) {
    const FurnitureMaterial& preset = kFurnitureMaterials[i];
    if (preset.metal != object.perfectConductor) continue;
    // Exact float comparison works because the values are copied unchanged from the tables; a
    // sigma edited by the smallest step no longer reads as a preset. For metal the two numbers are
    // ignored.
    if (preset.metal || (object.epsilon == preset.epsilon && object.sigma == preset.sigma))
      return i;
  }
  return -1;
}

bool setMaterialPreset(FurnitureObject& object, int32_t preset) {
  // An object with a volume material reads as -1, so any valid preset is applied to it and
  // replaces that material, even one with equal numbers.
  if (!inRange(preset, kFurnitureMaterialCount) || preset == materialPreset(object)) return false;
  const FurnitureMaterial& row = kFurnitureMaterials[preset];
  applyMaterial(object, row.epsilon, row.sigma, row.metal);
  return true;
}

int32_t inferKind(const FurnitureObject& object) {
  // A kind already set wins over the name; the name matters only while the kind is 0.
  if (object.appearance != 0) return object.appearance;
  const std::string name = foldAccents(object.name);
  for (int32_t kind = kFirstExactNameKind; kind < kFurnitureKindCount; ++kind)
    if (name == foldAccents(kFurnitureKinds[kind].name)) return kind;
  return kindFromName(name);
}

namespace {

// The kind must be a valid row number, as it indexes the table unchecked.
std::string kindSortKey(int32_t kind, TranslateFn translate) {
  return foldAccents(translate(kFurnitureKinds[std::size_t(kind)].name));
}

// std::string compares through char_traits<char>, which orders bytes as unsigned char.
bool keyedBefore(const std::string& keyA, int32_t a, const std::string& keyB, int32_t b) {
  // A negative result covers a proper prefix too, so "bed" goes before "bedside table". The
  // fallback on the kind number leaves no two different kinds equal, which makes the order total.
  const int order = keyA.compare(keyB);
  return order != 0 ? order < 0 : a < b;
}

}  // namespace

bool compareFurnitureKinds(int32_t a, int32_t b, TranslateFn translate) {
  return keyedBefore(kindSortKey(a, translate), a, kindSortKey(b, translate), b);
}

// Translates and folds each name once up front, since doing so inside the comparison would repeat
// it many times during the sort. `keys` stays indexed by kind while only `order` is rearranged.
// Sharing `keyedBefore` with `compareFurnitureKinds` keeps both orders identical, and its
// tie-break makes the unstable `std::sort` deterministic.
std::array<int32_t, kFurnitureKindCount> furnitureKindOrder(TranslateFn translate) {
  std::array<std::string, kFurnitureKindCount> keys;
  std::array<int32_t, kFurnitureKindCount> order{};
  for (int32_t kind = 0; kind < kFurnitureKindCount; ++kind) {
    keys[std::size_t(kind)] = kindSortKey(kind, translate);
    order[std::size_t(kind)] = kind;
  }
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return keyedBefore(keys[std::size_t(a)], a, keys[std::size_t(b)], b);
  });
  return order;
}

FurnitureObject makeCatalogObject(int32_t kind, PlanPoint centre, TranslateFn translate) {
  FurnitureObject object;
  object.id = newUuid();
  object.name.clear();
  object.pos = centre;
  object.size = {kCatalogCubeM, kCatalogCubeM};
  object.height = kCatalogCubeM;
  object.epsilon = kFurnitureMaterials[0].epsilon;
  object.sigma = kFurnitureMaterials[0].sigma;
  object.fieldEnabled = true;
  object.perfectConductor = false;
  object.volumeMaterial.reset();
  // Must be 0 before `setKind`, which refuses the kind an object already has. Asking for kind 0 or
  // an unknown kind therefore changes nothing and leaves the wooden cube set above.
  object.appearance = 0;
  object.yaw = 0.0f;
  object.elevation = 0.0f;
  object.automaticName = true;
  setKind(object, kind);
  // The corner can be worked out only now that the size is final; this overwrites the position
  // `setKind` left. A fridge (0.6 by 0.65) centred at (3, 2) gets `pos` (2.7, 1.675).
  object.pos = centre - object.size / 2.0f;
  object.refreshAutomaticName(translate);
  return object;
}

int32_t placeCatalogObject(Project& project, int32_t armedKind, PlanPoint point,
                           TranslateFn translate) {
  if (armedKind < 1 || !canAddElement(project, ElementKind::furniture)) return -1;
  project.furniture.push_back(makeCatalogObject(armedKind, point, translate));
  return static_cast<int32_t>(project.furniture.size()) - 1;
}

void FurnitureObject::refreshAutomaticName(TranslateFn translate) {
  // A name with `automaticName` off is left alone, as is one whose kind has no table row.
  if (!automaticName || appearance < 0 || appearance >= kFurnitureKindCount) return;
  const char* english = appearance == 0 ? kObstacleName : kFurnitureKinds[appearance].name;
  name = translate(english);
}

void Project::refreshAutomaticNames(TranslateFn translate) {
  for (FurnitureObject& object : furniture) object.refreshAutomaticName(translate);
}

}  // namespace pelk
