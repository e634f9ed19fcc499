// The undo history names each edit a user makes with the tools by what it did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_element_edit.hpp"
#include "model/elements.hpp"
#include "ui/plan_editing_fixture.hpp"

namespace pelk::testing {
namespace {

// The edits are made once and the same history is then read in each language, so its lines must be
// translated when shown, not when recorded.
TEST_F(PlanEditing, TheHistoryNamesEachEditByWhatItDid) {
  struct Case {
    std::int32_t language;
    std::vector<std::string> lines;  // newest first
  };
  // Some literals are split after an escape because a hex escape takes in every hex digit that
  // follows: the "e" of "es" would otherwise become part of \xA9.
  const Case cases[] = {
      {kEnglish,
       {"Locked positions", "Renamed receiver", "Added elements: 1", "Moved / resized elements: 1",
        "Added elements: 1", "Added elements: 1"}},
      {kFrench,
       {"Positions verrouill\xC3\xA9" "es", "R\xC3\xA9" "cepteur renomm\xC3\xA9",
        "\xC3\x89l\xC3\xA9ments ajout\xC3\xA9s: 1", "\xC3\x89l\xC3\xA9ments d\xC3\xA9plac\xC3\xA9s / redimensionn\xC3\xA9s: 1",
        "\xC3\x89l\xC3\xA9ments ajout\xC3\xA9s: 1", "\xC3\x89l\xC3\xA9ments ajout\xC3\xA9s: 1"}},
  };
  load(boxRoom());
  app().plan.armedObjectKind = 1;  // a box
  click({1.0f, 1.0f});
  app().plan.tool = kToolReceiver;
  click({2.0f, 2.5f});
  app().plan.tool = kToolSelect;
  drag({1.0f, 1.0f}, {1.5f, 1.2f});
  app().plan.tool = kToolWalls;
  // The two clicks make one wall and one history line; escape and the tool changes add none, so
  // six edits give exactly six lines.
  click({5.0f, 0.0f});
  click({7.0f, 0.0f});
  escape();
  app().plan.tool = kToolSelect;
  renameElement(app(), ElementKind::receiver, app().document.project.currentReceiver.id, "Desk");
  setElementsLocked(app(), {{ElementKind::wall, "n"}}, true);
  app().mainWindow.historyWindowOpen = true;
  for (const Case& c : cases) {
    InterfaceLanguage language{c.language};
    ui.frames(2);
    std::vector<std::string> lines;
    // Keeps the shown text of the items in the history list, in drawing order, which has to be
    // newest first.
    for (const RecordedItem& item : ui.items())
      if (item.window.find("history-entries") != std::string::npos) lines.push_back(item.shown);
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace pelk::testing
