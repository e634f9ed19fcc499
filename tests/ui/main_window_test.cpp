// The main window driven through whole App frames: the top bar, the middle band and the
// simulation controls bar, with the mouse and keys a user would use.
#include "app/app_edit.hpp"
#include "platform/dialog.hpp"
#include "ui/main_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <optional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/app_fixtures.hpp"
#include "app/edit_commands.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "platform/window/window_events.hpp"
#include "shell/window_input.hpp"
#include "ui/logged_text.hpp"
#include "ui/main_views.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

// The sidebar limits and the pixel indexing further down are computed from this size, so changing
// it shifts their expected numbers too.
const ImVec2 kDisplay(1600, 900);

// Whole frames of the App on a 1600 x 900 display, without a graphics device: the coverage
// products wait for one, these tests look at the window.
class MainWindow : public UiTest {
 protected:
  // Each test starts with a draw callback that runs one whole App frame. Tests that need another
  // window beside the App, or a value read during the frame, replace ui.draw and call app.frame()
  // themselves.
  MainWindow() {
    ui.setDisplay(kDisplay);
    ui.draw = [](App& app) { app.frame(); };
  }
  App& app() { return ui.app(); }
  // Drags the item's middle by dx pixels.
  void dragBy(std::string_view key, float dx) {
    // The drag starts at the item's current centre and keeps its y, so a second drag of an item
    // that has moved starts from the new place.
    const ImVec2 from = UiHarness::centre(ui.item(key));
    ui.drag(from, ImVec2(from.x + dx, from.y));
  }
  bool windowShown(const char* title) {
    // The lookup uses the translated title, so callers pass the English one in either language.
    // ImGui keeps a window's record after it was closed, so finding it is not enough and Active
    // has to be tested as well.
    const ImGuiWindow* window = ImGui::FindWindowByName(translateLabel(title));
    return window && window->Active;  // drawn in the last frame
  }
};

void addWall(App& app) {
  // beginEdit comes before the project is touched and changed() after it, so the edit brackets the
  // new wall. The edit is still pending on return: a test that counts undo steps has to run a
  // frame first.
  beginEdit(app.document);
  app.document.project.walls.push_back(test::wall("w9", {0.0f, 0.0f}, {4.0f, 0.0f}));
  changed(app);
}

TEST_F(MainWindow, TheLanguageFlagSwitchesEveryTopBarLabelAndKeepsTheIds) {
  // French has to be in force before the first frame, because the ids collected below are the
  // reference for both languages.
  InterfaceLanguage french(kFrench);
  struct Label {
    const char* english;
    const char* french;
  };
  const Label labels[] = {
      {"Explore and improve", "Explorer et améliorer"},
      {"Samples", "Échantillons"},
      {"Help", "Aide"},
      {"About", "À propos"},
      {"Fullscreen", "Plein écran"},
      {"2D plan", "Plan 2D"},
      {"3D view", "Vue 3D"},
      {"Split view", "Vue scindée"},
      {"Undo", "Annuler"},
      {"Redo", "Rétablir"},
  };
  // ImGui's default packing puts alpha in the highest byte, then blue, green and red: 0xFF4131DF
  // is red DF, green 31, blue 41. The two flags use slightly different reds, which lets the vertex
  // colours tell which flag was drawn.
  constexpr ImU32 kTricolourRed = 0xFF4131DF;
  constexpr ImU32 kCrossRed = 0xFF3727D4;
  ui.frames(2);
  std::vector<ImGuiID> ids;
  for (const Label& label : labels) {
    SCOPED_TRACE(label.english);
    const RecordedItem& item = ui.item(label.english, kMainWindowTitle);
    EXPECT_EQ(item.shown, label.french);
    ids.push_back(item.id);
  }
  EXPECT_FALSE(ui.verticesOfColour(kTricolourRed).empty());
  EXPECT_TRUE(ui.verticesOfColour(kCrossRed).empty());

  // The order matters: the test starts in French, so the first click on the flag has to give
  // English and the second has to bring French back.
  for (const std::int32_t language : {kEnglish, kFrench}) {
    SCOPED_TRACE(language == kEnglish ? "to English" : "back to French");
    ui.clickItem("##interface_language");
    ui.frame();
    EXPECT_EQ(interfaceLanguage, language);
    // ImGui's own texts have a separate localisation state, which has to follow the same switch.
    EXPECT_EQ(imguiLocalizationState().language, language);
    for (std::size_t i = 0; i < std::size(labels); ++i) {
      SCOPED_TRACE(labels[i].english);
      const RecordedItem& item = ui.item(labels[i].english, kMainWindowTitle);
      EXPECT_EQ(item.shown, language == kEnglish ? labels[i].english : labels[i].french);
      // ImGui keys its hover, active and open state by id. An id made from the translated text
      // would change with the language and lose that state.
      EXPECT_EQ(item.id, ids[i]);
    }
    // The flag shows the language in use.
    EXPECT_EQ(ui.verticesOfColour(kCrossRed).empty(), language == kFrench);
    EXPECT_EQ(ui.verticesOfColour(kTricolourRed).empty(), language == kEnglish);
  }
}

TEST_F(MainWindow, CtrlZAndCtrlYUndoAndRedoAnEditThatTheButtonsDescribe) {
  InterfaceLanguage english(kEnglish);
  ui.frames(2);
  addWall(app());
  ui.frame();  // the mouse is up: the edit becomes one undo step
  ASSERT_EQ(app().document.undoStack.size(), 1u);
  EXPECT_FALSE(app().document.editPending);
  EXPECT_EQ(undoDescription(app().document), "Added elements: 1");
  EXPECT_EQ(redoDescription(app().document), "");

  // ImGui names its first tooltip window ##Tooltip_00. Seeing it absent before the mouse moves
  // shows that hovering the button is what brings it up.
  EXPECT_FALSE(windowShown("##Tooltip_00"));
  ui.moveMouse(UiHarness::centre(ui.item("Undo")));
  ui.frame();
  EXPECT_TRUE(windowShown("##Tooltip_00"));

  // The single step moves from the undo side to the redo side: its description leaves one and
  // appears in the other, while the wall goes from one to none.
  ui.pressKey(kScancodeZ, {.ctrl = true});
  EXPECT_TRUE(app().document.project.walls.empty());
  EXPECT_EQ(undoDescription(app().document), "");
  EXPECT_EQ(redoDescription(app().document), "Added elements: 1");
  ui.pressKey(kScancodeY, {.ctrl = true});
  EXPECT_EQ(app().document.project.walls.size(), 1u);
  // Ctrl decides alone.
  ui.pressKey(kScancodeZ, {.ctrl = true, .shift = true});
  // Ctrl+Shift+Z is an undo here, not the redo it is in some programs. The redo above had put the
  // wall back, so an empty list can only come from another undo.
  EXPECT_TRUE(app().document.project.walls.empty());
  // The button does what the key does.
  ui.clickItem("Redo");
  EXPECT_EQ(app().document.project.walls.size(), 1u);
}

// Taps shorter than a frame, as the window delivers them: each frame drains the window's events
// into the input record, the way the main loop does.
TEST_F(MainWindow, TapsShorterThanAFrameUndoOnceEach) {
  InterfaceLanguage english(kEnglish);
  using Kind = WindowInputEvent::Kind;
  constexpr int kCtrl = 224;
  // The second and third values are the pointer position, the fifth is the scancode and the last
  // tells press from release. Key events leave the position at zero.
  const WindowInputEvent ctrlDown{Kind::key, 0, 0, 0, kCtrl, true};
  const WindowInputEvent ctrlUp{Kind::key, 0, 0, 0, kCtrl, false};
  const WindowInputEvent zDown{Kind::key, 0, 0, 0, kScancodeZ, true};
  const WindowInputEvent zUp{Kind::key, 0, 0, 0, kScancodeZ, false};
  ui.frames(2);
  // The centre is taken once for all the cases, so the button has to stay in place while walls are
  // added and undone.
  const ImVec2 undoButton = UiHarness::centre(ui.item("Undo"));
  const auto button = [&](bool down) {
    return WindowInputEvent{Kind::mouseButton, undoButton.x, undoButton.y, 0, 0, down};
  };
  struct Case {
    const char* name;
    std::vector<std::vector<WindowInputEvent>> drains;  // one per frame
  };
  const Case cases[] = {
      {"Ctrl+Z in one frame", {{ctrlDown, zDown, zUp, ctrlUp}}},
      {"Ctrl+Z, Ctrl let go first", {{ctrlDown, zDown, ctrlUp, zUp}}},
      {"Ctrl, then Z tapped as Ctrl is let go", {{ctrlDown}, {zDown, ctrlUp, zUp}}},
      {"a click on Undo", {{button(true), button(false)}}},
  };
  // One queue serves all the cases, as in a running program. The check for an empty queue at the
  // end of each case keeps leftovers from reaching the next one.
  InputQueue queue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    addWall(app());
    ui.frame();
    ASSERT_EQ(app().document.project.walls.size(), 1u);
    // In the first case the drain ends with Ctrl released, so modifiers.ctrl is already false when
    // the frame sees the Z press. The undo can then come only from the order of the events, not
    // from the final modifier state.
    bool ctrlHeld = false;  // the window's own state after the events drained so far
    // The cases fill one or two frames; the rest of the four get no new events. They give input
    // held back in the queue the time to be played out.
    for (int f = 0; f < 4; ++f) {
      WindowEvents events;
      if (f < int(c.drains.size())) events.input = c.drains[std::size_t(f)];
      for (const WindowInputEvent& e : events.input)
        if (e.kind == Kind::key && e.scancode == kCtrl) ctrlHeld = e.down;
      events.modifiers.ctrl = ctrlHeld;
      // The events are applied before the frame that uses them; in the other order each tap would
      // be seen a frame late.
      applyWindowInput(app().input, queue, events);
      ui.frame();
    }
    EXPECT_TRUE(queue.waiting.empty());
    EXPECT_TRUE(app().document.project.walls.empty());
    // A Ctrl left held in the input record would turn the next plain key press into a shortcut.
    EXPECT_FALSE(app().input.ctrl);
  }
}

TEST_F(MainWindow, ShortcutsWaitForTextFieldsAndLessonsButCtrlKAlwaysOpensTheSearch) {
  char text[32] = "note";
  ui.draw = [&](App& app) {
    // The Note window is drawn after the App in the same frame, so its text field competes with
    // the App's shortcuts for the keyboard.
    app.frame();
    TestWindow window("Note", ImVec2(300, 120), ImVec2(600, 300));
    ui::InputText("Text", text, sizeof text);
  };
  ui.frames(2);
  addWall(app());
  ui.frame();
  ASSERT_EQ(app().document.undoStack.size(), 1u);

  ui.clickItem("Text");
  ui.pressKey(kScancodeZ, {.ctrl = true});
  // The text field has the keyboard, so Ctrl+Z is left to it and the wall's undo step stays.
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  ui.pressKey(kScancodeK, {.ctrl = true});
  EXPECT_TRUE(app().mainWindow.paletteOpen);
  ui.frame();
  EXPECT_EQ(ImGui::GetActiveID(), ui.item("##command-filter").id);  // the search has the keyboard

  // The Note window ends at y = 420, so a click at y = 500 lands below it and takes the keyboard
  // from the fields.
  ui.click(ImVec2(800, 500));  // the keyboard leaves the field
  // Zero is a valid lesson index and -1 means that no lesson runs, so a test of activeLesson for
  // truth would get both wrong.
  app().lessons.activeLesson = 0;
  ui.pressKey(kScancodeZ, {.ctrl = true});
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  app().lessons.activeLesson = -1;
  ui.pressKey(kScancodeZ, {.ctrl = true});
  // The same key press that did nothing during the lesson now undoes the wall, so the lesson alone
  // had held it back.
  EXPECT_TRUE(app().document.undoStack.empty());
}

TEST_F(MainWindow, ViewButtonsSwitchBetweenPlanThreeDAndSplit) {
  struct Case {
    const char* label;
    ViewMode mode;
  };
  // The plan comes again at the end so that the way back from the split view is covered too.
  const Case cases[] = {{"2D plan", ViewMode::plan},
                        {"3D view", ViewMode::scene},
                        {"Split view", ViewMode::split},
                        {"2D plan", ViewMode::plan}};
  ui.frames(2);
  // The underline shares its colour with ImGui's check marks, which may appear elsewhere in the
  // frame. The vertices are therefore counted only inside the button's width and its lowest 3 px.
  const ImU32 underline = ImGui::GetColorU32(ImGuiCol_CheckMark);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ui.clickItem(c.label);
    ui.frame();
    EXPECT_EQ(app().mainWindow.viewMode, c.mode);
    // The active button alone is underlined, along its lowest 3 px.
    for (const char* label : {"2D plan", "3D view", "Split view"}) {
      const RecordedItem& button = ui.item(label);
      int marks = 0;
      for (const ImVec2& v : ui.verticesOfColour(underline))
        if (v.x >= button.min.x && v.x <= button.max.x && v.y >= button.max.y - 3.0f &&
            v.y <= button.max.y)
          ++marks;
      // Checked for all three buttons, so a mark left under the previous view's button fails as
      // well as one missing under the new one.
      EXPECT_EQ(marks > 0, std::string(label) == c.label) << label;
    }
    // The anchors are indexed by the value of ViewMode, so the enum's order and the order in which
    // the anchors are stored have to change together.
    const glm::vec2 anchor = app().mainWindow.topBarAnchors.viewButtons[std::size_t(c.mode)];
    EXPECT_EQ(anchor.x, UiHarness::centre(ui.item(c.label)).x);
  }

  // Side by side, a fit asked of one view fits both.
  ui.clickItem("Split view");
  app().sceneView.focusPoints = {{1.0f, 0.0f, 1.0f}, {3.0f, 2.0f, 2.0f}};
  // Only the plan is asked to refit. The scene's flag is not set here, and the moved camera shows
  // that the request reached the 3D view too.
  app().plan.planRefitPending = true;
  ui.frame();
  EXPECT_FALSE(app().plan.planRefitPending);
  EXPECT_FALSE(app().sceneView.sceneRefitPending);
  EXPECT_NE(app().renderer.camera.distance, 20.0f);  // the 3D view framed the points too

  // During a lesson the middle band and the view buttons wait, drawn at full strength.
  app().lessons.activeLesson = 0;
  ui.frame();
  ui.clickItem("3D view");
  // The view was split before the lesson began, so an unchanged mode means that the click on 3D
  // view was ignored.
  EXPECT_EQ(app().mainWindow.viewMode, ViewMode::split);
}

TEST_F(MainWindow, TheSidebarHandleDragsWithinItsLimits) {
  float minimum = 0.0f;
  ui.draw = [&](App& app) {
    app.frame();
    minimum = minimumSidebarWidth();
  };
  ui.frames(2);
  // The bound is 25 * 17 - 1 = 424 px. It also fails if the callback never ran, since minimum
  // would still be 0.
  ASSERT_GT(minimum, 25.0f * 17.0f - 1.0f);
  // The stored width may lie below the minimum, while the sidebar is drawn at no less than it. The
  // larger of the two is the width the drag starts from.
  const float start = std::max(app().mainWindow.sidebarWidth, minimum);
  const float handleStart = ui.item("##sidebar_resize").min.x;
  struct Case {
    const char* name;
    float dx;
    float width;
  };
  // The drags build on each other: the second starts from the width the first left. "wider" has to
  // stay first, as its expected width is counted from start. The upper limit is 1600 - 420 = 1180
  // px.
  const Case cases[] = {
      {"wider", 150.0f, start + 150.0f},
      {"up to the room the views keep", 2000.0f, kDisplay.x - 420.0f},
      {"not narrower than its labels", -3000.0f, minimum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dragBy("##sidebar_resize", c.dx);
    EXPECT_FLOAT_EQ(app().mainWindow.sidebarWidth, c.width);
    ui.frame();
    // The handle has to move by exactly the change in width. Had it followed the mouse past a
    // limit, it would have come away from the sidebar's edge.
    EXPECT_FLOAT_EQ(ui.item("##sidebar_resize").min.x, handleStart + c.width - start);
  }
}

TEST_F(MainWindow, TheCloseButtonAsksTheWindowToCloseAndTheFrameDecides) {
  prepareWindowEvents();
  // The result of this poll is dropped, so that a close request found after the click comes from
  // the click.
  pollWindowEvents();
  ui.frames(2);
  ui.clickItem("##close_window");
  ASSERT_TRUE(pollWindowEvents().closeRequested);
  app().mainWindow.closeRequested = true;  // what the main loop makes of the request
  ui.frame();
  EXPECT_FALSE(app().mainWindow.closeRequested);
  // Closing takes two steps: the button only raises closeRequested, and the frame, finding no
  // unsaved changes, turns it into quitRequested.
  EXPECT_TRUE(pollWindowEvents().quitRequested);  // nothing to save

  // While an export runs the button waits; a close from elsewhere cancels the export instead.
  app().video.exportRunning = true;
  ui.clickItem("##close_window");
  EXPECT_FALSE(pollWindowEvents().closeRequested);
  app().mainWindow.closeRequested = true;
  ui.frame();
  EXPECT_TRUE(app().video.closeAfterExport);
  // The request is used up even though the program stays open. closeAfterExport now carries the
  // wish to close, and no quit is asked for while the export runs.
  EXPECT_FALSE(app().mainWindow.closeRequested);
  EXPECT_FALSE(pollWindowEvents().quitRequested);
}

TEST_F(MainWindow, OneRoomIsCountedInTheSingular) {
  struct Case {
    std::int32_t language;
    const char* shown;
  };
  Project p = blankProject();
  // Each wall starts where the one before ends and the last returns to (0, 0), closing a 4 by 3
  // rectangle that counts as one room.
  p.walls = {test::wall("n", {0, 0}, {4, 0}), test::wall("e", {4, 0}, {4, 3}),
             test::wall("s", {4, 3}, {0, 3}), test::wall("w", {0, 3}, {0, 0})};
  app().document.project = p;
  discardEdit(app().document);
  for (const Case& c : {Case{kEnglish, "1 room  /  "}, Case{kFrench, "1 pièce / "}}) {
    SCOPED_TRACE(c.shown);
    InterfaceLanguage language(c.language);
    std::string text;
    // Each frame overwrites the text, so what is checked below is the last frame drawn in this
    // language.
    ui.draw = [&](App& a) { text = loggedText([&] { a.frame(); }); };
    ui.frames(2);
    EXPECT_TRUE(has(text, c.shown)) << text.substr(0, 2000);
  }
}

// The line that says so appears without moving the sidebar's controls under the mouse.
TEST_F(MainWindow, UnsavedChangesMoveNothingInTheSidebar) {
  ui.frames(2);
  const ImVec2 before = ui.item("##new_project").min;
  const float tools = ui.item("Build").min.y;
  addWall(app());
  ui.frames(2);
  // Without this the comparisons below would prove nothing, since an unmodified project has no
  // line to make room for.
  ASSERT_TRUE(app().document.modified);
  EXPECT_EQ(ui.item("##new_project").min.y, before.y);
  EXPECT_EQ(ui.item("Build").min.y, tools);
}

// Switching the views is how the user looks at the project, not a change of it.
TEST_F(MainWindow, SwitchingTheViewsLeavesTheProjectSaved) {
  InterfaceLanguage english(kEnglish);
  loadTestPlan(app());
  // Cleared after loading, so that a flag found set later can only come from switching the views.
  app().document.modified = false;
  ui.frames(3);
  for (const char* view : {"2D plan", "3D view", "Split view"}) {
    SCOPED_TRACE(view);
    ui.clickItem(view);
    ui.frames(2);
    EXPECT_FALSE(app().document.modified);
  }
}

// The drawing tools stay two to a row, in French too, when a shorter window gives the sidebar
// its scrollbar.
TEST_F(MainWindow, TheSidebarToolsKeepTwoColumnsWhenItsScrollbarAppears) {
  InterfaceLanguage french(kFrench);
  loadTestPlan(app());
  // ImGui builds a child window's name from its parent's name and an id, so the sidebar's content
  // is found by a part of the name.
  const auto scrolled = [] {
    for (ImGuiWindow* window : GImGui->Windows)
      if (window->Active && std::string_view(window->Name).find("Activity content") !=
                                std::string_view::npos)
        return window->ScrollbarY;
    return false;
  };
  for (bool shorter : {false, true}) {
    SCOPED_TRACE(shorter ? "with the scrollbar" : "without it");
    ui.setDisplay(ImVec2(1500, shorter ? 700 : 1400));
    ui.frames(3);
    // The heights 1400 and 700 are chosen to leave the scrollbar out and to bring it in. If the
    // content grows or shrinks past either, the test stops here instead of checking the same
    // layout twice.
    ASSERT_EQ(scrolled(), shorter);
    const char* rows[][2] = {{"Select / move", "Walls"}, {"Door", "Window"},
                             {"Emitter", "Receiver"}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row[0]);
      const RecordedItem& left = ui.item(row[0]);
      const RecordedItem& right = ui.item(row[1]);
      EXPECT_EQ(left.min.y, right.min.y);
      // Equal tops put both tools in one row, and the left one ending before the right one begins
      // makes them two columns without overlap.
      EXPECT_LT(left.max.x, right.min.x);
    }
  }
}

// New and Open with unsaved changes ask in the window and act on the answer.
TEST_F(MainWindow, UnsavedChangesAreAskedAboutBeforeNewOrOpen) {
  std::vector<FileDialogRequest> dialogs;
  // Replaces the file dialog with one that records the request and answers at once, so no dialog
  // waits for a user. The answer is an optional that holds an empty path, not an empty optional.
  app().dialogs.fileDialog = [&](const FileDialogRequest& request) {
    dialogs.push_back(request);
    return std::optional<std::filesystem::path>(std::filesystem::path());  // cancelled
  };
  ui.frames(2);
  addWall(app());
  ui.frame();
  ASSERT_TRUE(app().document.modified);
  const std::size_t walls = app().document.project.walls.size();

  ui.clickItem("##new_project");
  ui.frame();
  ASSERT_NE(ui.findItem("Don't save"), nullptr);
  EXPECT_NE(ui.findItem("Save"), nullptr);
  ui.clickItem("Cancel");
  ui.frame();
  EXPECT_EQ(ui.findItem("Don't save"), nullptr);
  // Cancel has to leave both the walls and the modified flag alone; clearing the flag would let
  // the next New drop the changes without asking.
  EXPECT_EQ(app().document.project.walls.size(), walls);
  EXPECT_TRUE(app().document.modified);

  ui.clickItem("##new_project");
  ui.frame();
  ui.clickItem("Don't save");
  EXPECT_TRUE(app().document.project.walls.empty());
  EXPECT_FALSE(app().document.modified);

  addWall(app());
  ui.frame();
  ui.clickItem("##open_project");
  ui.frame();
  EXPECT_TRUE(dialogs.empty());  // the question comes first
  ui.clickItem("Don't save");
  ASSERT_EQ(dialogs.size(), 1u);
  // The answer leads on to the dialog for opening a file, not the one for saving.
  EXPECT_FALSE(dialogs[0].save);
}

TEST_F(MainWindow, AboutOpensAndClosesByItsButtonAndByEscape) {
  ui.frames(2);
  // The second turn also shows that the popup can be opened again after its button closed it.
  for (const bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape ? "Escape" : "Close");
    ui.clickItem("About");
    ui.frames(2);
    ASSERT_TRUE(ui.findItem("Close", kAboutPopup));
    if (byEscape) {
      ui.pressKey(kScancodeEscape);
    } else {
      ui.clickItem("Close", kAboutPopup);
    }
    ui.frame();
    EXPECT_FALSE(ui.findItem("Close", kAboutPopup));
  }
}

TEST_F(MainWindow, TheSkinMenuTakesEffectInTheNextFrame) {
  ui.frames(2);
  ui.clickItem("##skin_palette");
  ui.frames(2);
  ui.clickItem("Light");
  // The choice is stored at once, but the style's colours are read only after another frame, when
  // the new skin has been applied.
  EXPECT_EQ(currentSkin, Skin::light);
  EXPECT_EQ(app().mainWindow.status,
            "Ready");  // without a preferences file there is nothing to fail
  ui.frame();
  EXPECT_FALSE(ui.findItem("Light"));  // the menu closed
  const ImVec4 windowBg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  // The three channels run from 0 to 1 and sum to at most 3, so a sum above 2 means an average
  // above two thirds: a light background.
  EXPECT_GT(windowBg.x + windowBg.y + windowBg.z, 2.0f);
}

TEST_F(MainWindow, ThePulsePlaybackControls) {
  ui.frames(2);
  App& a = app();
  // The times below rest on a 60 ns pulse: 60 is its end, and 59.5 + 1 = 60.5 wraps round to 0.5.
  ASSERT_EQ(a.waveField.pulseDuration, 60.0f);
  // Play after the pulse ended starts it again.
  a.waveField.fieldTime = 60.0f;
  ui.clickItem("play");
  EXPECT_TRUE(a.waveField.fieldPlaying);
  EXPECT_EQ(a.waveField.fieldTime, 0.0f);
  // "+1 ns" pauses and steps, round the pulse when it repeats.
  ui.clickItem("+1 ns");
  EXPECT_FALSE(a.waveField.fieldPlaying);
  a.waveField.fieldTime = 59.5f;
  ui.clickItem("+1 ns");
  EXPECT_FLOAT_EQ(a.waveField.fieldTime, 0.5f);
  ui.clickItem("Restart");
  EXPECT_EQ(a.waveField.fieldTime, 0.0f);
  // A pulse train starts at 8 ns between fronts.
  ui.clickItem("Pulse train");
  EXPECT_EQ(a.viewSettings.pulseIntervalNs, 8.0f);
  ui.frame();
  dragBy("Interval / ns", -1000.0f);
  // The slider stops at 1 ns and cannot reach 0, because an interval of 0 is how a single pulse is
  // stored. Only the switch sets it back to 0.
  EXPECT_EQ(a.viewSettings.pulseIntervalNs, 1.0f);
  ui.clickItem("Pulse train");
  EXPECT_EQ(a.viewSettings.pulseIntervalNs, 0.0f);
}

TEST_F(MainWindow, TheTimeSliderRangeFollowsTheView) {
  struct Case {
    const char* name;
    bool architectural;
    float clock;
    float longest;
  };
  // In field mode the range grows in steps of 60 ns once the clock has passed the current end: 60
  // still gives 60, while 61 gives 120. The pulse view ends with the pulse.
  const Case cases[] = {
      {"pulse view", false, 10.0f, 60.0f},
      {"field mode, first minute", true, 10.0f, 60.0f},
      {"field mode, at 60 ns", true, 60.0f, 60.0f},
      {"field mode, past 60 ns", true, 61.0f, 120.0f},
  };
  ui.frames(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().viewSettings.architecturalVolume = c.architectural;
    // The clock is set before the frame, as the slider's range is worked out from it when it is
    // drawn.
    app().waveField.fieldTime = c.clock;
    ui.frame();
    // A drag of 1000 px runs past the slider's right end, so the time it leaves is the longest the
    // range allows.
    dragBy("Physical time / ns", 1000.0f);
    EXPECT_FLOAT_EQ(app().waveField.fieldTime, c.longest);
  }
  // In the field modes the pulse-only switches wait.
  app().viewSettings.architecturalVolume = true;
  ui.frame();
  ui.clickItem("All path trails");
  // The click was ignored: the switch still has the value it had before.
  EXPECT_TRUE(app().waveField.allPathTrails);
}

TEST_F(MainWindow, ReflectionsAreOneUndoStep) {
  ui.frames(2);
  ASSERT_TRUE(app().document.project.reflections);
  ui.clickItem("Reflections / diffraction");
  EXPECT_FALSE(app().document.project.reflections);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  EXPECT_TRUE(app().document.modified);
  const glm::vec2 anchor = app().mainWindow.barAnchors.reflectionsSwitch;
  // The anchor points at the switch itself, 12 px in from the item's left edge, not at the middle
  // of the switch and its label.
  EXPECT_EQ(anchor.x, ui.item("Reflections / diffraction").min.x + 12.0f);
}

TEST_F(MainWindow, CoverageContrastFitsTheSignalAndResets) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  ui.frames(2);
  App& a = app();
  ui.clickItem("Coverage contrast");
  ui.frames(2);
  // Without coverage values there is nothing to fit.
  ui.clickItem("Fit visible power range");
  EXPECT_EQ(a.viewSettings.coverageLowDbm, -95.0f);
  EXPECT_EQ(a.viewSettings.coverageHighDbm, -30.0f);

  // The -300 entries and the NaN have to be left out, which leaves -60 alone. The range becomes
  // -63 to -57, so a single value still gets a width of 6 dB. Counting the -300 entries would pull
  // the low end far down.
  a.coverage.coveragePowers = {-300.0f, kNan, -300.0f, -60.0f, -300.0f};
  ui.clickItem("Fit visible power range");
  EXPECT_EQ(a.viewSettings.coverageLowDbm, -63.0f);
  EXPECT_EQ(a.viewSettings.coverageHighDbm, -57.0f);
  ui.clickItem("Reset contrast");
  EXPECT_EQ(a.viewSettings.coverageLowDbm, -95.0f);
  EXPECT_EQ(a.viewSettings.coverageHighDbm, -30.0f);
}

TEST_F(MainWindow, AReceptionFailureOffersARetry) {
  ui.frames(2);
  EXPECT_FALSE(ui.findItem("Retry reception calculation"));
  app().coverage.receptionError = "The coverage could not be computed.";
  ui.frame();
  ui.clickItem("Retry reception calculation");
  // Retry computes nothing itself; it marks the field dirty so that the calculation is taken up
  // again.
  EXPECT_TRUE(app().coverage.fieldDirty);
}

TEST_F(MainWindow, TheCombinedFieldRowReturnsToTheRadioView) {
  app().localVolume.sliceSettings.active = true;
  // Both values are set away from what the button restores, 7 against 20 and false against true,
  // so that the checks after the click cannot pass by default.
  app().renderer.camera.distance = 7.0f;
  app().plan.fitPlanRequested = false;
  ui.frames(2);
  // While the slice is active, its own row takes the place of the radio controls in the bar. They
  // return in the frame after the click.
  EXPECT_FALSE(ui.findItem("Reflections / diffraction"));
  ui.clickItem("Return to RF view");
  EXPECT_FALSE(app().localVolume.sliceSettings.active);
  EXPECT_TRUE(app().plan.fitPlanRequested);
  EXPECT_EQ(app().renderer.camera.distance, 20.0f);
  ui.frame();
  EXPECT_TRUE(ui.findItem("Reflections / diffraction"));
}

TEST_F(MainWindow, TheFieldInformationWindowsOpenFromTheirFlags) {
  ui.frames(2);
  EXPECT_FALSE(windowShown("Energy diagnostics"));
  EXPECT_FALSE(windowShown("Combined-field view"));
  app().waveField.energyDiagnosticsOpen = true;
  app().waveField.combinedFieldOpen = true;
  ui.frames(2);
  EXPECT_TRUE(windowShown("Energy diagnostics"));
  EXPECT_TRUE(windowShown("Combined-field view"));
  EXPECT_TRUE(ui.findItem("Open coupled solver", "Combined-field view"));
  app().waveField.combinedFieldOpen = false;
  ui.frame();
  EXPECT_FALSE(windowShown("Combined-field view"));
}

// Both buttons open the Local 3D window with its coupled-region section asked to open and come
// into view; the section itself is drawn once a volume is ready.
TEST_F(MainWindow, TheCoupledFieldButtonsOpenTheCoupledRegionControls) {
  struct Case {
    const char* button;
    const char* window;  // empty: the simulation controls
    std::function<void(App&)> show;
  };
  const Case cases[] = {
      {"Open coupled-field controls", "",
       [](App& a) { a.localVolume.sliceSettings.active = true; }},
      {"Open coupled solver", "Combined-field view",
       [](App& a) { a.waveField.combinedFieldOpen = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The cases share one App, so the window and both flags are reset first; otherwise the second
    // case would pass on what the first left behind.
    app().local3DOpen = false;
    app().localVolume.exchangeStudy.revealControls =
        app().localVolume.exchangeStudy.scrollToControls = false;
    c.show(app());
    ui.frames(2);
    ASSERT_FALSE(windowShown("Local 3D electric field"));
    ui.clickItem(c.button, c.window);
    EXPECT_TRUE(app().local3DOpen);
    // The flags are still set because the section that would use them has not been drawn.
    EXPECT_TRUE(app().localVolume.exchangeStudy.revealControls);
    EXPECT_TRUE(app().localVolume.exchangeStudy.scrollToControls);
    ui.frame();
    EXPECT_TRUE(windowShown("Local 3D electric field"));
  }
}

TEST_F(MainWindow, DroppedFloorPlansAreImportedOneAtATime) {
  app().shell.droppedFiles = {"/nonexistent/first.png", "/nonexistent/second.png"};
  ui.frame();
  // One frame takes the first path off the list and starts its import, while the second path stays
  // in the list.
  EXPECT_EQ(app().tracing.tracingSource, "/nonexistent/first.png");
  EXPECT_EQ(app().shell.droppedFiles.size(), 1u);
  // The second waits until the first import has given its answer.
  for (int i = 0; i < 500 && !app().shell.droppedFiles.empty(); ++i) ui.frame();
  // The loop gives up after 500 frames, so an import that never answers fails here instead of
  // hanging the test. Neither file exists, which shows that a failed import also makes way for the
  // next.
  EXPECT_TRUE(app().shell.droppedFiles.empty());
  EXPECT_EQ(app().tracing.tracingSource, "/nonexistent/second.png");
  // The second import may still be running when the list is empty, so it is waited for before the
  // App goes away.
  app().tracing.tracingImport.wait();
  app().shell.droppedFiles.clear();
}

// A command the wiring leaves unbound would throw only when its button is used.
TEST(MainWindowWiring, TheBarsHaveEveryCommandBound) {
  App app;
  const TopBarCommands top = topBarRecords(app).commands;
  const SimulationControlsCommands controls = simulationControlsRecords(app).commands;
  // An empty std::function converts to false, so an unbound command is found without calling it.
  // The list is kept by hand: a new command is covered only once it is added here.
  const std::pair<const char*, bool> bound[] = {
      {"top bar: actionsDisabled", bool(top.actionsDisabled)},
      {"top bar: languageSwitched", bool(top.languageSwitched)},
      {"top bar: chooseSkin", bool(top.chooseSkin)},
      {"controls: actionsDisabled", bool(controls.actionsDisabled)},
      {"controls: importPattern", bool(controls.importPattern)},
      {"controls: openExchangeControls", bool(controls.openExchangeControls)},
      {"controls: openGuide", bool(controls.openGuide)},
  };
  for (const auto& [name, isBound] : bound) EXPECT_TRUE(isBound) << name;
}

TEST(MainWindowLayout, MiddleBandAndSidebarSizes) {
  struct BandCase {
    const char* name;
    float available, controls;
    ImVec2 display;
    float height;
  };
  // 38 % of 900 is 342, leaving 458 of 800. A display 1249 px wide falls just under the 1250 px
  // limit, so the controls get 200 instead of 155. In the last case 250 - 180 = 70 is raised to
  // 120, so the band's floor wins over the controls' height.
  const BandCase bands[] = {
      {"the controls' own height", 800.0f, 180.0f, ImVec2(1600, 900), 620.0f},
      {"at most 38 % of the display", 800.0f, 600.0f, ImVec2(1600, 900), 800.0f - 342.0f},
      {"at least 155 px on a wide display", 800.0f, 40.0f, ImVec2(1600, 900), 645.0f},
      {"at least 200 px under 1250 px", 800.0f, 40.0f, ImVec2(1249, 900), 600.0f},
      {"never lower than 120 px", 250.0f, 180.0f, ImVec2(1600, 900), 120.0f},
  };
  for (const BandCase& c : bands) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(middleBandHeight(c.available, c.controls, c.display), c.height);
  }
  struct SidebarCase {
    const char* name;
    float wanted, displayWidth, width;
  };
  // In the last case 700 - 420 = 280 lies below the minimum of 450, so the limits cross and the
  // minimum wins: the views give up room before the sidebar does.
  const SidebarCase sidebars[] = {
      {"as wanted", 500.0f, 1600.0f, 500.0f},
      {"the views keep 420 px", 1400.0f, 1600.0f, 1180.0f},
      {"not under the minimum", 200.0f, 1600.0f, 450.0f},
      {"a display narrower than minimum + 420 px", 500.0f, 700.0f, 450.0f},
  };
  for (const SidebarCase& c : sidebars) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(clampSidebarWidth(c.wanted, 450.0f, c.displayWidth), c.width);
  }
}

// The full frame of the program's start, as pixels: the three bands are drawn in two skins.
TEST(GpuMainWindow, TheDefaultProjectShowsTheThreeBands) {
  struct Case {
    const char* name;
    Skin skin;
  };
  const Case cases[] = {{"graphite", Skin::graphite}, {"light", Skin::light}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each skin gets a harness of its own, so the second picture starts from a new App and not
    // from the state the first one left.
    GpuUiHarness ui(kDisplay);
    // Set before the first frame, so that all three frames are drawn in this skin.
    currentSkin = c.skin;
    ui.draw = [](App& app) { app.frame(); };
    ui.frames(3);
    EXPECT_FALSE(ui.app().coverage.fieldDirty);  // the coverage of the start was computed
    const std::vector<std::uint8_t> rgba = ui.pixels();
    ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    // The style holds channels from 0 to 1 and the picture holds bytes, so the background is
    // scaled and rounded to compare like with like.
    const int background[3] = {int(std::lround(bg.x * 255)), int(std::lround(bg.y * 255)),
                               int(std::lround(bg.z * 255))};
    // Pixels away from the window background along the rows of one item of each band.
    const auto drawnAlong = [&](const char* key) {
      const RecordedItem& item = ui.item(key);
      int drawn = 0;
      for (int y = int(item.min.y); y < int(item.max.y); ++y)
        for (int x = 0; x < int(kDisplay.x); ++x) {
          // Four bytes per pixel, row after row: x = 5 in row 2 starts at (2 * 1600 + 5) * 4 =
          // 12820.
          const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(kDisplay.x) + x) * 4];
          // The differences of the three colour channels are added and alpha is left out. A sum of
          // 24, such as 8 in each channel, still counts as background.
          if (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) +
                  std::abs(p[2] - background[2]) >
              24)
            ++drawn;
        }
      return drawn;
    };
    EXPECT_GT(drawnAlong("##close_window"), 2000) << "top bar";
    EXPECT_GT(drawnAlong("##sidebar_resize"), 100000) << "middle band";
    EXPECT_GT(drawnAlong("play"), 2000) << "simulation controls";
    // The checks above are EXPECTs, which do not end the test, so the picture is written even when
    // a band is missing.
    ui.writeScreenshot(std::string("main-window-") + c.name);
  }
}

}  // namespace
}  // namespace pelk::testing
