/*
 * Drives the exploration window with simulated frames and clicks, then checks what it draws and
 * how it changes the App's state. The fixture loads a test plan, opens the window on the compare
 * tab and installs the draw callback. A test then edits ExplorationState or clicks an item, runs a
 * frame so that the change is drawn, and looks at recorded items, logged text, vertex colours or
 * the job list. Without a graphics device a started study stays in the job list, so those tests
 * fill in flat maps by hand. The last test has a GPU, runs real studies and compares textures with
 * the CPU's colouring byte for byte.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_exploration.hpp"
#include "app/app_fixtures.hpp"
#include "app/error_report.hpp"
#include "app/exploration_fixtures.hpp"
#include "app/study_map_image.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "i18n/labels.hpp"
#include "interface/skin.hpp"
#include "temp_folder.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/ui_harness.hpp"

namespace pelk {
namespace {

using testing::GpuUiHarness;
using testing::UiHarness;

// The untranslated title. ImGui's own lookups need it passed through translateLabel first, while
// the harness calls take it as it stands.
constexpr const char* kTitle = "Explore and improve";

// Gives all kSnapshotCells cells the same level over a 12 x 10 m rectangle, so a comparison of two
// such maps is uniform: -60 against -55 dBm is 5 dB everywhere. The plan is taken as it is at the
// call, so a test that wants an outdated map edits the project afterwards.
CoverageSnapshot flatMap(const Project& p, float dbm, const char* label) {
  return makeCoverageSnapshot(projectToJson(p), p, {-1.0f, -1.0f}, {11.0f, 9.0f},
                              std::vector<float>(kSnapshotCells, dbm), label);
}

// The id serves as the name too. Before and after lists are paired by receiver, so a test gives
// both readings of one receiver the same id.
ReceiverSignal level(const char* id, float dbm, bool available = true) {
  ReceiverSignal s;
  s.id = id;
  s.name = id;
  s.powerDbm = dbm;
  s.available = available;
  return s;
}

// Null until a window of that name has been drawn in the current language, because the translated
// title is the key.
ImGuiWindow* exploreWindow() { return ImGui::FindWindowByName(translateLabel(kTitle)); }

// The title bar's close button of the window.
ImVec2 closeButton() {
  // Not checked for null, so the window must have been drawn at least once before this is called.
  const ImGuiWindow* w = exploreWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  // Half a font size in from the right edge and half a font size below the frame padding. With a
  // window at x = 100, 1030 wide, and a 16 px font, x is 100 + 1030 - 8 = 1122.
  return ImVec2(w->Pos.x + w->Size.x - ImGui::GetFontSize() / 2.0f,
                w->Pos.y + style.FramePadding.y + ImGui::GetFontSize() / 2.0f);
}

// Packs a colour the way ImGui stores it in vertices, so that it can be matched exactly against
// the drawn ones.
ImU32 colourOf(ImVec4 c) { return ImGui::ColorConvertFloat4ToU32(c); }

// The language is declared before the harness, so it is set before the harness is built and
// outlives it.
class ExplorationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::loadTestPlan(ui.app());
    ui.draw = [this](App& app) {
      // Applied once and then reset, so later frames keep the size the window has. SetWindowSize
      // by name does nothing for a window that does not exist yet, so a width takes effect only
      // after a first draw.
      if (width > 0.0f) {
        ImGui::SetWindowSize(translateLabel(kTitle), ImVec2(width, 700.0f));
        width = 0.0f;
      }
      ++app.document.frameSerial;  // as the App's frame does
      explorationWindow(explorationWindowRecords(app));
    };
    showExploration(ui.app().exploration, ui.app().explorationView, ExplorationTab::compare);
    ui.frames(2);
  }
  ExplorationState& state() { return ui.app().exploration; }
  testing::InterfaceLanguage english{testing::kEnglish};
  UiHarness ui{ImVec2(1600, 900)};
  float width = 0.0f;  // a width to give the window on the next frame
};

TEST_F(ExplorationWindow, ToolsAreAComboInANarrowWindowAndARowOfTabsInAWideOne) {
  EXPECT_NE(ui.findItem("Tool", kTitle), nullptr);  // 1030 px wide at first
  // The combo and the row of tabs exclude each other, so both are looked up at each width.
  EXPECT_EQ(ui.findItem("explore_tool_4", kTitle), nullptr);

  width = 1300.0f;
  ui.frames(2);
  EXPECT_EQ(ui.findItem("Tool", kTitle), nullptr);
  const RecordedItem& placement = ui.item("explore_tool_4", kTitle);
  // A selectable's box reaches half the item spacing beyond its size on each side.
  const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
  // The text box is 145 x 24 plus one full spacing per axis, half from each side. A spacing of 8 x
  // 4 would give 153 x 28.
  EXPECT_NEAR(placement.max.x - placement.min.x, 145.0f + spacing.x, 1.0f);
  EXPECT_NEAR(placement.max.y - placement.min.y, 24.0f + spacing.y, 1.0f);

  ExplorationState& s = state();
  // All four modes are switched on first, so that the flags found off after the click were cleared
  // by it and the one still on was really spared.
  s.drawingRoute = s.addingTargets = s.walking = s.markingLocations = true;
  ui.clickItem("explore_tool_4", kTitle);
  EXPECT_EQ(s.tab, ExplorationTab::placement);
  EXPECT_FALSE(s.drawingRoute || s.addingTargets || s.walking);
  EXPECT_TRUE(s.markingLocations);  // choosing a tool leaves the location marking alone
  ui.frame();
  EXPECT_EQ(ui.findItem("Capture Before / A", kTitle), nullptr);  // the Compare tab is gone
}

// The window says which engine computes its maps, in both languages.
TEST_F(ExplorationWindow, TheHeaderAndTheRunningStudyNameTheEngineInUse) {
  struct Case {
    ComputeEngine engine;
    std::int32_t language;
    const char* header;
    const char* running;
  };
  const Case cases[] = {
      {ComputeEngine::gpu, testing::kEnglish, "GPU RF coverage | selected transmitter | dBm",
       "GPU study running. The project remains unchanged."},
      {ComputeEngine::cpu, testing::kEnglish, "CPU RF coverage | selected transmitter | dBm",
       "CPU study running. The project remains unchanged."},
      {ComputeEngine::cpu, testing::kFrench, "Couverture RF sur CPU | émetteur sélectionné | dBm",
       "Étude CPU en cours. Le projet reste inchangé."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // Takes the place of the fixture's English for one pass of the loop.
    testing::InterfaceLanguage language{c.language};
    ui.app().renderer.computeEngine = c.engine;
    // Ends the study the previous pass left waiting, so that the header is checked with nothing
    // running.
    cancelExploration(ui.app());
    std::string text;
    // Replaces the fixture's callback and writes to a local of this pass, so no frame may be drawn
    // after the pass ends until another callback is installed.
    ui.draw = [&](App& app) {
      text = testing::loggedText([&] { explorationWindow(explorationWindowRecords(app)); });
    };
    ui.frames(2);
    EXPECT_TRUE(testing::has(text, c.header)) << text;
    startExploration(ui.app(), ExplorationStudy::captureBefore);
    ui.frame();
    EXPECT_TRUE(testing::has(text, c.running)) << text;
  }
}

TEST_F(ExplorationWindow, ACountOfOneIsSingular) {
  struct Case {
    ExplorationTab tab;
    std::size_t points;
    std::int32_t language;
    const char* shown;
  };
  // The one-point route also pins its length, since a single point spans 0.00 m. The other rows
  // stop at the bar and leave the rest of the line open.
  const Case cases[] = {
      {ExplorationTab::walkthrough, 1, testing::kEnglish, "1 waypoint | 0.00 m"},
      {ExplorationTab::walkthrough, 2, testing::kEnglish, "2 waypoints |"},
      {ExplorationTab::walkthrough, 1, testing::kFrench, "1 point de passage |"},
      {ExplorationTab::placement, 1, testing::kEnglish, "1 target point |"},
      {ExplorationTab::placement, 2, testing::kEnglish, "2 target points |"},
      {ExplorationTab::placement, 1, testing::kFrench, "1 point cible |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    testing::InterfaceLanguage language{c.language};
    ExplorationState& s = state();
    s.tab = c.tab;
    // Both lists get the same number of points; the tab decides which count is shown.
    s.route.assign(c.points, PlanPoint{1.0f, 1.0f});
    s.targets.assign(c.points, PlanPoint{1.0f, 1.0f});
    std::string text;
    ui.draw = [&](App& app) {
      text = testing::loggedText([&] { explorationWindow(explorationWindowRecords(app)); });
    };
    ui.frames(2);
    EXPECT_TRUE(testing::has(text, c.shown)) << text;
  }
}

TEST_F(ExplorationWindow, ACaptureRunsWithItsProgressAndCanBeCancelled) {
  ExplorationState& s = state();
  EXPECT_EQ(ui.findItem("Cancel study", kTitle), nullptr);
  // Without Before / A there is nothing to compare B with.
  ui.clickItem("Capture After / B", kTitle);
  // The click is refused without starting a job, so the list stays empty.
  EXPECT_TRUE(ui.app().explorationView.jobs.empty());

  ui.clickItem("Capture Before / A", kTitle);
  ASSERT_EQ(ui.app().explorationView.jobs.size(), 1u);  // without a graphics device the map waits
  EXPECT_EQ(s.status, "GPU study running. The project remains unchanged.");
  const RecordedItem& capture = ui.item("Capture Before / A", kTitle);
  // The point the scripted runs click lies on the button.
  EXPECT_EQ(s.uiAnchors[1], glm::vec2(capture.min.x + 45.0f, capture.min.y + 12.0f));
  // The anchor lies 45 px right and 12 px down from the button's corner, so these checks fail once
  // the button is no more than 45 px wide or 12 px high.
  EXPECT_LT(s.uiAnchors[1].x, capture.max.x);
  EXPECT_LT(s.uiAnchors[1].y, capture.max.y);
  // While it runs the tools and the tab are disabled.
  ui.clickItem("Capture Before / A", kTitle);
  // A button that still worked would have changed the list, so the unchanged count shows that the
  // click was ignored.
  EXPECT_EQ(ui.app().explorationView.jobs.size(), 1u);
  ui.clickItem("Tool", kTitle);
  // ImGui names a first-level combo popup "##Combo_00". Finding no entry in it means that the list
  // did not open.
  EXPECT_EQ(ui.findItem("Walkthrough", "##Combo_00"), nullptr);

  ui.clickItem("Cancel study", kTitle);
  EXPECT_TRUE(ui.app().explorationView.jobs.empty());
  EXPECT_EQ(s.status, "Study cancelled. Previous completed results are retained.");
  // The button was still there when it was clicked; a new frame is needed to see the window
  // without it.
  ui.frame();
  EXPECT_EQ(ui.findItem("Cancel study", kTitle), nullptr);
}

TEST_F(ExplorationWindow, ClosingTheWindowCancelsTheStudyAndTheRefusalsShowInIt) {
  ExplorationState& s = state();
  // With the transmitter off the capture stops before a job is made, and the reason goes to the
  // status line.
  ui.app().document.project.primarySource.enabled = false;
  ui.clickItem("Capture Before / A", kTitle);
  EXPECT_TRUE(ui.app().explorationView.jobs.empty());
  EXPECT_EQ(s.status, "Enable the selected transmitter first.");

  ui.app().document.project.primarySource.enabled = true;
  ui.clickItem("Capture Before / A", kTitle);
  ASSERT_EQ(ui.app().explorationView.jobs.size(), 1u);
  // One click has to do both: hide the window and drop the waiting job.
  ui.click(closeButton());
  EXPECT_FALSE(s.visible);
  EXPECT_TRUE(ui.app().explorationView.jobs.empty());
  EXPECT_EQ(s.status, "Study cancelled. Previous completed results are retained.");

  // A closed window keeps no plan mode.
  s.drawingSearchArea = s.markingLocations = true;
  // The flags were set after the window closed, so it is this frame that clears them. The window
  // function must therefore go on being called while the window is hidden.
  ui.frame();
  EXPECT_FALSE(s.drawingSearchArea || s.markingLocations);
}

TEST_F(ExplorationWindow, TheCompareTabShowsTheMapsItHasAndWarnsOfAnEarlierB) {
  App& app = ui.app();
  ExplorationState& s = state();
  s.before = flatMap(app.document.project, -60.0f, "Before / A");
  ui.frames(2);
  EXPECT_EQ(ui.findItem("View", kTitle), nullptr);  // A alone: no view to choose
  // The map keeps the rectangle's aspect, 12 x 10 m.
  EXPECT_GT(s.mapImageSize.x, 400.0f);
  // The rectangle runs from -1 to 11 and from -1 to 9, so the ratio is 12 / 10 = 1.2.
  EXPECT_NEAR(s.mapImageSize.x / s.mapImageSize.y, 1.2f, 0.01f);
  ui.clickItem("Capture After / B", kTitle);
  EXPECT_EQ(ui.app().explorationView.jobs.size(), 1u);
  // Removes the waiting job before B is filled in by hand.
  cancelExploration(app);

  s.after = flatMap(app.document.project, -55.0f, "After / B");
  // Dereferences both captures, so A and B must be set before the comparison.
  s.difference = compareCoverage(*s.before, *s.after);
  // Searched for twice below. Absence alone would also pass if the window used another colour, so
  // the later match after the edit is what proves this is the right one.
  const ImU32 warning = colourOf(readableColor(ImVec4(1.0f, 0.75f, 0.4f, 1.0f)));
  ui.frames(2);
  EXPECT_NE(ui.findItem("View", kTitle), nullptr);
  EXPECT_TRUE(ui.verticesOfColour(warning).empty());
  app.document.project.furniture[0].pos.x += 1.0f;  // B no longer shows the plan
  ui.frame();
  EXPECT_FALSE(ui.verticesOfColour(warning).empty());
}

TEST_F(ExplorationWindow, ReceiverChangesAreColouredByTheirSign) {
  App& app = ui.app();
  ExplorationState& s = state();
  s.before = flatMap(app.document.project, -60.0f, "Before / A");
  s.after = flatMap(app.document.project, -55.0f, "After / B");
  s.difference = compareCoverage(*s.before, *s.after);
  // The two colours stand for a rise and a fall. Checking both after a change shows that one
  // appears and that the other is gone.
  const ImU32 gain = colourOf(readableColor(ImVec4(0.40f, 0.90f, 0.70f, 1.0f)));
  const ImU32 loss = colourOf(readableColor(ImVec4(1.0f, 0.5f, 0.4f, 1.0f)));

  // r2 came after A: no change to tell for it.
  s.beforeReceivers = {level("r1", -70.0f)};
  // r1 rises from -70 to -64.5, a gain of 5.5 dB. r2 has no reading in A, so it must not add a
  // loss colour either.
  s.afterReceivers = {level("r1", -64.5f), level("r2", -50.0f)};
  ui.frames(2);
  EXPECT_NE(ui.findItem("Receiver gains / losses", kTitle), nullptr);
  EXPECT_FALSE(ui.verticesOfColour(gain).empty());
  EXPECT_TRUE(ui.verticesOfColour(loss).empty());

  // From -70 to -72 is a loss of 2 dB, so the colours swap.
  s.afterReceivers = {level("r1", -72.0f)};
  ui.frame();
  EXPECT_TRUE(ui.verticesOfColour(gain).empty());
  EXPECT_FALSE(ui.verticesOfColour(loss).empty());

  // Same level as the loss above, with only the availability changed, so the flag alone takes the
  // colour away.
  s.afterReceivers = {level("r1", -72.0f, false)};
  ui.frame();
  EXPECT_TRUE(ui.verticesOfColour(loss).empty());

  // B's list still holds r1, yet without A's readings the whole section goes.
  s.beforeReceivers.clear();
  ui.frame();
  EXPECT_EQ(ui.findItem("Receiver gains / losses", kTitle), nullptr);
}

// ---- The images, on the GPU ----

// The apartment before and after its partition at x = 6 is removed, compared in the window.
TEST(GpuComparisonPanel, TheImagesAreTheMapsColouredAsTheCpuColoursThemAndFollowTheView) {
  testing::InterfaceLanguage english{testing::kEnglish};
  GpuUiHarness ui(ImVec2(1400, 900));
  App& app = ui.app();
  app.document.project = apartmentSample();
  discardEdit(app.document);
  ExplorationState& s = app.exploration;
  // A must be captured and finished before the partition is removed, or both maps would show the
  // same plan.
  startExploration(app, ExplorationStudy::captureBefore);
  testing::runStudy(app);
  ASSERT_TRUE(s.before) << s.status;
  testing::removeApartmentPartition(app);
  startExploration(app, ExplorationStudy::captureAfter);
  testing::runStudy(app);
  ASSERT_TRUE(s.after) << s.status;

  ui.draw = [](App& a) { explorationWindow(explorationWindowRecords(a)); };
  showExploration(app.exploration, app.explorationView, ExplorationTab::compare);
  ui.frames(3);
  // The difference: B's flags and A's together, hatched where either cannot be read.
  std::vector<std::uint8_t> both(kSnapshotCells);
  // Gives 1 where both flags are set and 0 otherwise, so a cell readable in A alone counts as
  // unreadable in the difference.
  for (std::size_t i = 0; i < both.size(); ++i) both[i] = s.before->valid[i] && s.after->valid[i];
  ASSERT_TRUE(app.explorationView.studyMapTextures[0]);
  EXPECT_EQ(readGlTexture(app.explorationView.studyMapTextures[0]),
            testing::imageBytes(
                studyMapPixels(s.difference, both, kSnapshotSide, StudyMapMode::difference)));
  ui.writeScreenshot("explore-compare-difference");

  // Choosing another view builds slot 0 again from that view's map.
  ui.clickItem("View", kTitle);
  // No window is named here because the entry belongs to the combo's popup, not to the exploration
  // window.
  ui.clickItem("After");
  EXPECT_EQ(s.mapMode, ComparisonMap::after);
  ui.frame();
  ASSERT_TRUE(app.explorationView.studyMapTextures[0]);
  EXPECT_EQ(readGlTexture(app.explorationView.studyMapTextures[0]),
            testing::imageBytes(
                studyMapPixels(s.after->dbm, s.after->valid, kSnapshotSide, StudyMapMode::levels)));

  s.mapMode = ComparisonMap::sideBySide;
  // The mode is set directly instead of through the combo, so the old images are dropped by hand
  // to have them built for the new mode.
  clearComparisonCaptures(app.explorationView);
  ui.frames(2);
  // Side by side, slot 1 holds the After map.
  ASSERT_TRUE(app.explorationView.studyMapTextures[1]);
  EXPECT_EQ(readGlTexture(app.explorationView.studyMapTextures[1]),
            testing::imageBytes(
                studyMapPixels(s.after->dbm, s.after->valid, kSnapshotSide, StudyMapMode::levels)));
  ui.writeScreenshot("explore-compare-side-by-side");

  // An image that cannot be made says so in the window, and the frame goes on.
  const test::WorkingFolder folder;  // the diagnostics file the rewritten message goes to
  // The images must be gone first: the failure set below strikes when a texture is made, and a
  // kept one would not be made again.
  clearComparisonCaptures(app.explorationView);
  app.renderer.testFailureLabel = "Study map texture";
  EXPECT_NO_THROW(ui.frame());
  EXPECT_FALSE(app.explorationView.studyMapTextures[0]);
  EXPECT_EQ(s.status, explainError("GPU memory allocation failed."));
  // The failure label is not reset here, so a successful build on this frame shows that it was
  // used up by one attempt.
  ui.frame();
  EXPECT_TRUE(app.explorationView.studyMapTextures[0]);  // built again on the next draw
}

}  // namespace
}  // namespace pelk
