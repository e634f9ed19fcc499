/*
 * Draws small windows through the widget wrappers and checks that findIdCollisions picks out of
 * the frame's records the controls that share an identifier at different places. The second test
 * hands made-up collisions to writeUiIdAudit, which writes a line for each and adds them to a
 * running total; checkUiIdAudit throws once that total is above zero. The total is shared and not
 * reset here, so the test measures from its starting value.
 */
#include "validation/ui_id_audit.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

using testing::TestWindow;
using testing::UiHarness;

// The audit judges the records of a real frame: what the widget layer submitted.
TEST(UiIdAudit, CollisionsAreControlsOfOneIdentifierAtDifferentPlaces) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<std::string> labels;  // of the collisions, in order
  };
  // Collisions count from the second place on, so three buttons of one label give two entries.
  // Save##copy shows the same text as Save but has another identifier, so it takes no part.
  const Case cases[] = {
      {"same label twice",
       [] {
         ui::Button("Save");
         ui::Button("Save");
         ui::Button("Save##copy");
       },
       {"Save"}},
      {"three of one label",
       [] {
         ui::Button("Open");
         ui::Button("Open");
         ui::Button("Open");
       },
       {"Open", "Open"}},
      {"the same control registered again at its corner, larger",
       [] {
         ui::Button("Save");
         const ImVec2 min = ImGui::GetItemRectMin();
         // The identifier and the upper left corner stay the same, so the larger rectangle does
         // not make this a second control.
         recordItemAt("Save", "Save", recordedItems().back().id, min, ImVec2(min.x + 400, min.y + 90));
       },
       {}},
      {"items without an identifier",
       [] {
         recordItemAt("", "", 0, ImVec2(1, 1), ImVec2(5, 5));
         recordItemAt("", "", 0, ImVec2(9, 9), ImVec2(15, 15));
       },
       {}},
      {"the last label recorded names the line",
       [] {
         ui::Button("Save");
         const ImGuiID id = recordedItems().back().id;
         // The identifier is copied from the button's record, so this record at y = 700 collides
         // with it.
         recordItemAt("Save later", "", id, ImVec2(3, 700), ImVec2(9, 720));
       },
       {"Save later"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    std::vector<IdCollision> found;
    ui.draw = [&](App&) {
      {
        TestWindow window("Widgets", ImVec2(500, 400));
        c.draw();
      }
      // The inner block has ended the window by now, so its records are complete when they are
      // read.
      found = findIdCollisions(recordedItems());
    };
    ui.frame();
    ASSERT_EQ(found.size(), c.labels.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].label, c.labels[i]);
      EXPECT_EQ(found[i].window, "Widgets");
      EXPECT_NE(found[i].id, 0u);
    }
  }
}

// Every frame's collisions are written with its step and counted for the whole run; the check
// fails once any was counted, even when the file could not be written.
TEST(UiIdAudit, CollisionsAreWrittenPerStepAndFailTheCheck) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "pelk-ui-id-audit-test";
  // Lines left by a run that stopped halfway would upset the comparison of the whole text below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const ValidationSettings kept = validationSettings();
  validationSettings().folder = folder;
  const std::uint64_t before = uiIdAuditTotal();

  writeUiIdAudit({}, 3);
  EXPECT_EQ(uiIdAuditTotal(), before);
  // The check can be expected to pass only if nothing in this process has counted a collision
  // before.
  if (before == 0) { EXPECT_NO_THROW(checkUiIdAudit()); }
  writeUiIdAudit({{0x1234ABCDu, "Explore and improve", "Save"}, {7u, "Help", "Close##help"}}, 16);
  EXPECT_EQ(uiIdAuditTotal(), before + 2);
  std::ifstream in(folder / "ui-id-audit.txt");
  std::stringstream text;
  text << in.rdbuf();
  // Identifiers are written as eight hexadecimal digits, so 7 becomes 00000007. Step 3 had no
  // collisions and left no line.
  EXPECT_EQ(text.str(),
            "step 16 | window Explore and improve | id 1234ABCD | label Save\n"
            "step 16 | window Help | id 00000007 | label Close##help\n");

  // The parent folder does not exist either, so the file cannot be opened, yet the total must
  // still rise.
  validationSettings().folder = folder / "missing" / "deeper";
  writeUiIdAudit({{9u, "Help", "Close"}}, 17);
  EXPECT_EQ(uiIdAuditTotal(), before + 3);
  try {
    checkUiIdAudit();
    // ADD_FAILURE records the failure without leaving the test, so the settings and the folder are
    // still cleaned up below.
    ADD_FAILURE() << "the check passed with collisions counted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Duplicate UI IDs detected; see validation/ui-id-audit.txt");
  }
  validationSettings() = kept;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pelk
