/*
 * Checks how texts are translated for ImGui labels, platform dialogs and file filters, and when
 * ImGui's own texts are registered again. The tests switch the process-wide interfaceLanguage
 * between 0 (French) and 1 (English) and repeat the calls; the fixture puts French back after each
 * test. Where a label has no translation, the caller's own pointer is expected.
 */
#include "i18n/labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "french_fixture.hpp"

namespace pelk {
namespace {

using InterfaceLabels = FrenchInterface;

TEST_F(InterfaceLabels, TranslatedLabelsKeepTheirIdentifierInBothLanguages) {
  struct Case {
    const char* label;
    const char* french;
    const char* english;
  };
  // ImGui derives the identifier from ### onward, so a widget keeps its state when the language
  // changes. A label without ### gets its whole original text as identifier, ##toolbar included;
  // one that already has ### keeps the identifier it came with.
  const Case cases[] = {
      {"Cancel", "Annuler###Cancel", "Cancel###Cancel"},
      {"Save##toolbar", "Enregistrer###Save##toolbar", "Save###Save##toolbar"},
      {"Grid resolution###grid", "Résolution de grille###grid", "Grid resolution###grid"},
      // Recognised only by the message rewriting.
      {"Emitter 3", "Émetteur 3###Emitter 3", "Emitter 3###Emitter 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    interfaceLanguage = 0;
    EXPECT_STREQ(translateLabel(c.label), c.french);
    interfaceLanguage = 1;
    EXPECT_STREQ(translateLabel(c.label), c.english);
  }
}

TEST_F(InterfaceLabels, UntranslatableLabelsComeBackAsTheSamePointer) {
  const char* const labels[] = {
      "##interface_language",
      "###element",
      "Room detail##radio",    // the visible part alone is not a key
      "Copy Link###CopyLink",  // likewise
      "Animation",             // its French text is the key itself
      "Attic storage 7",
  };
  for (const char* label : labels) {
    SCOPED_TRACE(label);
    for (const int language : {0, 1}) {
      interfaceLanguage = language;
      // Compares addresses, not characters: a copy with the same text would fail.
      EXPECT_EQ(translateLabel(label), label);
    }
  }
  EXPECT_EQ(translateLabel(nullptr), nullptr);
}

TEST_F(InterfaceLabels, PlatformTextIsTheTranslationInASharedBuffer) {
  const char* shown = translateWide("Save before closing?");
  EXPECT_STREQ(shown, "Enregistrer avant de fermer ?");
  interfaceLanguage = 1;
  EXPECT_STREQ(translateWide("Save before closing?"), "Save before closing?");
}

TEST_F(InterfaceLabels, FilterListTranslatesLabelsAndKeepsPatterns) {
  const std::vector<FileDialogFilter> project = {{"Pelk project (*.pelk)", "*.pelk"},
                                                 {"JSON (*.json)", "*.json"}};
  const std::vector<FileDialogFilter>& french = translateFilterList(project);
  ASSERT_EQ(french.size(), 2u);
  EXPECT_EQ(french[0].label, "Projet Pelk (*.pelk)");
  EXPECT_EQ(french[0].pattern, "*.pelk");
  EXPECT_EQ(french[1].label, "Fichier JSON (*.json)");
  EXPECT_EQ(french[1].pattern, "*.json");

  // The result survives the next 32 calls.
  const std::string* firstLabel = &french[0].label;
  for (int i = 0; i < 32; ++i)
    translateFilterList({{"Images", "*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.pdf"}});
  // firstLabel points into the returned list, so this reads the original storage after the other
  // calls, not a copy taken before them.
  EXPECT_EQ(*firstLabel, "Projet Pelk (*.pelk)");
}

TEST_F(InterfaceLabels, RegistrationHappensOncePerLanguage) {
  // The count and the registered language outlive a single test, hence the baseline and the choice
  // of a language other than the registered one. Two calls in that language may add only one
  // registration; switching adds the second.
  const std::uint64_t before = imguiLocalizationState().registrations;
  interfaceLanguage = imguiLocalizationState().language == 0 ? 1 : 0;
  registerImGuiLocalization();
  registerImGuiLocalization();
  EXPECT_EQ(imguiLocalizationState().registrations, before + 1);
  EXPECT_EQ(imguiLocalizationState().language, interfaceLanguage);
  interfaceLanguage = 1 - interfaceLanguage;
  registerImGuiLocalization();
  EXPECT_EQ(imguiLocalizationState().registrations, before + 2);
}

}  // namespace
}  // namespace pelk
