/*
 * Checks the furniture catalogue from its tables up to placing an object in a project. A kind
 * number indexes the kind table; setKind applies that kind's defaults to an existing object and
 * makeCatalogObject to a new one, while inferKind goes the other way, from name to kind. Display
 * names pass through a translate function, so the sorted order depends on it. The geometry tests
 * cover the turn about the footprint centre between local and world points.
 */
#include "model/furniture_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "model/fold_accents.hpp"
#include "model/furniture_geometry.hpp"
#include "model/project.hpp"

namespace pelk {
namespace {

// Translates two keys and hands any other text back unchanged, so a test can tell a translated
// name from an untranslated one.
const char* frenchNames(const char* english) {
  if (std::strcmp(english, "Sofa") == 0) return "Canapé";
  if (std::strcmp(english, "Obstacle") == 0) return "Obstacle (fr)";
  return english;
}

const char* sameText(const char* english) { return english; }

// An object's pos is its low corner, not its middle, so half the size is taken off: centre (5, 5)
// gives pos (4.7, 4.7).
FurnitureObject cube(PlanPoint centre) {
  FurnitureObject object;
  object.size = {0.6f, 0.6f};
  object.pos = centre - object.size / 2.0f;
  object.height = 0.6f;
  return object;
}

TEST(FurnitureCatalogue, PresetsMatchTheirKindsDefaultMaterials) {
  // Every sized kind's default material is one of the eight presets.
  for (int32_t kind = 2; kind < kFurnitureKindCount; ++kind) {
    SCOPED_TRACE(kFurnitureKinds[kind].name);
    FurnitureObject object = cube({0.0f, 0.0f});
    ASSERT_TRUE(setKind(object, kind));
    EXPECT_GE(materialPreset(object), 0);
    EXPECT_GT(kFurnitureKinds[kind].width, 0.0f);
  }
  EXPECT_STREQ(kFurnitureMaterials[7].name, "Water");
  EXPECT_EQ(kFurnitureMaterials[7].epsilon, 78.7f);
}

TEST(FurnitureCatalogue, SetKindRefusesOutsideTheCatalogueAndTheCurrentKind) {
  FurnitureObject object = cube({5.0f, 5.0f});
  object.appearance = 3;
  const FurnitureObject before = object;
  // 43 lies just past the highest kind, 42, and 3 is the object's current kind. A refusal must
  // leave the object untouched, not just return false.
  for (int32_t kind : {-1, 43, 3}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(setKind(object, kind));
    EXPECT_EQ(object.appearance, before.appearance);
    EXPECT_EQ(object.pos, before.pos);
    EXPECT_EQ(object.size, before.size);
  }
}

TEST(FurnitureCatalogue, SetKindTakesTheDefaultsAboutTheSameCentre) {
  FurnitureObject object = cube({5.0f, 5.0f});
  object.volumeMaterial = VolumeMaterial{};
  object.yaw = 30.0f;
  object.name = "Thing";
  // Keeping the centre means that pos moves as the size changes: a 2.1 by 0.9 box about (5, 5) has
  // pos (3.95, 4.55). The volume material is cleared, while yaw and name survive.
  ASSERT_TRUE(setKind(object, 2));
  EXPECT_EQ(object.appearance, 2);
  EXPECT_FLOAT_EQ(object.size.x, 2.1f);
  EXPECT_FLOAT_EQ(object.size.y, 0.9f);
  EXPECT_NEAR(object.pos.x + object.size.x / 2.0f, 5.0f, 1e-6f);
  EXPECT_NEAR(object.pos.y + object.size.y / 2.0f, 5.0f, 1e-6f);
  EXPECT_EQ(object.height, 0.85f);
  EXPECT_EQ(object.epsilon, 1.4f);
  EXPECT_EQ(object.sigma, 0.003f);
  EXPECT_FALSE(object.volumeMaterial.has_value());
  EXPECT_EQ(object.yaw, 30.0f);
  EXPECT_EQ(object.name, "Thing");

  // Kind 1 only relabels: the sofa keeps its box and material.
  const FurnitureObject sofa = object;
  ASSERT_TRUE(setKind(object, 1));
  EXPECT_EQ(object.size, sofa.size);
  EXPECT_EQ(object.pos, sofa.pos);
  EXPECT_EQ(object.height, sofa.height);
  EXPECT_EQ(object.epsilon, sofa.epsilon);

  // A wall-mounted cabinet is raised; a table afterwards stands on the floor again.
  ASSERT_TRUE(setKind(object, 28));
  EXPECT_EQ(object.elevation, 1.4f);
  ASSERT_TRUE(setKind(object, 3));
  EXPECT_EQ(object.elevation, 0.0f);
  ASSERT_TRUE(setKind(object, 7));
  EXPECT_TRUE(object.perfectConductor);
}

TEST(FurnitureCatalogue, MaterialPresetRecognitionAndApplication) {
  struct Case {
    const char* name;
    float epsilon;
    float sigma;
    bool metal;
    bool volume;
    int32_t preset;
  };
  // The metal flag decides whatever epsilon and sigma are, and a volume material rules out a
  // preset even when both numbers match wood. Otherwise the numbers must match closely: sigma
  // 0.009 against wood's 0.008 already gives -1.
  const Case cases[] = {
      {"wood", 2.0f, 0.008f, false, false, 0},
      {"metal whatever its values", 5.0f, 0.5f, true, false, 1},
      {"near wood", 2.0f, 0.009f, false, false, -1},
      {"water", 78.7f, 1.45f, false, false, 7},
      {"volume material", 2.0f, 0.008f, false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FurnitureObject object;
    object.epsilon = c.epsilon;
    object.sigma = c.sigma;
    object.perfectConductor = c.metal;
    if (c.volume) object.volumeMaterial = VolumeMaterial{};
    EXPECT_EQ(materialPreset(object), c.preset);
  }

  FurnitureObject object;
  object.volumeMaterial = VolumeMaterial{};
  EXPECT_TRUE(setMaterialPreset(object, 0));  // reads as -1, so wood applies
  EXPECT_FALSE(object.volumeMaterial.has_value());
  // Wood is now the current preset, so asking for it again changes nothing and returns false; 8
  // and -1 are outside the table's 0 to 7.
  EXPECT_FALSE(setMaterialPreset(object, 0));
  EXPECT_FALSE(setMaterialPreset(object, 8));
  EXPECT_FALSE(setMaterialPreset(object, -1));
  object.epsilon = 4.0f;
  ASSERT_TRUE(setMaterialPreset(object, 1));
  EXPECT_TRUE(object.perfectConductor);
  EXPECT_EQ(object.epsilon, 1.0f);
  EXPECT_EQ(object.sigma, 0.0f);
}

TEST(FurnitureCatalogue, InferKindFollowsTheRuleOrder) {
  struct Case {
    const char* name;
    int32_t kind;
  };
  // Specific rules have to win over general ones: "Chaise de bureau" contains both chaise (18) and
  // bureau (23) yet must give 24, and "Microwave oven" must give 29, not 10. Some names match only
  // as a whole, so "WC" is 15 but "WC invités" falls through to 1, the result when no rule
  // applies.
  const Case cases[] = {
      {"Bureau", 23},
      {"Chaise de bureau", 24},
      {"chaise", 18},
      {"WC", 15},
      {"WC invités", 1},
      {"Lave-vaisselle", 1},
      {"Dishwasher", 9},
      {"Washing machine", 8},
      {"Micro-ondes", 29},
      {"Microwave oven", 29},
      {"Oven", 10},
      {"Réfrigérateur", 7},
      {"Canapé", 2},
      {"Lit double", 4},
      {"Étagère", 6},
      {"Étagère métallique", 39},
      {"Desk", 23},
      {"Office chair", 24},
      {"Blue office chair", 1},
      {"Coffee table", 20},
      {"Bedside table", 19},
      {"Dining chair", 18},
      {"Table basse", 20},
      {"TV stand", 25},
      {"Meuble à chaussures", 42},
      {"Wood-burning stove", 40},
      {"Poêle", 40},
      {"Metal filing cabinet", 38},
      {"Kitchen base cabinet", 27},
      {"Wardrobe", 5},
      {"Toilet", 15},
      {"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FurnitureObject object;
    object.name = c.name;
    EXPECT_EQ(inferKind(object), c.kind);
  }
  FurnitureObject cabinet;
  cabinet.name = "Sofa";
  // An explicit kind wins over the name; in the table above appearance is left at its default,
  // which lets the name decide.
  cabinet.appearance = 5;
  EXPECT_EQ(inferKind(cabinet), 5);
}

TEST(FurnitureCatalogue, FoldAccentsLowersAsciiAndPlainsFrenchLetters) {
  EXPECT_EQ(foldAccents("ÉéÈèÊêËë ÀàÂâÄä Çç ÎîÏï ÔôÖö ÙùÛûÜü"),
            "eeeeeeee aaaaaa cc iiii oooo uuuuuu");
  EXPECT_EQ(foldAccents("Meuble TV Ñ"), "meuble tv \xc3\x91");  // other letters are kept
  EXPECT_EQ(foldAccents("\xc3"), "\xc3");  // a cut sequence stays as it is
}

// Names chosen to meet each rule of the order: equal folded names, a proper prefix, case and
// accents folded, and bytes above 0x7F after every ASCII letter.
const char* orderNames(const char* english) {
  struct Name {
    const char* english;
    const char* shown;
  };
  // An escape such as \x91 runs on while hex digits follow; the x after it isn't one, so the
  // string is the two bytes of Ñ and then x.
  static constexpr Name names[] = {
      {"Sofa", "Étagère"}, {"Table", "etagere"},  // equal once folded
      {"Bed", "Lit"},      {"Cabinet", "Lits"},   // a proper prefix first
      {"Desk", "B"},       {"Dresser", "a"},      // case folded
      {"Oven", "\xc3\x91x"}, {"Toilet", "zz"},      // Ñ stays a byte above 'z'
  };
  for (const Name& name : names)
    if (std::strcmp(english, name.english) == 0) return name.shown;
  return english;
}

TEST(FurnitureCatalogue, KindOrderComparesFoldedTranslatedNamesThenKindNumbers) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t second;
  };
  // Two of these pairs would reverse without their rule. Unfolded, 'B' (66) precedes 'a' (97),
  // which would put kind 23 before 12. As a signed char the first byte of Ñ, 0xC3, is -61 and
  // would sort before 'z' (122), putting kind 10 before 15.
  const Case cases[] = {
      {"equal folded names keep the kind order", 2, 3},
      {"a proper prefix goes first", 4, 5},
      {"upper-case letters are folded", 12, 23},
      {"bytes compare unsigned", 15, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(compareFurnitureKinds(c.first, c.second, orderNames));
    // The swapped call and the equal pair below must both be false: sorting with std::sort needs a
    // strict order, and its behaviour is undefined otherwise.
    EXPECT_FALSE(compareFurnitureKinds(c.second, c.first, orderNames));
  }
  EXPECT_FALSE(compareFurnitureKinds(7, 7, orderNames));
}

TEST(FurnitureCatalogue, KindOrderListsEveryKindOnceInThatOrder) {
  for (const TranslateFn translate : {sameText, orderNames}) {
    const std::array<int32_t, kFurnitureKindCount> order = furnitureKindOrder(translate);
    // Sorting a copy shows that the list is a permutation: it must come out as 0, 1, 2 and so on,
    // with no kind missing or repeated.
    std::array<int32_t, kFurnitureKindCount> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t kind = 0; kind < kFurnitureKindCount; ++kind) EXPECT_EQ(sorted[kind], kind);
    // Checking neighbours is enough for the whole list as the order is transitive, and the strict
    // comparison holds even for equal names because the kind number breaks ties.
    for (std::size_t i = 1; i < order.size(); ++i)
      EXPECT_TRUE(compareFurnitureKinds(order[i - 1], order[i], translate)) << i;
  }
  // English: "Aquarium", "Armchair", "Auto", ...
  const std::array<int32_t, kFurnitureKindCount> english = furnitureKindOrder(sameText);
  EXPECT_EQ(english[0], 36);
  EXPECT_EQ(english[1], 11);
  EXPECT_EQ(english[2], 0);
}

TEST(FurnitureGeometry, RotationAboutTheFootprintCentre) {
  FurnitureObject object;
  object.pos = {0.0f, 0.0f};
  object.size = {2.0f, 1.0f};

  // Yaw 0 returns the very same bits.
  const PlanPoint odd{0.1f, -3.7e-9f};
  EXPECT_EQ(toWorld(object, odd), odd);
  EXPECT_EQ(toLocal(object, odd), odd);

  object.yaw = 90.0f;
  // From the centre (1, 0.5) the corner is offset by (-1, -0.5); a quarter turn counter-clockwise
  // makes that (0.5, -1), hence (1.5, -0.5).
  const PlanPoint corner = toWorld(object, object.pos);
  EXPECT_NEAR(corner.x, 1.5f, 1e-6f);
  EXPECT_NEAR(corner.y, -0.5f, 1e-6f);

  for (float yaw : {90.0f, 33.0f, -135.0f, 400.0f}) {
    SCOPED_TRACE(yaw);
    object.yaw = yaw;
    for (PlanPoint p : {PlanPoint(0.0f, 0.0f), PlanPoint(3.0f, -2.0f), PlanPoint(1.0f, 0.5f)}) {
      const PlanPoint back = toLocal(object, toWorld(object, p));
      EXPECT_NEAR(back.x, p.x, 1e-5f);
      EXPECT_NEAR(back.y, p.y, 1e-5f);
    }
    // The centre stays put.
    const PlanPoint c = toWorld(object, {1.0f, 0.5f});
    EXPECT_NEAR(c.x, 1.0f, 1e-6f);
    EXPECT_NEAR(c.y, 0.5f, 1e-6f);
  }
}

TEST(FurnitureGeometry, FootprintAndBoundsOfATurnedObject) {
  FurnitureObject object;
  object.pos = {1.0f, 2.0f};
  object.size = {2.0f, 1.0f};
  const auto flat = footprint(object);
  EXPECT_EQ(flat[0], PlanPoint(1.0f, 2.0f));
  EXPECT_EQ(flat[1], PlanPoint(3.0f, 2.0f));
  EXPECT_EQ(flat[2], PlanPoint(3.0f, 3.0f));
  EXPECT_EQ(flat[3], PlanPoint(1.0f, 3.0f));

  object.yaw = 90.0f;  // centre (2, 2.5): the box stands 1 wide and 2 deep
  const FootprintBounds box = bounds(object);
  EXPECT_NEAR(box.minX, 1.5f, 1e-6f);
  EXPECT_NEAR(box.maxX, 2.5f, 1e-6f);
  EXPECT_NEAR(box.minY, 1.5f, 1e-6f);
  EXPECT_NEAR(box.maxY, 3.5f, 1e-6f);
}

TEST(FurnitureCatalogue, MakeCatalogObjectCentresAndNamesTheKind) {
  const FurnitureObject sofa = makeCatalogObject(2, {5.0f, 5.0f}, frenchNames);
  EXPECT_EQ(sofa.id.size(), 36u);
  EXPECT_EQ(sofa.name, "Canapé");
  EXPECT_TRUE(sofa.automaticName);
  EXPECT_EQ(sofa.appearance, 2);
  EXPECT_NEAR(sofa.pos.x + sofa.size.x / 2.0f, 5.0f, 1e-6f);
  EXPECT_NEAR(sofa.pos.y + sofa.size.y / 2.0f, 5.0f, 1e-6f);
  EXPECT_EQ(sofa.size.x, 2.1f);

  // Kinds 0 and 1, and 99 from outside the table, all get the same 0.6 cube of wood, so an unknown
  // kind still yields a usable object.
  for (int32_t kind : {0, 1, 99}) {
    SCOPED_TRACE(kind);
    const FurnitureObject box = makeCatalogObject(kind, {1.0f, 1.0f}, sameText);
    EXPECT_EQ(box.size, glm::vec2(0.6f, 0.6f));
    EXPECT_EQ(box.height, 0.6f);
    EXPECT_EQ(box.pos, PlanPoint(0.7f, 0.7f));
    EXPECT_EQ(box.epsilon, 2.0f);
    EXPECT_EQ(box.sigma, 0.008f);
    EXPECT_TRUE(box.fieldEnabled);
  }
  EXPECT_EQ(makeCatalogObject(0, {0.0f, 0.0f}, frenchNames).name, "Obstacle (fr)");
  EXPECT_EQ(makeCatalogObject(1, {0.0f, 0.0f}, sameText).name, "Box");
  EXPECT_NE(makeCatalogObject(1, {0.0f, 0.0f}, sameText).id,
            makeCatalogObject(1, {0.0f, 0.0f}, sameText).id);
}

TEST(FurnitureCatalogue, PlacingNeedsAnArmedKindAndRoom) {
  Project project;
  // -1 means that no kind is armed, and 0 is refused too although makeCatalogObject accepts it.
  // Success returns the index of the appended object, 0 for the first.
  EXPECT_EQ(placeCatalogObject(project, -1, {1.0f, 1.0f}, sameText), -1);
  EXPECT_EQ(placeCatalogObject(project, 0, {1.0f, 1.0f}, sameText), -1);
  EXPECT_TRUE(project.furniture.empty());
  EXPECT_EQ(placeCatalogObject(project, 4, {1.0f, 1.0f}, sameText), 0);
  ASSERT_EQ(project.furniture.size(), 1u);
  EXPECT_EQ(project.furniture[0].appearance, 4);

  project.furniture.resize(kMaxFurniture);
  EXPECT_EQ(placeCatalogObject(project, 4, {1.0f, 1.0f}, sameText), -1);
  EXPECT_EQ(project.furniture.size(), static_cast<size_t>(kMaxFurniture));
}

}  // namespace
}  // namespace pelk
