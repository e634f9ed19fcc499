// "Unsaved changes" on a freshly opened sample, driven through the real interface: looking at the
// project (a view, a tab, a map, a tool, a window, a field display, a selection) never marks it;
// each saved part of the workspace marks it when it changes; a save clears the mark, and undo or
// redo leave it set also when they come back to the saved project.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_samples.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_view_state.hpp"
#include "app/local_records.hpp"
#include "app/preference_commands.hpp"
#include "files/project_json.hpp"
#include "files/sample_catalog.hpp"
#include "i18n/labels.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "platform/dialog.hpp"
#include "app/plan_transform.hpp"
#include "radio/coverage_snapshot.hpp"
#include "radio/material_scenarios.hpp"
#include "radio/ray_paths.hpp"
#include "ui/logged_text.hpp"
#include "ui/ui_harness.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

using testing::UiHarness;

// The English title of the study window: item lookups take it as it is, while ImGui's own calls
// need it translated.
constexpr const char* kExplore = "Explore and improve";

// A captured map of the project over the apartment's rectangle.
CoverageSnapshot studyMap(const Project& project, float dbm) {
  // Every cell gets the same value, so two such maps differ evenly: -60 and -55 are 5 dB apart
  // everywhere.
  return makeCoverageSnapshot(projectToJson(project), project, {-1.0f, -1.0f}, {11.0f, 9.0f},
                              std::vector<float>(kSnapshotCells, dbm), "map");
}

class UnsavedChanges : public testing::InTemporaryFolder {
 public:
  // The samples come straight from the source tree, and each harness frame draws the whole
  // application rather than a single panel.
  void SetUp() override {
    InTemporaryFolder::SetUp();
    app().sampleLibrary.samples =
        loadSampleCatalog(std::filesystem::path(PELK_SOURCE_DIR) / "examples" / "showcase");
    ui.draw = [](App& a) { a.frame(); };
  }
  App& app() { return ui.app(); }

  // The apartment sample as opened from the samples browser, drawn a few frames.
  void openApartment() {
    app().document.modified = false;  // no question: the previous case's changes go
    const auto& samples = app().sampleLibrary.samples;
    // The sample is looked up by id and opened by its position in the catalogue, so reordering the
    // samples does not break the tests.
    const auto apartment = std::ranges::find(samples, std::string("01-apartment"), &SampleInfo::id);
    ASSERT_NE(apartment, samples.end());
    ASSERT_TRUE(openSample(app(), int32_t(apartment - samples.begin())));
    // One App serves all gestures of a test, so windows, command search and inspector tab left by
    // the previous gesture are put back here. Otherwise a window left open could cover the next
    // target or make a gesture look done already.
    for (const WindowFlag& window : windowFlags(app())) window.open = false;
    app().mainWindow.paletteOpen = false;
    app().inspector.inspectorTab = 0;
    ui.frames(3);
    // Opening and drawing a sample must not mark it by themselves; without this check a later mark
    // could not be put down to the gesture.
    ASSERT_FALSE(app().document.modified);
  }
  // Whether the sidebar says "Unsaved changes" in the next frame.
  bool saysUnsaved() {
    std::string text;
    // For one frame the draw function also collects the text shown. It refers to the local `text`,
    // so the plain draw function must be put back before this method returns. The search for the
    // English words relies on the fixture's `english` member.
    ui.draw = [&text](App& a) { text = testing::loggedText([&a] { a.frame(); }); };
    ui.frame();
    ui.draw = [](App& a) { a.frame(); };
    return testing::has(text, "Unsaved changes");
  }
  // Runs the command search's `command`.
  void search(const char* command) {
    // The search needs a drawn frame before it can take text, so opening it and typing are
    // separate steps. Return then runs the match, and two more frames let its effect show.
    ui.pressKey(kScancodeK, {.ctrl = true});
    ui.frame();
    ui.typeText(command);
    ui.pressKey(kScancodeReturn);
    ui.frames(2);
  }
  // Picks `entry` of the combo `combo` in `window`.
  void choose(const char* combo, const char* entry, std::string_view window = {}) {
    // The entries are recorded only once the list has opened, hence the frame in between. The
    // entry is looked up without a window because an open list is a window of its own.
    ui.clickItem(combo, window);
    ui.frame();
    ui.clickItem(entry);
    ui.frames(2);
  }
  // Clicks `item` of the sidebar's Analyze tab.
  void analyze(const char* item) {
    // The tab's content is drawn only after the tab is chosen, so a frame must pass before its
    // item can be found.
    ui.clickItem("Analyze");
    ui.frame();
    ui.clickItem(item);
  }
  // The study window on `tab`, wide enough for its tool buttons.
  void explore(ExplorationTab tab) {
    // ImGui places a window by name only if it already exists, so the window is drawn before it is
    // moved and sized. The last two frames record its items at their new places, where a click
    // will aim.
    showExploration(app().exploration, app().explorationView, tab);
    ui.frames(2);
    ImGui::SetWindowPos(translateLabel(kExplore), ImVec2(300.0f, 60.0f));
    ImGui::SetWindowSize(translateLabel(kExplore), ImVec2(1200.0f, 880.0f));
    ui.frames(2);
  }
  // Study results as a finished study leaves them, the project still unmodified.
  void leaveStudyResults() {
    // Fills the results directly instead of running a study: a before and after pair 5 dB apart,
    // and two scenarios at -62 and -58 dBm for the envelope. Clearing the mark at the end leaves
    // the gesture that follows as the only thing that can set it.
    ExplorationState& s = app().exploration;
    s.before = studyMap(app().document.project, -60.0f);
    s.after = studyMap(app().document.project, -55.0f);
    s.difference = compareCoverage(*s.before, *s.after);
    s.uncertainty = {studyMap(app().document.project, -62.0f),
                     studyMap(app().document.project, -58.0f)};
    s.envelope = coverageEnvelope(s.uncertainty);
    app().document.modified = false;
  }

  // Declared before `ui`, so English is already set when the harness notes the language to
  // restore, and it is undone only after the harness has ended.
  testing::InterfaceLanguage english{testing::kEnglish};
  UiHarness ui{ImVec2(1600, 1000)};
};

struct Gesture {
  const char* name;
  std::function<void(UnsavedChanges&, UiHarness&, App&)> run;
  // Guards against a gesture that misses: a click without effect would leave the project unmarked
  // and look like a pass in the test of gestures that must not mark it.
  std::function<bool(const App&)> done;  // the gesture did what it names
};

// Each gesture, made on a freshly opened sample, does what it names and leaves the project
// marked as `marked` says.
template <std::size_t N>
void expectMark(UnsavedChanges& t, const Gesture (&gestures)[N], bool marked) {
  // Each gesture starts from a newly opened sample, so marks do not carry over and the order of
  // the table does not matter. The flag and the sidebar text are checked separately, since one
  // could be right while the other is not. Three frames give changes noticed only while drawing
  // the time to set the mark.
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.name);
    t.openApartment();
    g.run(t, t.ui, t.app());
    t.ui.frames(3);
    EXPECT_TRUE(g.done(t.app()));
    EXPECT_EQ(t.app().document.modified, marked);
    EXPECT_EQ(t.saysUnsaved(), marked);
  }
}

TEST_F(UnsavedChanges, LookingAtAFreshSampleLeavesItSaved) {
  const Gesture gestures[] = {
      {"the 2D plan", [](auto&, UiHarness& ui, App&) { ui.clickItem("2D plan"); },
       [](const App& a) { return a.mainWindow.viewMode == ViewMode::plan; }},
      {"the 3D view", [](auto&, UiHarness& ui, App&) { ui.clickItem("3D view"); },
       [](const App& a) { return a.mainWindow.viewMode == ViewMode::scene; }},
      {"the split view",
       [](auto&, UiHarness& ui, App&) {
         // Going to the 3D view first makes the split view a real change, whatever mode the sample
         // opens in.
         ui.clickItem("3D view");
         ui.frame();
         ui.clickItem("Split view");
       },
       [](const App& a) { return a.mainWindow.viewMode == ViewMode::split; }},
      {"the Waves tab", [](auto&, UiHarness& ui, App&) { ui.clickItem("Waves"); },
       [](const App& a) { return a.inspector.inspectorTab == 1; }},
      {"the Analyze tab", [](auto&, UiHarness& ui, App&) { ui.clickItem("Analyze"); },
       [](const App& a) { return a.inspector.inspectorTab == 2; }},
      {"the receiver paths",
       [](auto&, UiHarness& ui, App& a) {
         // The paths of the last coverage, as a computed coverage leaves them.
         a.coverage.receiverPaths = {RadioPath{.length = 4.0f, .power = -48.0f},
                                     RadioPath{.index = 0, .length = 6.5f, .power = -61.0f}};
         // The button is looked up among the last frame's items, so a frame has to be drawn with
         // the new paths first.
         ui.frame();
         ui.clickItem("Inspect paths");
       },
       [](const App& a) { return a.coverage.receiverPathsOpen && a.viewSettings.inspect; }},
      {"the receiver paths from the command search",
       [](auto& t, UiHarness&, App&) { t.search("Receiver paths"); },
       [](const App& a) { return a.coverage.receiverPathsOpen && a.viewSettings.inspect; }},
      {"a path selected",
       [](auto&, UiHarness& ui, App& a) {
         // The second path has wall index 0, shown counting from 1 as "Wall 1", and is itself the
         // second entry, hence the label "2. Wall 1 reflection". Selecting it stores the position
         // counted from 0, so `done` expects 1.
         a.coverage.receiverPaths = {RadioPath{.length = 4.0f, .power = -48.0f},
                                     RadioPath{.index = 0, .length = 6.5f, .power = -61.0f}};
         a.coverage.receiverPathsOpen = true;
         ui.frames(2);
         ui.clickItem("2. Wall 1 reflection", "Receiver paths");
       },
       [](const App& a) { return a.coverage.selectedPath == 1; }},
      {"the scene selector", [](auto&, UiHarness& ui, App&) { ui.clickItem("Scene"); },
       [](const App& a) { return a.selector.sceneSelectorOpen; }},
      {"the visible layers",
       [](auto&, UiHarness& ui, App&) {
         ui.clickItem("Visibility");
         ui.frame();
         // The popup is closed again before `done` runs, so its having opened is checked here and
         // `done` has nothing left to test.
         EXPECT_TRUE(ui.findItem("Grid"));
         ui.pressKey(kScancodeEscape);
       },
       [](const App&) { return true; }},
      {"the 3D tools", [](auto&, UiHarness& ui, App&) { ui.clickItem("3D tools"); },
       [](const App& a) { return a.viewTools.viewToolsOpen; }},
      {"the explore window", [](auto& t, UiHarness&, App&) { t.analyze("Explore & improve"); },
       [](const App& a) { return a.exploration.visible; }},
      {"the reception dashboard",
       [](auto& t, UiHarness&, App&) { t.analyze("Reception dashboard"); },
       [](const App& a) { return a.reception.receptionOpen; }},
      {"the architectural field",
       [](auto&, UiHarness& ui, App&) { ui.clickItem("Architectural field"); },
       [](const App& a) { return a.viewSettings.architecturalVolume; }},
      {"the local field", [](auto&, UiHarness& ui, App&) { ui.clickItem("Local field"); },
       [](const App& a) { return a.liveFieldDisplay.volumetric; }},
      {"another field component",
       [](auto& t, UiHarness& ui, App&) {
         // The field must be switched on and drawn before its window offers the component list.
         ui.clickItem("Local field");
         ui.frames(2);
         t.choose("Component", "Ex", "Volumetric field");
       },
       [](const App& a) { return a.liveFieldDisplay.component == 0; }},
      {"the 3D radio map", [](auto&, UiHarness& ui, App&) { ui.clickItem("3D radio map"); },
       [](const App& a) { return a.viewSettings.radioMap; }},
      {"another radio map",
       [](auto& t, UiHarness& ui, App&) {
         // The map is switched on first, then the Waves tab is opened, where the list of map views
         // is looked up.
         ui.clickItem("3D radio map");
         ui.frame();
         ui.clickItem("Waves");
         ui.frames(2);
         t.choose("Map view", "Weak areas");
       },
       [](const App& a) {
         return a.viewSettings.radioMapSettings.display == RadioMapDisplay::weakAreas;
       }},
      {"the height slice", [](auto&, UiHarness& ui, App&) { ui.clickItem("Height slice"); },
       [](const App& a) { return a.viewSettings.heightSlice; }},
      {"the continuous field",
       [](auto& t, UiHarness& ui, App&) {
         ui.clickItem("Waves");
         ui.frames(2);
         // A label starting with "##" shows no text, so the list is found by its identifier.
         t.choose("##waveDisplay", "Continuous field");
       },
       [](const App& a) { return a.viewSettings.field; }},
      {"the walls tool", [](auto&, UiHarness& ui, App&) { ui.clickItem("Walls"); },
       [](const App& a) { return a.plan.tool == 1; }},
      {"the inspect tool", [](auto& t, UiHarness&, App&) { t.analyze("Inspect reception"); },
       [](const App& a) { return a.plan.tool == 6; }},
      {"every study tool",
       [](auto& t, UiHarness& ui, App&) {
         t.explore(ExplorationTab::compare);
         // The tools are visited one after another in the same window, and `done` checks that the
         // last one, the rooms tab, is where it ended.
         for (const char* tool :
              {"Walkthrough", "Uncertainty", "Router placement", "Rooms & report"}) {
           ui.clickItem(tool, kExplore);
           ui.frames(2);
         }
       },
       [](const App& a) { return a.exploration.tab == ExplorationTab::rooms; }},
      {"another comparison map",
       [](auto& t, UiHarness&, App&) {
         t.leaveStudyResults();
         // The results must be in place before the window is drawn, because the choice made next
         // is among maps of those results.
         t.explore(ExplorationTab::compare);
         t.choose("View", "Before", kExplore);
       },
       [](const App& a) { return a.exploration.mapMode == ComparisonMap::before; }},
      {"another scenario map",
       [](auto& t, UiHarness&, App&) {
         t.leaveStudyResults();
         t.explore(ExplorationTab::uncertainty);
         t.choose("Result", "Minimum signal", kExplore);
       },
       [](const App& a) { return a.exploration.uncertaintyMode == ScenarioMap::minimum; }},
      {"a wall selected on the plan",
       [](auto&, UiHarness& ui, App& a) {
         ui.clickItem("2D plan");
         ui.frames(2);
         const Wall& wall = a.document.project.walls.front();
         // The click needs the wall's middle in screen pixels, worked out from the plan's canvas
         // position and view settings. The two frames before it make those values belong to the
         // plan view now on screen. The wall used is the first, so index 0 must end up selected.
         const PlanTransform transform{a.plan.planCanvasPos, a.plan};
         const glm::vec2 at = transform.planToScreen((wall.a + wall.b) / 2.0f);
         ui.click(ImVec2(at.x, at.y));
       },
       [](const App& a) { return a.selection.selectedWall == 0; }},
  };
  // No gesture in this table may set the mark, even where it changes a value of the App.
  expectMark(*this, gestures, false);
}

// One change of each saved part of the workspace.
TEST_F(UnsavedChanges, EachSavedPartOfTheWorkspaceMarksTheProject) {
  // The counterpart of the test above: each gesture changes something the workspace saves. Most
  // `done` checks compare with a starting value, so they rely on the sample opening with that
  // value.
  const Gesture gestures[] = {
      {"the camera, turned",
       [](auto&, UiHarness& ui, App&) {
         // The drag starts in the middle of the view, away from its edges, and goes mostly
         // sideways because the check is on yaw.
         const ImVec2 centre = UiHarness::centre(ui.item("scene_view"));
         ui.drag(centre, ImVec2(centre.x + 60.0f, centre.y + 20.0f));
       },
       [](const App& a) { return a.renderer.camera.yaw != OrbitCamera{}.yaw; }},
      {"the plan, zoomed",
       [](auto&, UiHarness& ui, App&) {
         ui.wheel(UiHarness::centre(ui.item("plan_canvas")), 2.0f);
       },
       [](const App& a) { return a.plan.planZoom > 48.0f; }},
      {"a layer, hidden",
       [](auto&, UiHarness& ui, App&) {
         ui.clickItem("Visibility");
         ui.frame();
         // The layer starts visible, so a single click hides it; clicking an already hidden layer
         // would fail the check.
         ui.clickItem("Grid");
         ui.pressKey(kScancodeEscape);  // the popup closes
       },
       [](const App& a) { return !a.plan.showGrid; }},
      {"a display setting",
       [](auto&, UiHarness& ui, App&) {
         ui.clickItem("Waves");
         ui.frames(2);
         ui.clickItem("Animation");
       },
       [](const App& a) { return !a.viewSettings.visible; }},
      {"the playback", [](auto&, UiHarness& ui, App&) { ui.clickItem("All path trails"); },
       [](const App& a) { return !a.waveField.allPathTrails; }},
      {"the camera tour",
       [](auto&, UiHarness& ui, App&) {
         // Each click opens what holds the next target, so a frame is drawn between them for that
         // target to be recorded.
         ui.clickItem("3D tools");
         ui.frame();
         ui.clickItem("Viewpoints and tour");
         ui.frame();
         ui.clickItem("Save viewpoint");
       },
       [](const App& a) { return a.viewTools.tourViewpoints.size() == 1; }},
      {"the local field's look",
       [](auto& t, UiHarness& ui, App&) {
         ui.clickItem("Local field");
         ui.frames(2);
         t.choose("Visual detail", "High", "Volumetric field");
       },
       [](const App& a) { return a.liveFieldDisplay.quality == 2; }},
      {"the local region",
       [](auto&, UiHarness& ui, App&) {
         ui.clickItem("Local field");
         ui.frames(2);
         ui.clickItem("Expand at same detail", "Volumetric field");
       },
       [](const App& a) { return a.volumeSettings.span > VolumeStudySettings{}.span; }},
      {"a study's settings",
       [](auto& t, UiHarness& ui, App&) {
         t.explore(ExplorationTab::walkthrough);
         // The option starts switched on, so this click turns it off, which is what `done` looks
         // for.
         ui.clickItem("Compare all emitters", kExplore);
       },
       [](const App& a) { return !a.exploration.walkAllSources; }},
      {"a study's targets",
       [](auto& t, UiHarness& ui, App&) {
         t.explore(ExplorationTab::placement);
         ui.clickItem("Use room centres", kExplore);
       },
       [](const App& a) { return !a.exploration.targets.empty(); }},
      {"the guide",
       [](auto&, UiHarness& ui, App& a) {
         openGuide(a);
         // The guide is opened by a direct call, so its window has to be drawn before its button
         // can be found.
         ui.frames(2);
         ui.clickItem("Use existing saved regions", "Visualize waves here");
       },
       [](const App& a) { return a.guidedField.saved; }},
      {"the traced floor plan",
       [](auto&, UiHarness& ui, App& a) {
         // The layer is filled in directly, without choosing a file. It starts locked, so clicking
         // "Lock background" unlocks it.
         a.tracing.tracingLayer.encoded = "89504e47";
         a.tracing.tracingLayer.windowOpen = true;
         ui.frames(2);
         ui.clickItem("Lock background");
       },
       [](const App& a) { return !a.tracing.tracingLayer.locked; }},
      {"the saved coupled regions",
       [](auto&, UiHarness&, App& a) {
         // Nothing is clicked here: the calls act on the App directly, and the frames that
         // expectMark draws afterwards are the ones in which the mark can appear. The records are
         // taken before the regions are cleared, since clearing comes second for a reason: `done`
         // needs something kept to find.
         a.savedLocal = keptLocalRecords(a.localVolume, a.document.project);
         clearExchangeRegions(a);  // "Clear coupled regions" of the built local field
       },
       [](const App& a) { return a.pendingLocal.valid() || a.savedLocal.text; }},
  };
  expectMark(*this, gestures, true);
}

// A save clears the mark; undo and redo set it, also when they come back to the saved project.
TEST_F(UnsavedChanges, SavingClearsTheMarkAndUndoOrRedoSetIt) {
  openApartment();
  // Answers the file dialog with a path in the test's temporary folder, so that saving needs no
  // one to choose a file.
  app().dialogs.fileDialog = [this](const FileDialogRequest&) { return folder_ / "flat.pelk"; };
  const std::string opened = projectToJson(app().document.project);
  // The change lies between beginning and committing the edit, which makes it one step of the
  // history: a single undo must bring back `opened` exactly.
  beginEdit(app().document);
  app().document.project.furniture[0].pos.x += 0.5f;
  changed(app());
  commitEdit(app().document);
  ui.frame();
  ASSERT_TRUE(app().document.modified);
  ui.pressKey(kScancodeS, {.ctrl = true});
  ui.frames(2);
  EXPECT_FALSE(app().document.modified);
  EXPECT_FALSE(saysUnsaved());
  // Taken after the save, so it is the project as written, with the furniture moved by 0.5.
  const std::string saved = projectToJson(app().document.project);

  struct Step {
    const char* name;
    int32_t key;
    // Only a reference: the two texts are locals declared before the table and outlive it.
    const std::string& project;
  };
  // The order matters, as the redo needs the undo before it. Undo gives `opened`, which differs
  // from the saved project; redo gives `saved` again.
  const Step steps[] = {{"undo", kScancodeZ, opened},
                        {"redo back to the saved project", kScancodeY, saved}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ui.pressKey(step.key, {.ctrl = true});
    ui.frames(2);
    EXPECT_EQ(projectToJson(app().document.project), step.project);
    // After the redo the content equals the saved project and the mark is still expected, so the
    // mark follows the edits made and not a comparison of contents.
    EXPECT_TRUE(app().document.modified);
    EXPECT_TRUE(saysUnsaved());
  }
}

}  // namespace
}  // namespace pelk
