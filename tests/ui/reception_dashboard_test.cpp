/*
 * Draws the reception dashboard in the UI harness and checks it through its logged text, its
 * recorded widgets, its drawn vertices and the app state after clicks. The draw callback advances
 * the frame serial, runs the reception tick unless a test has switched it off, sizes the window
 * and then captures the text, so checks read the last frame drawn. Tests of computed results load
 * a project and call settle(). Tests of the presentation call explain() or overwrite the results
 * with the tick off, because a running tick could replace their numbers.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/edit_commands.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "radio/link_budget.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/radio_map_fixture.hpp"
#include "ui/reception_fixture.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kWindow = "Reception dashboard";

// The number after `prefix` in the text.
float numberAfter(const std::string& text, const char* prefix) {
  // The first occurrence counts, so a prefix that also appears earlier in the text would read the
  // wrong number.
  const std::size_t at = text.find(prefix);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no \"" << prefix << "\" in:\n" << text;
    // NAN makes the caller's comparisons fail as well, since no comparison of order or nearness
    // holds for it.
    return NAN;
  }
  float value = NAN;
  // %f skips blanks and line breaks before the number and stops at the unit, so "Wall 1" followed
  // by its loss on a later line still reads. If no number follows, the value stays NAN.
  std::sscanf(text.c_str() + at + std::string(prefix).size(), "%f", &value);
  return value;
}

// The draw callback reads tick and windowHeight afresh on each frame and replaces text, so a test
// changes the first two between frames and must draw again before it looks at the text.
class ReceptionDashboard : public UiTest {
 protected:
  void SetUp() override {
    ui.setDisplay(ImVec2(1280, 1400));
    app().reception.receptionOpen = true;
    ui.draw = [this](App& a) {
      ++a.document.frameSerial;  // as the frame does first
      if (tick) tickReceiverReception(a.reception, a.document, /*paused=*/false);
      // Tall enough that nothing of the explanation is clipped.
      if (ImGuiWindow* window = ui::FindWindowByName(kWindow))
        ImGui::SetWindowSize(window->Name, ImVec2(670, windowHeight));
      // Drawn after the tick, so the text already holds what this frame's tick computed.
      text = loggedText([&] { receptionDashboard(receptionDashboardRecords(a)); });
    };
  }
  App& app() { return ui.app(); }
  float windowHeight = 1350.0f;
  void load(Project p) {
    // Assigning the project directly puts nothing on the undo stack, so tests can count the steps
    // that their clicks add.
    app().document.project = std::move(p);
    discardEdit(app().document);
  }
  // Frames until every row and every obstruction candidate is computed.
  void settle() {
    // The limit keeps a computation that never finishes from hanging the test; the loop then ends
    // quietly and the caller's own checks have to fail.
    for (int i = 0; i < 200; ++i) {
      ui.frame();
      const bool rows =
          int32_t(app().reception.receptionNext) >= app().document.project.receiverCount();
      // The search counts as finished when no explanation is wanted, when no emitter was found to
      // explain, or when the next candidate lies past the last wall or object.
      const bool search =
          !app().reception.explainReception || app().reception.explanationStrongest < 0 ||
          app().reception.explanationNext >= obstacleItemCount(app().reception.explanationProject);
      // Finished counters could still describe an earlier project, so the explanation must also
      // match the document.
      if (rows && search && explanationCurrent(app().reception, app().document)) break;
    }
    ui.frame();
  }
  // The explanation as if the tick had made it for the project as it is.
  void explain(int32_t strongest, float strongestDbm, float directDbm, float antennaEffectDb) {
    App& a = app();
    // The tick stays off after this call; a test that wants computed values again has to set it
    // back.
    tick = false;
    a.reception.explainReception = true;
    // The key is the JSON of the project at this moment, so load or change the project before
    // calling explain(), not after.
    a.reception.explanationKey = projectToJson(a.document.project);
    a.reception.explanationStrongest = strongest;
    a.reception.explanationStrongestDbm = strongestDbm;
    // Emitter 0 is used whatever `strongest` says, which also gives the "no usable emitter" case
    // (-1) a valid project.
    a.reception.explanationProject = singleEmitterProject(a.document.project, 0);
    a.reception.explanationDirectDbm = directDbm;
    // budget - distance loss + effect is the free direct path.
    a.reception.explanationFreeDbm =
        antennaEffectDb - directPathTerms(a.reception.explanationProject, 0.0f).antennaEffectDb;
    // Puts the search past its last candidate, so it reads as complete rather than still running.
    a.reception.explanationNext = uint32_t(obstacleItemCount(a.reception.explanationProject));
    // A test that wants obstructions has to fill this list after the call.
    a.reception.explanationObstacles.clear();
  }
  const RecordedItem& onlyItem(const char* label) {
    // Matches the label in whichever window it appears; the first recorded item wins.
    for (const RecordedItem& item : ui.items())
      if (item.label == label) return item;
    return ui.item(label);
  }

  // False freezes the reception state, so values set by hand survive the next frames.
  bool tick = true;
  InterfaceLanguage english{kEnglish};
  std::string text;
};

TEST_F(ReceptionDashboard, TheDefaultProjectListsItsReceiverWithTheRayModelsLevel) {
  load(Project{});
  settle();
  const Project& p = app().document.project;
  ASSERT_EQ(app().reception.receptionResults.size(), 1u);
  EXPECT_EQ(app().reception.receptionResults[0].strongestEmitter, 0);
  // The point and the height are those of the default project's receiver; the table must show what
  // the ray model gives when asked directly.
  EXPECT_FLOAT_EQ(app().reception.receptionResults[0].strongestDbm,
                  receivedPower(p, {7.0f, 5.0f}, 1.2f));
  EXPECT_TRUE(has(text, "Receiver")) << text;
  EXPECT_TRUE(has(text, "Router 1")) << text;
  EXPECT_FALSE(has(text, "Unavailable"));
  EXPECT_TRUE(ui.findItem("strength", kWindow));
  EXPECT_TRUE(ui.findItem("Walk with this receiver", kWindow));
  EXPECT_FALSE(has(text, "Strongest emitter:"));  // no explanation until asked
}

TEST_F(ReceptionDashboard, RowsNameTheRoomAndMarkReceiversNoEmitterReaches) {
  Project p = closedRoom();
  p.hasReceiver = true;
  p.currentReceiver = testReceiver("in the room", {3.0f, 2.0f, 1.2f});
  p.extraReceivers = {testReceiver("outside", {6.0f, 2.0f, 1.2f}),
                      testReceiver("in the wall", {4.0f, 1.5f, 1.2f})};
  load(p);
  settle();
  ASSERT_EQ(app().reception.receptionResults.size(), 3u);
  // Results follow the receivers' order, the current one first and then the extra ones, so index 2
  // is "in the wall" and index 1 is "outside".
  EXPECT_EQ(app().reception.receptionResults[2].strongestEmitter, -1);
  EXPECT_EQ(app().reception.receptionResults[2].strongestDbm, kNoSignalDbm);
  EXPECT_TRUE(std::isfinite(app().reception.receptionResults[1].strongestDbm));
  for (const char* name : {"in the room", "outside", "in the wall"})
    EXPECT_TRUE(ui.findItem(name, kWindow)) << name;
  // Only the first receiver stands in a room.
  std::size_t rooms = 0;
  // Each search starts one character after the last hit, so all occurrences are counted.
  for (std::size_t at = text.find("Room 1"); at != std::string::npos;
       at = text.find("Room 1", at + 1))
    ++rooms;
  EXPECT_EQ(rooms, 1u) << text;
  EXPECT_TRUE(has(text, "Unavailable")) << text;

  // A level that is not a number reads as no signal too.
  tick = false;
  // A usable result replaces the unavailable one, which leaves the NAN row as the only one that
  // may read "Unavailable".
  app().reception.receptionResults[2] = app().reception.receptionResults[0];
  app().reception.receptionResults[0].strongestDbm = NAN;
  ui.frame();
  EXPECT_FALSE(has(text, "nan")) << text;
  // Equal first and last positions mean at most one occurrence; both are npos when there is none,
  // so the next check is needed as well.
  EXPECT_EQ(text.find("Unavailable"), text.rfind("Unavailable"));
  EXPECT_TRUE(has(text, "Unavailable")) << text;
}

// The table shows every row it can: all of them while the window has room, at least 210 px of
// them, and down to the buttons below it in a taller window, which then keep their place at the
// window's bottom. Each row holds the receiver's name, its room and a meter.
TEST_F(ReceptionDashboard, TheTableGrowsWithTheReceiversAndTheWindow) {
  struct Case {
    int32_t receivers;
    float windowHeight;
    float height;  // -1: all rows without scrolling; 0: down to the buttons at the bottom
  };
  for (const Case c : {Case{1, 1350, -1.0f}, Case{2, 1350, -1.0f}, Case{4, 1350, -1.0f},
                       Case{4, 300, 210.0f}, Case{40, 700, 0.0f}}) {
    SCOPED_TRACE(c.receivers);
    windowHeight = c.windowHeight;
    Project p = closedRoom();
    p.hasReceiver = true;
    p.currentReceiver = testReceiver("r0", {0.5f, 0.5f, 1.2f});
    // Steps of 0.07 m keep even forty receivers in the room: the last stands at x = 0.5 + 39 *
    // 0.07 = 3.23.
    for (int32_t i = 1; i < c.receivers; ++i)
      p.extraReceivers.push_back(
          testReceiver(("r" + std::to_string(i)).c_str(), {0.5f + 0.07f * float(i), 2.0f, 1.2f}));
    load(p);
    settle();
    // ImGui works out scroll ranges from the content size of the frame before, so the layout needs
    // further frames to come to rest.
    ui.frames(2);
    ImGuiWindow* window = ui::FindWindowByName(kWindow);
    ASSERT_TRUE(window);
    // The id is hashed from the window's own id, so this finds the table only while it is
    // submitted directly in the window, outside any pushed id.
    const ImGuiTable* table = ImGui::TableFindByID(window->GetID("reception_rows"));
    ASSERT_TRUE(table && table->InnerWindow);
    ASSERT_TRUE(has(text, "Room 1")) << text;  // the rows' second line
    if (c.height < 0.0f) {
      // A scroll range of zero means that no row is hidden.
      EXPECT_EQ(table->InnerWindow->ScrollMax.y, 0.0f);
      // No taller than its rows: the last one ends at the table's bottom.
      const float lastRow = ui.item(("r" + std::to_string(c.receivers - 1)).c_str(), kWindow).min.y;
      // Measured from the top of the last row's name, so the limit has to cover the height of that
      // row too.
      EXPECT_LT(table->OuterRect.Max.y - lastRow, 80.0f);
      continue;
    }
    if (c.height > 0.0f) {
      EXPECT_FLOAT_EQ(table->OuterRect.GetHeight(), c.height);
      continue;
    }
    EXPECT_GT(table->OuterRect.GetHeight(), 210.0f);
    const float buttonsBottom = ui.item("Walk with this receiver").max.y;
    EXPECT_LE(buttonsBottom, window->InnerRect.Max.y);
    // Together with the line above this holds the buttons to the last two lines of the window:
    // neither cut off nor left floating higher up.
    EXPECT_GT(buttonsBottom, window->InnerRect.Max.y - 2.0f * ImGui::GetFrameHeightWithSpacing());
    EXPECT_EQ(window->ScrollMax.y, 0.0f);
  }
}

// A receiver's row holds its name and its room: at large text the table grows with them instead
// of scrolling its rows.
TEST_F(ReceptionDashboard, AtLargeTextTheRowsFitWithoutScrolling) {
  ImGui::GetIO().FontGlobalScale = 2.0f;
  load(apartmentSample());  // its receiver stands in a room
  ui.frames(3);
  ImGuiWindow* window = ui::FindWindowByName(kWindow);
  ASSERT_TRUE(window);
  const ImGuiTable* table = ImGui::TableFindByID(window->GetID("reception_rows"));
  ImGui::GetIO().FontGlobalScale = 1.0f;
  ASSERT_TRUE(table && table->InnerWindow);
  // The scroll range was stored when the last frame was drawn, so setting the scale back before
  // this check does not change it.
  EXPECT_EQ(table->InnerWindow->ScrollMax.y, 0.0f);
}

TEST_F(ReceptionDashboard, ClickingARowSelectsThatReceiverUnlessItWasDeleted) {
  Project p;
  p.extraReceivers = {testReceiver("r1", {3.0f, 6.0f, 1.2f}),
                      testReceiver("r2", {8.0f, 2.0f, 1.2f})};
  load(p);
  settle();
  ui.clickItem("r2", kWindow);
  EXPECT_EQ(app().document.project.currentReceiver.id, "r2");
  EXPECT_EQ(app().selection.selectedId, "r2");
  EXPECT_EQ(app().document.undoStack.size(), 1u);

  // The rows still show "r1", which is gone from the project.
  tick = false;
  // Without the tick the results are not recomputed, so the row for "r1" outlives its receiver.
  ui.frame();
  std::erase_if(app().document.project.extraReceivers,
                [](const Receiver& r) { return r.id == "r1"; });
  discardEdit(app().document);
  ui.clickItem("r1", kWindow);
  // The click on the stale row changes nothing: "r2" stays selected and no second undo step
  // appears.
  EXPECT_EQ(app().selection.selectedId, "r2");
  EXPECT_EQ(app().document.undoStack.size(), 1u);
}

TEST_F(ReceptionDashboard, TheExplanationsNotesFollowItsNumbers) {
  struct Case {
    const char* name;
    int32_t strongest;
    float strongestDbm, directDbm, effectDb;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  const char* blocked = "The direct path is blocked. Reception depends on alternate paths.";
  const char* helped = "Reflections provide alternate paths.";
  const char* destructive = "Reflections interfere destructively here.";
  const char* weak = "Weak antenna alignment. Try rotating an antenna.";
  // At -260 dBm the direct path counts as blocked: a total of -40 dBm then brings no note about
  // helpful reflections, yet -270 dBm, below the direct path, still reads as destructive. With a
  // usable path, -50 against -60 dBm is a gain of 10 dB and counts as help, while -57 is exactly 3
  // dB and does not. The antenna note has an open limit too: -3.0 dB stays silent, -3.5 dB shows
  // it.
  const Case cases[] = {
      {"blocked direct path, strong reflections",
       0,
       -40.0f,
       -260.0f,
       0.0f,
       {blocked},
       {helped, destructive, "Direct path:", "Obstruction loss:"}},
      {"blocked direct path, weaker total",
       0,
       -270.0f,
       -260.0f,
       0.0f,
       {blocked, destructive},
       {helped}},
      {"reflections help",
       0,
       -50.0f,
       -60.0f,
       0.0f,
       {helped, "Direct path: -60.0 dBm", "Obstruction loss:"},
       {blocked, destructive}},
      {"exactly 3 dB above the direct path",
       0,
       -57.0f,
       -60.0f,
       0.0f,
       {"Direct path: -60.0 dBm"},
       {helped, destructive}},
      {"alignment exactly -3 dB",
       0,
       -60.0f,
       -60.0f,
       -3.0f,
       {"Antenna direction effect: -3.0 dB"},
       {weak}},
      {"alignment below -3 dB",
       0,
       -60.0f,
       -60.0f,
       -3.5f,
       {"Antenna direction effect: -3.5 dB", weak},
       {}},
      {"no usable emitter",
       -1,
       kNoSignalDbm,
       kNoSignalDbm,
       0.0f,
       {"No usable emitter here. Check transmitter power and receiver placement."},
       {"Strongest emitter:", "Distance loss:", "Direct path:"}},
  };
  load(crossedWall());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the whole explanation anew, so no case sees numbers from the one before it.
    explain(c.strongest, c.strongestDbm, c.directDbm, c.effectDb);
    ui.frame();
    for (const char* part : c.shown) EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    for (const char* part : c.hidden) EXPECT_FALSE(has(text, part)) << part << "\n" << text;
  }
}

TEST_F(ReceptionDashboard, ObstructionsAreRankedBarsThatPickOneElement) {
  Project p;
  for (int i = 0; i < 5; ++i)
    p.walls.push_back(
        test::wall("w" + std::to_string(i), {float(i), 9.0f}, {float(i) + 0.9f, 9.0f}));
  for (const char* name : {"Cabinet", "Shelf"}) {
    FurnitureObject object;
    object.id = name;
    object.name = name;
    // The size is read before the push, so "Cabinet" lands at x = 0 and "Shelf" at x = 2.
    object.pos = {float(p.furniture.size()) * 2.0f, 10.0f};
    object.size = {0.5f, 0.5f};
    p.furniture.push_back(object);
  }
  load(p);
  explain(0, -60.0f, -70.0f, 0.0f);
  // Set after explain(), which empties the list. The entries already run from the largest loss to
  // the smallest, and the ids match the walls and furniture above so that a click can find its
  // element.
  app().reception.explanationObstacles = {{false, 0, 250.0f, "w0"}, {false, 1, 90.0f, "w1"},
                                          {false, 2, 45.0f, "w2"},  {true, 0, 30.0f, "Cabinet"},
                                          {false, 3, 20.0f, "w3"},  {false, 4, 10.0f, "w4"},
                                          {true, 1, 5.0f, "Shelf"}};
  ui.frame();
  EXPECT_TRUE(has(text, "7 obstructions affect the direct path")) << text;
  for (const char* row : {"Wall 1", "Wall 2", "Wall 3", "Cabinet", "Wall 4", "Wall 5"})
    EXPECT_TRUE(ui.findItem(row, kWindow)) << row;
  // The heading counts all seven, but only the six largest get a row, so the 5 dB "Shelf" is left
  // out.
  EXPECT_FALSE(ui.findItem("Shelf", kWindow));
  EXPECT_TRUE(has(text, "Blocks the direct path"));
  EXPECT_TRUE(has(text, "90.0 dB"));
  EXPECT_TRUE(has(text, "45.0 dB"));

  // Bars fill to loss / 60 dB: 90 dB and more fill them, 45 dB three quarters, 30 dB half.
  std::vector<ImVec2> fill =
      ui.verticesOfColour(ImGui::ColorConvertFloat4ToU32(ImVec4(0.93f, 0.59f, 0.34f, 1.0f)));
  ASSERT_FALSE(fill.empty());
  // Sorting by height brings the vertices of one bar together, from the top bar to the bottom one.
  std::sort(fill.begin(), fill.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
  std::vector<float> widths;
  float low = fill[0].x, high = fill[0].x, lastY = fill[0].y;
  for (const ImVec2 v : fill) {
    // A vertical jump of more than 10 px means the next bar has begun: the finished width is
    // stored and the range restarts at this vertex.
    if (v.y - lastY > 10.0f) {
      widths.push_back(high - low);
      low = high = v.x;
    }
    low = std::min(low, v.x);
    high = std::max(high, v.x);
    lastY = v.y;
  }
  // No jump follows the last bar, so its width is stored here.
  widths.push_back(high - low);
  ASSERT_EQ(widths.size(), 6u);
  // 250 dB and 90 dB both lie above 60 dB, so both bars are full and equally wide.
  EXPECT_FLOAT_EQ(widths[0], widths[1]);
  EXPECT_NEAR(widths[2] / widths[0], 0.75f, 0.01f);
  EXPECT_NEAR(widths[3] / widths[0], 0.5f, 0.01f);

  // The button exists only while one obstruction is highlighted, hence the extra frame after the
  // click below.
  EXPECT_FALSE(ui.findItem("Show all obstructions", kWindow));
  ui.clickItem("Wall 2", kWindow);
  EXPECT_EQ(app().reception.highlightedObstacle, "w1");
  // Labels count from one and indices from zero: "Wall 2" is index 1 with the id "w1".
  EXPECT_EQ(app().selection.selectedWall, 1);
  EXPECT_EQ(app().selection.selectedId, "w1");
  ui.frame();
  ui.clickItem("Show all obstructions", kWindow);
  EXPECT_TRUE(app().reception.highlightedObstacle.empty());
}

TEST_F(ReceptionDashboard, DistanceAndWallLossesAddUpToThePathsLoss) {
  load(crossedWall());
  app().reception.explainReception = true;
  settle();
  ASSERT_TRUE(explanationCurrent(app().reception, app().document));
  const Project& p = app().document.project;
  EXPECT_TRUE(has(text, "Strongest emitter: Router 1")) << text;
  EXPECT_TRUE(has(text, "Distance: 5.83 m")) << text;  // 5 m by 3 m at equal heights
  const float distanceLoss = numberAfter(text, "Distance loss: ");
  // Free-space loss at 2.4 GHz over sqrt(5² + 3²) = sqrt(34) = 5.83 m, about 55.4 dB. The text has
  // one decimal, so rounding alone can shift it by 0.05.
  EXPECT_NEAR(distanceLoss, 20.0 * std::log10(4.0 * M_PI * std::sqrt(34.0) * 2.4e9 / 299792458.0),
              0.06);
  const float effect = numberAfter(text, "Antenna direction effect: ");
  EXPECT_FLOAT_EQ(effect, 0.0f);

  // Only "mid" stands in the way; its bar is the whole obstruction loss.
  EXPECT_TRUE(has(text, "1 obstruction affects the direct path")) << text;
  ASSERT_TRUE(ui.findItem("Wall 1", kWindow));
  EXPECT_FALSE(ui.findItem("Wall 2", kWindow));
  const float wallLoss = numberAfter(text, "Wall 1");
  EXPECT_GT(wallLoss, 5.0f);
  EXPECT_NEAR(numberAfter(text, "Obstruction loss: "), wallLoss, 0.06);

  const float direct = numberAfter(text, "Direct path: ");
  const float pathLoss = emitterLinkBudget(p.primarySource, p.currentReceiver) - direct;
  // The link budget less the direct level is the loss of the whole path, and the parts must add up
  // to it. Three rounded numbers, each up to 0.05 off, give the tolerance of 0.15; the antenna
  // effect is zero here.
  EXPECT_NEAR(distanceLoss - effect + wallLoss, pathLoss, 0.15);
  EXPECT_NEAR(direct, directPathPower(p, {7.0f, 5.0f}, 1.2f), 0.06);
}

TEST_F(ReceptionDashboard, AnEditHidesTheExplanationUntilItIsRemade) {
  load(crossedWall());
  app().reception.explainReception = true;
  settle();
  ASSERT_TRUE(has(text, "Direct path:"));
  const float before = app().reception.explanationDirectDbm;
  app().reception.highlightedObstacle = "mid";

  // With the tick off nothing can remake the explanation, so the next frame shows whether the
  // panel itself notices that the project has changed.
  tick = false;
  beginEdit(app().document);
  app().document.project.currentReceiver.position.y = 7.0f;
  changed(app());
  commitEdit(app().document);
  ui.frame();
  EXPECT_FALSE(has(text, "Direct path:")) << text;
  EXPECT_TRUE(ui.findItem("Why this signal?", kWindow));

  tick = true;
  // A single tick has to bring back the direct path's level and drop the highlight; the
  // obstruction search is not checked here.
  ui.frame();
  EXPECT_TRUE(has(text, "Direct path:"));
  EXPECT_TRUE(app().reception.highlightedObstacle.empty());
  EXPECT_NE(app().reception.explanationDirectDbm, before);
}

TEST_F(ReceptionDashboard, ButtonsLeadToTheWalkthroughTheElementsAndTheHelp) {
  load(crossedWall());
  explain(0, -60.0f, -70.0f, 0.0f);
  ui.frame();
  ui.clickItem("Show transmitter", kWindow);
  EXPECT_EQ(app().selection.selectedId, "primary");
  EXPECT_FALSE(app().sceneView.focusPoints.empty());

  explain(0, -60.0f, -70.0f, 0.0f);
  // Cleared so that "receiver" can come only from the click that follows.
  app().selection.selectedId.clear();
  ui.frame();
  ui.clickItem("Inspect receiver antenna", kWindow);
  EXPECT_EQ(app().selection.selectedId, "receiver");

  explain(0, -60.0f, -70.0f, 0.0f);
  ui.frame();
  app().help.helpWindowOpen = false;
  ui.click(UiHarness::centre(onlyItem("Calculation details")));
  EXPECT_TRUE(app().help.helpWindowOpen);
  app().help.helpWindowOpen = false;

  ui.clickItem("Walk with this receiver", kWindow);
  EXPECT_TRUE(app().exploration.visible);
  EXPECT_EQ(app().exploration.tab, ExplorationTab::walkthrough);
  EXPECT_FALSE(app().reception.receptionOpen);
  ui.frame();
  // The walkthrough button also closes the dashboard, so the next frame no longer records its
  // widgets.
  EXPECT_FALSE(ui.findItem("Walk with this receiver", kWindow));
}

TEST_F(ReceptionDashboard, WithoutAReceiverOnlyTheNoteIsShown) {
  load(blankProject());
  ui.frame();
  EXPECT_TRUE(has(text, "Add a receiver to compare reception across rooms.")) << text;
  EXPECT_FALSE(ui.findItem("Why this signal?", kWindow));
  EXPECT_FALSE(ui.findItem("Walk with this receiver", kWindow));
}

}  // namespace
}  // namespace pelk::testing
