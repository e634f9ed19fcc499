// The help documents and the "Pelk help" window.
#include "ui/help_window.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "app/help_documents.hpp"
#include "i18n/translation.hpp"
#include "temp_folder.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/controls.hpp"

namespace pelk::testing {
namespace {

namespace fs = std::filesystem;

// A docs folder with the given files (name, bytes).
struct HelpFolder {
  test::TempFolder temp;
  explicit HelpFolder(std::vector<std::pair<std::string, std::string>> files) {
    fs::create_directories(temp.path / "docs");
    for (const auto& [name, bytes] : files) temp.write("docs/" + name, bytes);
  }
};

TEST(HelpDocuments, ReadsTheThreeDocumentsOfTheLanguageLineByLine) {
  HelpFolder folder({{"interface-reference.md", "# Reference\r\nOne\n\nTwo"},
                     {"features-1.2.en.md", "# Features\n"},
                     {"interface-reference.fr.md", "# Référence\n"}});
  struct Case {
    const char* name;
    std::int32_t language;
    std::vector<std::string> lines;
    bool reference;
  };
  const Case cases[] = {
      {"English, rendering notes missing", kEnglish,
       {"# Reference\r", "One", "", "Two", "", "", "# Features"}, true},
      {"French, only the reference", kFrench, {"# Référence", "", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelpDocuments documents = loadHelpDocuments(c.language, folder.temp.path);
    EXPECT_EQ(documents.lines, c.lines);
    EXPECT_EQ(documents.referenceLoaded, c.reference);
  }
  const HelpDocuments none = loadHelpDocuments(kEnglish, folder.temp.path / "elsewhere");
  EXPECT_EQ(none.lines, (std::vector<std::string>{"", ""}));
  EXPECT_FALSE(none.referenceLoaded);
}

TEST(HelpDocuments, OnlyRegularFilesAreRead) {
  // A FIFO in a document's place would wait for a writer for ever; a folder reads as nothing.
  HelpFolder folder(
      {{"features-1.2.en.md", "# Features\n"}, {"interface-reference.fr.md", "# Référence\n"}});
  ASSERT_EQ(mkfifo((folder.temp.path / "docs/interface-reference.md").c_str(), 0600), 0);
  fs::create_directory(folder.temp.path / "docs/rendering-1.1.en.md");
  const HelpDocuments documents = loadHelpDocuments(kEnglish, folder.temp.path);
  EXPECT_EQ(documents.lines, (std::vector<std::string>{"", "", "# Features"}));
  EXPECT_FALSE(documents.referenceLoaded);
}

// The shipped documents: every one is there in both languages, with titles.
TEST(HelpDocuments, ShippedDocumentsLoadInBothLanguages) {
  const fs::path source = fs::path(PELK_SOURCE_DIR);
  for (std::int32_t language : {kEnglish, kFrench}) {
    SCOPED_TRACE(language);
    const HelpDocuments documents = loadHelpDocuments(language, source);
    EXPECT_TRUE(documents.referenceLoaded);
    int titles = 0;
    for (const std::string& line : documents.lines) titles += line.starts_with("# ");
    EXPECT_EQ(titles, 3);  // one top title per document
    // The topic that the reception dashboard's "Calculation details" searches for.
    const std::string topic =
        std::string("## ") + (language == kEnglish ? "Reception interpretation"
                                                   : "Interprétation de la réception");
    EXPECT_NE(std::find(documents.lines.begin(), documents.lines.end(), topic),
              documents.lines.end());
    for (const char* file : {"interface-reference", "rendering-1.1", "features-1.2"}) {
      const std::string name = std::string(file) +
                               (std::string(file) == "interface-reference"
                                    ? (language == kEnglish ? ".md" : ".fr.md")
                                    : (language == kEnglish ? ".en.md" : ".fr.md"));
      EXPECT_TRUE(fs::is_regular_file(source / "docs" / name)) << name;
    }
  }
}

// The shipped reference tells of every part of the program in both languages, section for
// section: the local field and its studies, the guided field, the 2D wave studies and the exports.
TEST(HelpDocuments, BothLanguagesHaveTheSameSectionsCoveringTheStudiesAndExports) {
  const fs::path source = fs::path(PELK_SOURCE_DIR);
  const auto sections = [&](std::int32_t language) {
    std::vector<std::string> titles;
    for (const std::string& line : loadHelpDocuments(language, source).lines)
      if (line.starts_with("## ")) titles.push_back(line.substr(3));
    return titles;
  };
  const std::vector<std::string> english = sections(kEnglish);
  const std::vector<std::string> french = sections(kFrench);
  EXPECT_EQ(english.size(), french.size());
  struct Topic {
    const char* english;
    const char* french;
  };
  const Topic topics[] = {{"2D wave studies", "Études d'ondes 2D"},
                          {"Local field", "Champ local"},
                          {"Local field studies", "Études du champ local"},
                          {"Guided field", "Champ guidé"},
                          {"MP4 and PDF export", "Export MP4 et PDF"}};
  for (const Topic& t : topics) {
    SCOPED_TRACE(t.english);
    const auto at = std::find(english.begin(), english.end(), t.english);
    ASSERT_NE(at, english.end());
    // At the same place in the French reference.
    const std::size_t index = std::size_t(at - english.begin());
    ASSERT_LT(index, french.size());
    EXPECT_EQ(french[index], t.french);
  }
}

struct HelpWindowTest : UiTest {
  InterfaceLanguage english{kEnglish};
  HelpFolder folder{{{"interface-reference.md",
                      "# Guide\nIntro line\n## Scene selector\nRooms and Walls\n##  Undo\n"
                      "Steps back\n###\n"},
                     {"interface-reference.fr.md", "# Référence\nLigne\n"},
                     {"features-1.2.en.md", "# Features\nCommand search\n"}}};
  HelpWindowTest() {
    ui.app().help.helpDocumentsFolder->path = folder.temp.path;
    ui.app().help.helpLinesLanguage = -1;
    ui.app().help.helpWindowOpen = true;
    ui.draw = [](App& a) { helpWindow(a.help); };
  }
  ~HelpWindowTest() override {
    ui.app().help.helpDocumentsFolder->path.clear();
    ui.app().help.helpLinesLanguage = -1;
    ui.app().help.helpWindowOpen = false;
    inlineGuidance = false;
  }
  bool shown(const char* text) const { return ui.findItem(text) != nullptr; }
  void search(const char* text) {
    ui.app().help.pendingHelpSearch = text;
    ui.frames(2);
  }
};

TEST_F(HelpWindowTest, SearchShowsWholeSectionsAndMinusHidesThem) {
  search(" ");
  EXPECT_TRUE(shown("Scene selector"));
  EXPECT_TRUE(shown("Undo"));  // "##  Undo" is a title
  EXPECT_TRUE(shown("Features"));
  EXPECT_FALSE(shown("Reference file unavailable: docs/interface-reference.md"));

  search("walls");
  EXPECT_TRUE(shown("Scene selector"));
  EXPECT_FALSE(shown("Undo"));
  EXPECT_FALSE(shown("Guide"));

  search("-WALLS");
  EXPECT_FALSE(shown("Scene selector"));
  EXPECT_TRUE(shown("Undo"));
  EXPECT_TRUE(shown("Guide"));
  EXPECT_STREQ(helpSearchText(), "-WALLS");
}

TEST_F(HelpWindowTest, MissingReferenceIsSaidAboveTheOtherDocuments) {
  fs::remove(folder.temp.path / "docs" / "interface-reference.md");
  search(" ");
  EXPECT_TRUE(shown("Reference file unavailable: docs/interface-reference.md"));
  EXPECT_FALSE(shown("Guide"));
  const RecordedItem& missing = ui.item("Reference file unavailable: docs/interface-reference.md");
  EXPECT_LT(missing.min.y, ui.item("Features").min.y);
}

TEST_F(HelpWindowTest, SwitchingTheLanguageLoadsTheOtherDocuments) {
  search(" ");
  EXPECT_TRUE(shown("Guide"));
  interfaceLanguage = kFrench;
  ui.frames(2);
  EXPECT_TRUE(shown("Référence"));
  EXPECT_FALSE(shown("Guide"));
  EXPECT_FALSE(shown("Features"));
  // The French reference is there, the French feature notes are not: nothing is reported.
  EXPECT_EQ(ui.findItem("Reference file unavailable: docs/interface-reference.md"), nullptr);
}

// The shipped reference tells of the tools a user meets, with their labels as the program shows
// them in each language, and the search finds each: searched for a label, the window shows the
// section that tells of it.
TEST_F(HelpWindowTest, TheSearchFindsTheToolsOfTheShippedReference) {
  ui.app().help.helpDocumentsFolder->path = fs::path(PELK_SOURCE_DIR);
  struct Topic {
    const char* label;    // as the program writes it, in English
    const char* english;  // the section that tells of it
    const char* french;
  };
  const Topic topics[] = {
      {"Furniture library", "Furniture library", "Bibliothèque de mobilier"},
      {"Above floor / m", "Furniture library", "Bibliothèque de mobilier"},
      {"Play pulse", "Bottom bar", "Barre du bas"},
      {"Coverage contrast", "Bottom bar", "Barre du bas"},
      {"Reflections / diffraction", "Bottom bar", "Barre du bas"},
      {"Architectural field", "3D view modes", "Modes de la vue 3D"},
      {"Height slice", "3D view modes", "Modes de la vue 3D"},
      {"Target threshold / dBm", "Explore and improve", "Explorer et améliorer"},
      {"Mean dBm", "Explore and improve", "Explorer et améliorer"},
      {"Emitter pulse cycles", "2D wave studies", "Études d'ondes 2D"},
      {"Compare pulse boundaries", "Local field studies", "Études du champ local"},
      {"Cancel calculation", "Guided field", "Champ guidé"},
      {"Polarized antenna paths", "Local field studies", "Études du champ local"},
  };
  for (const std::int32_t language : {kEnglish, kFrench}) {
    interfaceLanguage = language;
    for (const Topic& t : topics) {
      SCOPED_TRACE(::testing::Message() << language << " " << t.label);
      search(translate(t.label));
      EXPECT_TRUE(shown(language == kEnglish ? t.english : t.french));
    }
    // Number fields are typed after a double-click.
    search(language == kEnglish ? "double-click" : "double-cliquez");
    EXPECT_TRUE(shown(language == kEnglish ? "Number fields" : "Champs numériques"));
  }
  interfaceLanguage = kEnglish;
}

TEST_F(HelpWindowTest, TheGuidanceSwitchTurnsTheHintsOn) {
  ui.frames(2);
  EXPECT_FALSE(inlineGuidance);
  ui.clickItem("Inline guidance");
  EXPECT_TRUE(inlineGuidance);
}

}  // namespace
}  // namespace pelk::testing
