#include "i18n/element_name.hpp"

#include <gtest/gtest.h>

#include "french_fixture.hpp"

namespace pelk {
namespace {

using ShownElementName = FrenchInterface;

// The names PELK gives follow the interface language whichever language made them; a user's
// name is shown as typed, even when it reads like a text the table translates.
TEST_F(ShownElementName, AutomaticNamesFollowTheLanguageAndUserNamesStayAsTyped) {
  struct Case {
    const char* stored;
    const char* english;
    const char* french;
  };
  const Case cases[] = {
      {"Router 1", "Router 1", "Routeur 1"},
      {"Routeur 1", "Router 1", "Routeur 1"},
      {"Receiver", "Receiver", "Récepteur"},
      {"Récepteur 1", "Receiver 1", "Récepteur 1"},
      {"Receiver 12", "Receiver 12", "Récepteur 12"},
      {"Émetteur 2", "Emitter 2", "Émetteur 2"},
      {"Emitter 3", "Emitter 3", "Émetteur 3"},
      {"Box du séjour", "Box du séjour", "Box du séjour"},
      {"Récepteur du bureau", "Récepteur du bureau", "Récepteur du bureau"},
      {"Receiver walkthrough", "Receiver walkthrough", "Receiver walkthrough"},
      {"Router 1b", "Router 1b", "Router 1b"},
      {"Receiver ", "Receiver ", "Receiver "},
      {"Routers 2", "Routers 2", "Routers 2"},
      {"Router", "Router", "Router"},  // a sample's own name, not one PELK gives
      {"Routeur", "Routeur", "Routeur"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    interfaceLanguage = 1;
    EXPECT_EQ(shownElementName(c.stored), c.english);
    interfaceLanguage = 0;
    EXPECT_EQ(shownElementName(c.stored), c.french);
  }
}

}  // namespace
}  // namespace pelk
