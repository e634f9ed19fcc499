/*
 * Builds a showcase project that mixes default, English and French names, then compares it before
 * and after the brochure renaming. With the option off the checked names stay as they were; with
 * it on English names give way to French ones, while names already in French are kept. A second
 * project covers another title.
 */
#include <gtest/gtest.h>

#include "model/furniture_catalogue.hpp"
#include "model/project.hpp"

namespace pelk {
namespace {

Project showcase() {
  Project p;
  p.name = "Untitled project";
  p.primarySource.name = "Router 1";
  Source second = p.primarySource;
  second.name = "Kitchen";
  p.extraSources.push_back(second);
  p.currentReceiver.name = "Téléphone de Léa";
  Receiver r = p.currentReceiver;
  r.name = "Récepteur salon";
  p.extraReceivers.push_back(r);
  r.name = "Laptop";
  p.extraReceivers.push_back(r);
  for (const char* name : {"Sofa", "Bookshelf by the door", "Mobilier ancien", "Table"}) {
    FurnitureObject f;
    f.name = name;
    p.furniture.push_back(f);
  }
  return p;
}

TEST(BrochureNames, FrenchShowcaseNamesOnlyWithTheOption) {
  {
    Project p = showcase();
    p.applyBrochureFrenchNames(false);
    EXPECT_EQ(p.name, "Untitled project");
    EXPECT_EQ(p.furniture[0].name, "Sofa");
  }
  Project p = showcase();
  // Read before the renaming, because inferKind works from the name and must give the same answer
  // for "Canapé".
  const int32_t sofaKind = inferKind(p.furniture[0]);
  p.applyBrochureFrenchNames(true);
  EXPECT_EQ(p.name, "Étude du champ local");
  EXPECT_EQ(p.emitter(0).name, "Émetteur 1");
  EXPECT_EQ(p.emitter(1).name, "Émetteur 2");
  EXPECT_EQ(p.receiver(0).name, "Téléphone de Léa");
  EXPECT_EQ(p.receiver(1).name, "Récepteur salon");
  EXPECT_EQ(p.receiver(2).name, "Récepteur 3");
  EXPECT_EQ(p.furniture[0].name, "Canapé");
  // With no translation for this name, the fallback uses its position: index 1 becomes number 2.
  EXPECT_EQ(p.furniture[1].name, "Mobilier 2");
  EXPECT_EQ(p.furniture[2].name, "Mobilier ancien");
  EXPECT_EQ(p.furniture[3].name, "Table");
  EXPECT_EQ(inferKind(p.furniture[0]), sofaKind);  // the renamed sofa stays a sofa

  Project apartment;
  apartment.name = "Apartment study";
  apartment.applyBrochureFrenchNames(true);
  EXPECT_EQ(apartment.name, "Appartement de démonstration");
}

}  // namespace
}  // namespace pelk
