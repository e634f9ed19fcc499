/*
 * Exercises the exploration window tab by tab: walkthrough, placement, uncertainty and rooms. Most
 * tests put finished results straight into the exploration state, built from synthetic coverage
 * maps with known levels, then click and check the state, the drawn items or the warning colours.
 * Each map carries the JSON of the project it belongs to, and a project that no longer matches
 * makes a result stale. The GPU tests run real studies instead, compare textures with images
 * computed on the CPU and export a PDF report.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_exploration.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_placement.hpp"
#include "app/app_samples.hpp"
#include "app/exploration_fixtures.hpp"
#include "app/study_map_image.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "files/sample_catalog.hpp"
#include "i18n/labels.hpp"
#include "interface/skin.hpp"
#include "platform/dialog.hpp"
#include "platform/image_codec.hpp"
#include "platform/pdf_inspect.hpp"
#include "platform/pdf_render.hpp"
#include "platform/safe_file.hpp"
#include "radio/room_coverage.hpp"
#include "temp_folder.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/ui_harness.hpp"

namespace pelk {
namespace {

using testing::GpuUiHarness;
using testing::UiHarness;

// Used in two ways: as given, it limits item lookups to this window; translated, it is the name
// ImGui knows the window by.
constexpr const char* kTitle = "Explore and improve";
constexpr int32_t kScancodeA = 4;
// Warnings are recognised by their colour among the drawn vertices, not by their text.
const ImVec4 kStaleColour(1.0f, 0.75f, 0.4f, 1.0f);

ImU32 colourOf(ImVec4 c) { return ImGui::ColorConvertFloat4ToU32(c); }

// A map of the project over the apartment's rectangle whose level falls by 5 dB per metre in x.
CoverageSnapshot slopedMap(const Project& p, float atZero = -40.0f) {
  // Every row is alike and only the column matters. Cell centres run from x = -0.977 in column 0
  // to 10.977 in column 255, so with the default start the levels run from about -35.1 to -94.9
  // dBm.
  std::vector<float> dbm(kSnapshotCells);
  for (int j = 0; j < kSnapshotSide; ++j)
    for (int k = 0; k < kSnapshotSide; ++k)
      dbm[std::size_t(j * kSnapshotSide + k)] = atZero - 5.0f * (-1.0f + 12.0f * (float(k) + 0.5f) / 256.0f);
  // The JSON of the same project goes in with the map, so the map counts as current until that
  // project is edited.
  return makeCoverageSnapshot(projectToJson(p), p, {-1.0f, -1.0f}, {11.0f, 9.0f}, std::move(dbm), "map");
}

// Opens the exploration window on the apartment sample at a fixed place and size. Tests write the
// state directly and then draw frames, because the items they click are those of the last frame.
class ExplorationTabs : public ::testing::Test {
 protected:
  void SetUp() override {
    app().document.project = apartmentSample();
    discardEdit(app().document);
    ui.draw = [](App& a) {
      ++a.document.frameSerial;  // as the App's frame does
      explorationWindow(explorationWindowRecords(a));
    };
    showExploration(app().exploration, app().explorationView, ExplorationTab::compare);
    // The window must have been drawn before it can be moved: ImGui ignores a position or size set
    // by name for a window it does not know yet.
    ui.frames(2);
    ImGui::SetWindowPos(translateLabel(kTitle), ImVec2(10.0f, 10.0f));
    // At (10, 10) this size ends at (1310, 890), inside the 1600 by 900 display.
    ImGui::SetWindowSize(translateLabel(kTitle), ImVec2(1300.0f, 880.0f));
    ui.frame();
  }
  App& app() { return ui.app(); }
  ExplorationState& s() { return ui.app().exploration; }
  ExplorationViewState& run() { return ui.app().explorationView; }
  void show(ExplorationTab tab) {
    // Sets the tab without a click, so a test does not depend on the tab bar.
    s().tab = tab;
    ui.frames(2);
  }
  const RecordedItem& item(std::string_view key) { return ui.item(key, kTitle); }
  bool shows(std::string_view key) { return ui.findItem(key, kTitle) != nullptr; }
  // Replaces a field's value as a user would: click, select all, type, confirm with Return.
  // Sliders need ctrlClick; number fields already take text.
  void typeInto(std::string_view key, std::string_view text, bool ctrlClick) {
    const RecordedItem& field = item(key);
    app().input.ctrl = ctrlClick;  // Ctrl turns a slider into a text field
    ui.click(UiHarness::centre(field));
    app().input.ctrl = false;
    ui.pressKey(kScancodeA, {.ctrl = true});
    ui.typeText(text);
    ui.pressKey(kScancodeReturn);
  }
  // The wanted colour goes through readableColor before the search, because the match on vertex
  // colours is exact.
  bool warned(ImVec4 colour = kStaleColour) {
    return !ui.verticesOfColour(colourOf(readableColor(colour))).empty();
  }

  testing::InterfaceLanguage english{testing::kEnglish};
  UiHarness ui{ImVec2(1600, 900)};
};

TEST_F(ExplorationTabs, DrawingARouteReadiesThePlanAndEditingItDiscardsTheWalk) {
  show(ExplorationTab::walkthrough);
  App& a = app();
  // Everything the button should change is first put in the wrong state, so none of the checks
  // below can pass by default.
  a.mainWindow.viewMode = ViewMode::split;
  a.viewSettings.field = a.waveField.fieldPlaying = a.coverage.receiverPathsOpen = true;
  a.waveField.fieldTime = 30.0f;
  a.plan.tool = 9;
  s().addingTargets = true;
  ui.clickItem("Draw route", kTitle);
  EXPECT_TRUE(s().drawingRoute);
  EXPECT_FALSE(s().addingTargets);
  EXPECT_EQ(a.mainWindow.viewMode, ViewMode::plan);
  EXPECT_TRUE(a.plan.fitPlanRequested);
  // One check for three switches: it fails if any of them is still on.
  EXPECT_FALSE(a.viewSettings.field || a.waveField.fieldPlaying || a.coverage.receiverPathsOpen);
  EXPECT_EQ(a.waveField.fieldTime, 0.0f);
  EXPECT_EQ(a.plan.tool, 0);
  ui.frame();
  const ImGuiWindow* window = ImGui::FindWindowByName(translateLabel(kTitle));
  // The window shrinks and moves to the lower left, ending at y = 860 on the 900 high display,
  // which leaves most of the plan free for drawing.
  EXPECT_NEAR(window->Size.x, 440.0f, 10.0f);  // the widget layer's minimum width may add a little
  EXPECT_EQ(window->Size.y, 380.0f);
  EXPECT_EQ(glm::vec2(window->Pos.x, window->Pos.y), glm::vec2(15.0f, 480.0f));
  const RecordedItem& done = item("Done drawing");
  EXPECT_EQ(s().uiAnchors[2], glm::vec2(done.max.x + 40.0f, done.max.y + 12.0f));
  ui.clickItem("Done drawing", kTitle);
  EXPECT_FALSE(s().drawingRoute);

  // One point is no route.
  s().route = {{1.0f, 1.0f}};
  ui.clickItem("Sample route", kTitle);
  EXPECT_EQ(s().status, "Draw at least two different route points.");
  // The request is refused before any work is queued.
  EXPECT_TRUE(run().jobs.empty());

  struct Case {
    const char* button;
    std::size_t pointsLeft;
  };
  // Both buttons change the route, so the map, the samples and the running walk made for the old
  // one must all go.
  for (const Case& c : {Case{"Remove last point", 2}, Case{"Clear route", 0}}) {
    SCOPED_TRACE(c.button);
    s().route = {{1.0f, 1.0f}, {4.0f, 1.0f}, {4.0f, 3.0f}};
    s().walk = slopedMap(a.document.project);
    s().routeSamples = routeReception({*s().walk}, s().route);
    s().walking = true;
    ui.frame();
    // While a finished walk is kept, the route buttons can be hidden behind this one.
    if (!shows(c.button)) ui.clickItem("Edit route / resample", kTitle);
    ui.clickItem(c.button, kTitle);
    EXPECT_EQ(s().route.size(), c.pointsLeft);
    EXPECT_FALSE(s().walk);
    EXPECT_TRUE(s().routeSamples.empty());
    EXPECT_FALSE(s().walking);
    ui.frame();
  }
}

TEST_F(ExplorationTabs, TheWalkPlaysScrubsAndStopsBeingUsableAfterAnEdit) {
  show(ExplorationTab::walkthrough);
  App& a = app();
  // Across the partition at x = 6 below its door: no level inside the wall.
  s().route = {{2.0f, 1.0f}, {9.0f, 1.0f}};
  const CoverageSnapshot weak = slopedMap(a.document.project, -50.0f);
  const CoverageSnapshot strong = slopedMap(a.document.project, -40.0f);
  // The second map is 10 dB stronger in every cell, so it is the best emitter along the whole
  // route.
  s().walkSources = {weak, strong};
  s().walk = bestEmitterMap(s().walkSources);
  s().routeSamples = routeReception(s().walkSources, s().route);
  s().walkDistance = 7.0f;  // at the end
  ui.frames(2);
  EXPECT_FALSE(ui.verticesOfColour(IM_COL32(155, 110, 45, 95)).empty());  // the wall's gap
  EXPECT_FALSE(ui.verticesOfColour(IM_COL32(95, 238, 195, 255)).empty());
  // Copied, not referenced, because the size is compared after the pause button has taken its
  // place.
  const RecordedItem play = item("Play walk");
  ui.clickItem("Play walk", kTitle);
  EXPECT_TRUE(s().walking);
  EXPECT_EQ(s().walkDistance, 0.0f);  // restarted from the start
  ui.frame();
  // Play and Pause keep one size, and the recorded press point lies on the button.
  const RecordedItem pause = item("Pause walk");
  EXPECT_EQ(pause.max.x - pause.min.x, play.max.x - play.min.x);
  EXPECT_EQ(s().uiAnchors[6], glm::vec2(pause.min.x + 20.0f, pause.min.y + 12.0f));
  EXPECT_LT(s().uiAnchors[6].x, pause.max.x);
  EXPECT_LT(s().uiAnchors[6].y, pause.max.y);
  ui.clickItem("Pause walk", kTitle);
  EXPECT_FALSE(s().walking);

  // Holding the button over the graph moves the walker there and pauses.
  s().walking = true;
  const RecordedItem& graph = item("walk_graph");
  EXPECT_EQ(s().uiAnchors[5], glm::vec2(graph.min.x, graph.min.y));
  const float middle = UiHarness::centre(graph).y;
  // Stops half a pixel short of the right edge. On a graph at least 175 pixels wide that is no
  // more than the 0.02 m allowed: 7 * 0.5 / 175 = 0.02.
  ui.drag(ImVec2(graph.min.x + 1.0f, middle), ImVec2(graph.max.x - 0.5f, middle));
  EXPECT_FALSE(s().walking);
  EXPECT_NEAR(s().walkDistance, 7.0f, 0.02f);  // the right edge is the route's end
  ui.drag(ImVec2(UiHarness::centre(graph).x, middle), ImVec2(graph.min.x, middle));
  EXPECT_FLOAT_EQ(s().walkDistance, 0.0f);

  // Slightly different from kStaleColour, with green 0.7 instead of 0.75, so warned() needs it
  // passed in.
  const ImVec4 walkWarning(1.0f, 0.7f, 0.4f, 1.0f);
  EXPECT_FALSE(warned(walkWarning));
  // Any change to the project counts, even a piece of furniture moved by 0.3 m, because the map
  // was computed for the old plan.
  a.document.project.furniture[0].pos.x += 0.3f;
  ui.frame();
  EXPECT_TRUE(warned(walkWarning));
  ui.clickItem("Play walk", kTitle);
  EXPECT_FALSE(s().walking);  // shown, not usable
  // The walker has no position either, so nothing else can read a level from the outdated map.
  EXPECT_FALSE(walkthroughPosition(a.exploration, a.document));
}

TEST_F(ExplorationTabs, PlacementInputsDiscardTheRankingAndPriorityMakesATarget) {
  show(ExplorationTab::placement);
  App& a = app();
  // Tells whether the ranking and its map survived the last action, then puts both back for the
  // next check. The call right below only plants them; its result is not used.
  const auto rankingKept = [&] {
    const bool kept = !s().ranking.empty() && s().placementMap;
    s().ranking = {TargetReception{}};
    s().placementMap = slopedMap(a.document.project);
    return kept;
  };
  rankingKept();
  ui.clickItem("Use room centres", kTitle);
  const PlanGeometry& geometry = refreshPlanGeometry(a.document.planGeometry, a.document.project);
  // One target for each room, in the order of the rooms, placed where the room's label stands.
  ASSERT_EQ(s().targets.size(), geometry.rooms.size());
  EXPECT_EQ(s().targets[2], geometry.rooms[2].label);
  EXPECT_FALSE(rankingKept());

  ui.clickItem("Practical constraints", kTitle);
  ui.clickItem("Priority", kTitle);
  // Found without the window title, because ImGui draws a combo's open list in a window of its
  // own.
  ui.clickItem("Important");
  EXPECT_EQ(s().receiverPriority[a.document.project.currentReceiver.id],
            ReceiverPriority::important);
  // Giving the receiver a priority is enough to make it a target; it was not added separately.
  EXPECT_EQ(s().targetReceiverIds, std::vector<std::string>{a.document.project.currentReceiver.id});
  EXPECT_FALSE(rankingKept());
  ui.clickItem("Protect current reception", kTitle);
  EXPECT_EQ(s().protectedReceivers,
            std::vector<std::string>{a.document.project.currentReceiver.id});
  // The same control switches the protection off again, and that too must discard the ranking.
  ui.clickItem("Protect current reception", kTitle);
  EXPECT_TRUE(s().protectedReceivers.empty());
  EXPECT_FALSE(rankingKept());

  ui.clickItem("Clear targets", kTitle);
  EXPECT_TRUE(s().targets.empty());
  // Clearing covers both kinds of target, the points and the receivers.
  EXPECT_TRUE(s().targetReceiverIds.empty());
  EXPECT_FALSE(rankingKept());

  // A rectangle drawn on the plan; the marking modes exclude each other.
  s().addingTargets = s().markingLocations = true;
  ui.clickItem("Draw search area", kTitle);
  EXPECT_TRUE(s().drawingSearchArea);
  EXPECT_FALSE(s().addingTargets || s().markingLocations);
  EXPECT_EQ(a.mainWindow.viewMode, ViewMode::split);
  ui.frame();
  EXPECT_EQ(ImGui::FindWindowByName(translateLabel(kTitle))->Pos.y, 180.0f);
  // Drawing an area has moved the window, so the fixture's place and size are restored before the
  // next button is looked for.
  ImGui::SetWindowSize(translateLabel(kTitle), ImVec2(1300.0f, 880.0f));
  ImGui::SetWindowPos(translateLabel(kTitle), ImVec2(10.0f, 10.0f));
  ui.frame();
  ui.clickItem("Mark socket / installation locations", kTitle);
  EXPECT_TRUE(s().markingLocations);
  EXPECT_FALSE(s().drawingSearchArea);
  EXPECT_EQ(a.mainWindow.viewMode, ViewMode::plan);

  // Searching needs a target.
  ui.clickItem("Find router locations", kTitle);
  EXPECT_EQ(s().status, "Add receiver targets or use room centres first.");
}

TEST_F(ExplorationTabs, RankedLocationsArePreviewedAndTheSelectedOneIsApplied) {
  App& a = app();
  std::vector<CoverageSnapshot> maps;
  // Each candidate gets a flat map of -60 minus the router's y: -62 dBm for the first and -66 for
  // the other two. The JSON is that of the unmoved document, while the project stored in the map
  // has the moved router.
  for (PlanPoint router : {PlanPoint{2.0f, 2.0f}, PlanPoint{8.0f, 6.0f}, PlanPoint{4.0f, 6.0f}}) {
    Project p = a.document.project;
    p.primarySource.pos = router;
    maps.push_back(
        makeCoverageSnapshot(projectToJson(a.document.project), p, {-1.0f, -1.0f}, {11.0f, 9.0f},
                             std::vector<float>(kSnapshotCells, -60.0f - router.y), "Candidate"));
  }
  s().targets = {{8.0f, 6.5f}};
  // From here on the state is filled as a finished search would leave it: scores, ranked list,
  // candidate maps, and the project the search was made for.
  const PlacementRanking ranking = rankPlacementCandidates(placementRules(s()), maps);
  s().originalScore = ranking.original;
  s().ranking = ranking.ranked;
  run().candidateMaps = maps;
  s().placementMap = maps[0];
  s().placementIdentity = projectToJson(a.document.project);
  run().studyProject = a.document.project;
  // Shows the results instead of the search inputs.
  s().placementSettings = false;
  show(ExplorationTab::placement);
  ASSERT_TRUE(shows("rank_3"));
  EXPECT_FALSE(shows("rank_4"));
  ui.clickItem("rank_2", kTitle);
  // The rows are numbered from 1 and the selection from 0, so rank_2 is candidate 1.
  EXPECT_EQ(s().selectedCandidate, 1);
  // Selecting a row swaps the previewed map for the one of that candidate, matched by its router
  // position.
  EXPECT_EQ(s().placementMap->project.primarySource.pos, s().ranking[1].point);
  ui.clickItem("Best overall", kTitle);
  EXPECT_EQ(s().selectedCandidate, 0);
  ui.clickItem("Who gains or loses?", kTitle);
  ui.frame();

  ui.clickItem("rank_3", kTitle);
  // Copied before the click, so the comparison does not depend on what applying does to the
  // ranking.
  const PlanPoint chosen = s().ranking[2].point;
  ui.clickItem("Apply selected location (undoable)", kTitle);
  EXPECT_EQ(a.document.project.primarySource.pos, chosen);
  EXPECT_EQ(a.document.undoStack.size(), 1u);
  ui.frame();
  // Applying moves the router, so the ranking no longer describes the current project.
  EXPECT_TRUE(warned());
  // Puts the router back where the sample has it. The warning must go, because staleness follows
  // the project's content, not the fact that it was edited.
  a.document.project.primarySource.pos = {2.0f, 2.0f};
  discardEdit(a.document);
  ui.frame();
  EXPECT_FALSE(warned());
}

// The search ranks by the share of targets served, then by their mean level: the table shows
// that level, so its order reads from the columns even where the weakest target falls.
TEST_F(ExplorationTabs, TheRankingTableShowsTheMeanLevelItRanksBy) {
  struct Router {
    PlanPoint at;
    float left, right;  // dBm over the left and the right half of the plan
  };
  // With one target on each side, the second router averages (-50 - 66) / 2 = -58 dBm, ahead of
  // -60 and -61, although its -66 is the weakest level of all three.
  const Router routers[] = {{{2.0f, 2.0f}, -60.0f, -60.0f},
                            {{8.0f, 6.0f}, -50.0f, -66.0f},
                            {{4.0f, 6.0f}, -61.0f, -61.0f}};
  std::vector<CoverageSnapshot> maps;
  for (const Router& r : routers) {
    Project p = app().document.project;
    p.primarySource.pos = r.at;
    std::vector<float> dbm(kSnapshotCells);
    // The map runs from x = -1 to 11, so its halves meet at x = 5.
    for (int j = 0; j < kSnapshotSide; ++j)
      for (int k = 0; k < kSnapshotSide; ++k)
        dbm[std::size_t(j * kSnapshotSide + k)] = k < kSnapshotSide / 2 ? r.left : r.right;
    maps.push_back(makeCoverageSnapshot(projectToJson(app().document.project), p, {-1.0f, -1.0f},
                                        {11.0f, 9.0f}, std::move(dbm), "Candidate"));
  }
  // One target on each side of x = 5, so each router's mean takes in both of its levels.
  s().targets = {{2.0f, 4.0f}, {8.0f, 4.0f}};
  const PlacementRanking ranking = rankPlacementCandidates(placementRules(s()), maps);
  ASSERT_EQ(ranking.ranked.size(), 3u);
  EXPECT_EQ(ranking.ranked[0].point, routers[1].at);  // the best mean despite the weakest level
  s().originalScore = ranking.original;
  s().ranking = ranking.ranked;
  app().explorationView.candidateMaps = maps;
  s().placementMap = maps[1];
  s().placementIdentity = projectToJson(app().document.project);
  app().explorationView.studyProject = app().document.project;
  s().placementSettings = false;
  show(ExplorationTab::placement);
  struct Case {
    std::int32_t language;
    const char* header;
    std::vector<const char*> row;  // coverage, mean, weakest, gain of the first row
  };
  // The gain follows the weakest target, not the mean: -66 against the -60 of the router at its
  // present place gives -6.0, although the mean improves by 2 dB. The numbers are the same in both
  // languages.
  const Case cases[] = {{testing::kEnglish, "Mean dBm", {"100% | 2/2", "-58.0", "-66.0", "-6.0"}},
                        {testing::kFrench, "Moyenne en dBm", {"100% | 2/2", "-58.0", "-66.0", "-6.0"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    testing::InterfaceLanguage language{c.language};
    std::string text;
    // Replaces the fixture's draw function to log the text as well, and keeps its count of frames.
    ui.draw = [&text](App& a) {
      ++a.document.frameSerial;
      text = testing::loggedText([&a] { explorationWindow(explorationWindowRecords(a)); });
    };
    ui.frame();
    EXPECT_TRUE(testing::has(text, c.header)) << text;
    // The first row's cells in column order, then the means of the next rows, best first.
    std::size_t at = text.find("8.00, 6.00");
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* cell : c.row) {
      at = text.find(cell, at);
      ASSERT_NE(at, std::string::npos) << cell << " in\n" << text;
    }
    // The later rows are checked by router position and mean, which shows that the means fall from
    // row to row.
    for (const char* later : {"2.00, 2.00", "-60.0", "4.00, 6.00", "-61.0"}) {
      at = text.find(later, at);
      EXPECT_NE(at, std::string::npos) << later << " in\n" << text;
    }
  }
}

TEST_F(ExplorationTabs, TheUncertaintyTabChoosesAWallAndShowsTheScenarios) {
  show(ExplorationTab::uncertainty);
  // The chosen wall has no layers yet, so the tab offers a material preset and a thickness
  // variation.
  EXPECT_TRUE(shows("Brick (approx.)"));
  EXPECT_TRUE(shows("Thickness variation"));
  struct Case {
    const char* typed;
    int32_t wall;
  };
  // Walls are typed from 1 and stored from 0, so 3 becomes 2. 0 stops at the first wall and 99 at
  // index 5, the last of the six.
  for (const Case& c : {Case{"0", 0}, Case{"99", 5}, Case{"3", 2}}) {
    SCOPED_TRACE(c.typed);
    typeInto("Wall number", c.typed, false);
    ui.frame();
    EXPECT_EQ(s().wall, c.wall);
  }
  ui.clickItem("Run material scenarios", kTitle);
  EXPECT_EQ(run().jobs.size(), 10u);
  // Only the number of queued jobs matters here, so they are dropped without being run.
  cancelExploration(app());

  // One layer as thick as the wall itself. Wall 2 is the one chosen by the last case above, and
  // with a layer of its own it no longer offers the preset.
  WallLayer layer;
  layer.thickness = app().document.project.walls[2].thickness;
  layer.epsilon = 4.0f;
  app().document.project.walls[2].layers = {layer};
  ui.frame();
  EXPECT_FALSE(shows("Brick (approx.)"));
  EXPECT_TRUE(shows("Property variation"));

  // Made after the layer was added, so these maps match the edited project and start without a
  // warning. They lie 5 dB apart in every cell.
  s().uncertainty = {slopedMap(app().document.project, -50.0f),
                     slopedMap(app().document.project, -45.0f)};
  s().envelope = coverageEnvelope(s().uncertainty);
  ui.frame();
  EXPECT_TRUE(shows("Result"));
  ui.clickItem("Completed assumptions", kTitle);
  ui.frame();
  EXPECT_FALSE(warned());
  app().document.project.furniture[0].pos.x += 0.3f;
  ui.frame();
  EXPECT_TRUE(warned());
}

TEST_F(ExplorationTabs, RoomsAreRatedAgainstTheTargetAndSelectedInTheTableOrOnTheMap) {
  App& a = app();
  Project sampled = a.document.project;
  s().roomsMap = slopedMap(sampled);
  // Rated with the threshold already in the state, which gives the shares to compare with after it
  // is changed.
  s().rooms = roomCoverage(*s().roomsMap, s().roomThreshold);
  show(ExplorationTab::rooms);
  ASSERT_EQ(s().rooms.size(), 3u);
  std::vector<float> before;
  // Converted before dividing, since a quotient of whole numbers would lose the share.
  for (const RoomCoverage& r : s().rooms) before.push_back(float(r.coveredCells) / float(r.cells));

  typeInto("Signal target / dBm", "-60", true);
  EXPECT_EQ(s().roomThreshold, -60.0f);
  bool lower = false;
  // A stricter target can only lower a room's share. At least one share must really fall, or a
  // table that ignored the new threshold would pass as well.
  for (std::size_t i = 0; i < before.size(); ++i) {
    const float share = float(s().rooms[i].coveredCells) / float(s().rooms[i].cells);
    EXPECT_LE(share, before[i]);
    lower = lower || share < before[i];
  }
  EXPECT_TRUE(lower);

  ui.clickItem("room_2", kTitle);
  EXPECT_EQ(s().selectedRoom, 1);
  // A second click on the selected row clears the selection, which is stored as -1.
  ui.clickItem("room_2", kTitle);
  EXPECT_EQ(s().selectedRoom, -1);
  // A click on the map selects the room under it, and a second click clears it.
  ui.frame();
  const PlanPoint label = s().rooms[0].room.label;
  const CoverageSnapshot& map = *s().roomsMap;
  // Scales the room's label from plan metres to pixels of the drawn map. The map spans 12 m from x
  // = -1, so x = 5 lies halfway across, and y runs the same way in both.
  const ImVec2 onMap(s().mapImageMin.x + (label.x - map.low.x) / (map.high.x - map.low.x) * s().mapImageSize.x,
                     s().mapImageMin.y + (label.y - map.low.y) / (map.high.y - map.low.y) * s().mapImageSize.y);
  ui.click(onMap);
  EXPECT_EQ(s().selectedRoom, 0);
  ui.click(onMap);
  EXPECT_EQ(s().selectedRoom, -1);

  // "Export PDF" asks for a PDF file name and writes the report there.
  test::TempFolder folder;
  std::vector<FileDialogRequest> asked;
  // Stands in for the system's file dialog: it records the request and answers with a path in the
  // temporary folder.
  a.dialogs.fileDialog = [&](const FileDialogRequest& request) {
    asked.push_back(request);
    return std::optional<std::filesystem::path>(folder.path / "rooms.pdf");
  };
  ui.clickItem("Export PDF", kTitle);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].proposed, "PELK.pdf");
  ASSERT_EQ(asked[0].filters.size(), 1u);
  EXPECT_EQ(asked[0].filters[0].pattern, "*.pdf");
  EXPECT_EQ(s().status, "PDF report saved.");
  const PdfDocumentInfo pdf = inspectPdf(folder.path / "rooms.pdf");
  EXPECT_TRUE(pdf.readable);
  EXPECT_EQ(pdf.pages.size(), 2u);
  // Reset, so that an export refused below can be told from a second successful one.
  s().status = "Ready";
  EXPECT_FALSE(warned());
  s().roomHeight += 0.01f;  // a new height makes the result stale: no report
  ui.frame();
  EXPECT_TRUE(warned());
  ui.clickItem("Export PDF", kTitle);
  EXPECT_EQ(s().status, "Ready");
  // The stale result is refused before a file name is even asked for.
  EXPECT_EQ(asked.size(), 1u);

  // The height stays between 0.1 m and the ceiling.
  typeInto("Study height / m", "7", true);
  EXPECT_FLOAT_EQ(s().roomHeight, a.document.project.surfaceHeight);
  typeInto("Study height / m", "0.01", true);
  EXPECT_FLOAT_EQ(s().roomHeight, 0.1f);
}

// ---- On the GPU: real studies of the apartment in every tab ----

TEST(GpuExplorationTabs, EachTabShowsItsStudyOfTheApartment) {
  testing::InterfaceLanguage english{testing::kEnglish};
  // Real studies and texture readback need a GPU context, which this harness provides.
  GpuUiHarness ui(ImVec2(1400, 900));
  App& app = ui.app();
  app.document.project = apartmentSample();
  discardEdit(app.document);
  ExplorationState& s = app.exploration;
  ui.draw = [](App& a) {
    ++a.document.frameSerial;
    explorationWindow(explorationWindowRecords(a));
  };

  s.route = {{1.0f, 1.0f}, {4.0f, 6.5f}, {8.5f, 6.5f}};
  // Starting only sets the study up; runStudy carries it through, and the result is read from the
  // state after that.
  startExploration(app, ExplorationStudy::routeWalk);
  testing::runStudy(app);
  ASSERT_TRUE(s.walk) << s.status;
  showExploration(app.exploration, app.explorationView, ExplorationTab::walkthrough);
  // On the first leg of the route, which is about 6.26 m long.
  s.walkDistance = 4.0f;
  ui.frames(3);
  ui.writeScreenshot("explore-walkthrough");

  // Uses both kinds of target at once, a receiver of the project and a free point.
  s.targetReceiverIds = {app.document.project.currentReceiver.id};
  s.targets = {{8.0f, 6.5f}};
  startExploration(app, ExplorationStudy::routerPlacement);
  testing::runStudy(app);
  ASSERT_TRUE(s.placementMap) << s.status;
  showExploration(app.exploration, app.explorationView, ExplorationTab::placement);
  ui.frames(3);
  ASSERT_TRUE(app.explorationView.studyMapTextures[0]);
  // The texture must equal the image computed from the same map byte for byte, including the cells
  // marked invalid.
  EXPECT_EQ(readGlTexture(app.explorationView.studyMapTextures[0]),
            testing::imageBytes(studyMapPixels(s.placementMap->dbm, s.placementMap->valid,
                                               kSnapshotSide, StudyMapMode::levels)));
  ui.writeScreenshot("explore-placement");

  // Counted from 0, so this is the fifth wall.
  s.wall = 4;
  startExploration(app, ExplorationStudy::materialScenarios);
  testing::runStudy(app);
  ASSERT_EQ(s.uncertainty.size(), 10u) << s.status;
  showExploration(app.exploration, app.explorationView, ExplorationTab::uncertainty);
  ui.frames(3);
  // The tab first shows the spread: the highest minus the lowest level of each cell over all ten
  // scenarios.
  std::vector<float> spread(kSnapshotCells);
  for (std::size_t i = 0; i < spread.size(); ++i)
    spread[i] = s.envelope.maximumDbm[i] - s.envelope.minimumDbm[i];
  ASSERT_TRUE(app.explorationView.studyMapTextures[0]);
  EXPECT_EQ(readGlTexture(app.explorationView.studyMapTextures[0]),
            testing::imageBytes(
                studyMapPixels(spread, s.envelope.valid, kSnapshotSide, StudyMapMode::spread)));
  ui.writeScreenshot("explore-uncertainty");
  // Another result is drawn from the other envelope list, not from the cached image.
  ui.clickItem("Result", kTitle);
  ui.clickItem("Minimum signal");
  ui.frame();
  ASSERT_TRUE(app.explorationView.studyMapTextures[0]);
  // Signal levels use another colour mode than the spread, so both the data and the mode have to
  // change.
  EXPECT_EQ(readGlTexture(app.explorationView.studyMapTextures[0]),
            testing::imageBytes(studyMapPixels(s.envelope.minimumDbm, s.envelope.valid,
                                               kSnapshotSide, StudyMapMode::levels)));

  startExploration(app, ExplorationStudy::roomReport);
  testing::runStudy(app);
  ASSERT_TRUE(s.roomsMap) << s.status;
  showExploration(app.exploration, app.explorationView, ExplorationTab::rooms);
  ui.frames(3);
  ui.writeScreenshot("explore-rooms");
  s.selectedRoom = 2;
  clearComparisonCaptures(app.explorationView);
  ui.frames(2);
  ui.writeScreenshot("explore-rooms-selected");
}

TEST(GpuExplorationTabs, AnOpenedSamplesRoomReportIsExportedAsAPdf) {
  testing::InterfaceLanguage english{testing::kEnglish};
  GpuUiHarness ui(ImVec2(1600, 900));
  App& app = ui.app();
  app.sampleLibrary.samples =
      loadSampleCatalog(std::filesystem::path(PELK_SOURCE_DIR) / "examples" / "showcase");
  // Stays -1 if the catalogue has no such sample. The search goes by id, so the order of the
  // samples does not matter.
  int32_t apartment = -1;
  for (std::size_t i = 0; i < app.sampleLibrary.samples.size(); ++i)
    if (app.sampleLibrary.samples[i].id == "01-apartment") apartment = int32_t(i);
  ASSERT_GE(apartment, 0);
  ASSERT_TRUE(openSample(app, apartment)) << app.sampleLibrary.sampleError;
  ui.draw = [](App& a) {
    ++a.document.frameSerial;
    explorationWindow(explorationWindowRecords(a));
  };
  showExploration(app.exploration, app.explorationView, ExplorationTab::rooms);
  ui.frames(2);
  ImGui::SetWindowSize(translateLabel(kTitle), ImVec2(1300.0f, 860.0f));
  // Queues the study through the window's own button instead of calling startExploration.
  ui.clickItem("Refresh room coverage", kTitle);
  testing::runStudy(app);
  ASSERT_TRUE(app.exploration.roomsMap) << app.exploration.status;
  ui.frames(2);

  test::TempFolder folder;
  // Answers the save dialog at once with a path in the temporary folder, so no system dialog
  // opens.
  app.dialogs.fileDialog = [&](const FileDialogRequest&) {
    return std::optional<std::filesystem::path>(folder.path / "PELK.pdf");
  };
  ui.clickItem("Export PDF", kTitle);
  ui.frame();
  EXPECT_EQ(app.exploration.status, "PDF report saved.");
  ui.writeScreenshot("explore-rooms-report-saved");
  const PdfDocumentInfo pdf = inspectPdf(folder.path / "PELK.pdf");
  ASSERT_TRUE(pdf.readable);
  ASSERT_EQ(pdf.pages.size(), 2u);
  // An A4 page in whole points: 210 by 297 mm is about 595 by 842.
  EXPECT_DOUBLE_EQ(pdf.pages[0].widthPt, 595.0);
  EXPECT_DOUBLE_EQ(pdf.pages[0].heightPt, 842.0);
  // The pages are rendered to PNG files only when this variable names a folder; the checks above
  // run either way. Pages count from 0 when rendered and from 1 in the file names.
  if (const char* shots = std::getenv("PELK_TEST_SCREENSHOTS")) {
    for (std::uint32_t page = 0; page < 2; ++page) {
      const RenderedPdfPage shown = renderPdfPage(folder.path / "PELK.pdf", page, 1556.0f, "no page");
      const std::vector<std::uint8_t> png = encodePng(shown.rgba, shown.width, shown.height);
      replaceFileSafely(std::filesystem::path(shots) / fmt::format("apartment-report-{}.png", page + 1),
                        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
  }
}

}  // namespace
}  // namespace pelk
