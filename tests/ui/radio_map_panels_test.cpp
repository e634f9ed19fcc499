/*
 * Draws the radio map's controls, status strip and point details in a test window, works them by
 * their labels and checks the settings, the probe and the logged text. Every ui.frame() runs the
 * draw function from SetUp, which writes the text afresh, so a test changes state, draws a frame
 * and only then reads it. The build itself is imitated: holdMap fills in the renderer's progress
 * fields, and placeProbe puts the probe down without a click. Both write to the same app state
 * that the panels read.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>

#include "app/app_fixtures.hpp"
#include "app/app_radio_probe.hpp"
#include "app/view_commands.hpp"
#include "interface/input_frame.hpp"
#include "radio/radio_map_key.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"
#include "ui/logged_text.hpp"
#include "ui/radio_map_fixture.hpp"
#include "ui/ui_harness.hpp"
#include "ui/view_panels.hpp"

namespace pelk::testing {
namespace {

class RadioMapPanels : public UiTest {
 protected:
  void SetUp() override {
    app().document.project = closedRoom();
    discardEdit(app().document);
    app().viewSettings.radioMap = true;
    ui.draw = [this](App& a) {
      {
        // The inner block closes this window before the details are drawn, so the two do not nest
        // and their texts are logged apart.
        TestWindow window("Radio map", ImVec2(520, 700));
        text = loggedText([&] {
          if (controls) radioMapControls(radioMapPanelRecords(a));
          radioMapFeedback(radioMapPanelRecords(a));
        });
      }
      // To the right of the first window, which is 520 wide, so that neither covers the other's
      // items when they are clicked.
      ImGui::SetNextWindowPos(ImVec2(600, 0));
      details = loggedText([&] { radioMapPointDetails(radioMapPanelRecords(a)); });
    };
  }
  App& app() { return ui.app(); }
  RadioMapSettings& settings() { return app().viewSettings.radioMapSettings; }
  RadioMapState& map() { return app().renderer.radioMap; }
  // The map the renderer would hold for the current project and settings.
  void holdMap(int32_t done, int32_t total) {
    map().setUp = true;
    // The key ties the map to the project and settings of this moment. Call this after changing
    // them: a later change, such as moving the emitter, makes the panel treat the map as out of
    // date.
    map().buildKey = projectRadioMapKey(app().document.project, settings());
    map().cellsDone = done;
    map().cellsTotal = total;
  }
  void placeProbe(float x, float y, float height) {
    RadioProbeState& p = app().radioMap.radioProbe;
    // Only the probe's state is written. The values at the point are computed when the next frame
    // is drawn.
    p.enabled = p.placed = true;
    p.x = x;
    p.y = y;
    p.height = height;
  }

  // When false, only the strip and its messages are drawn, without the settings above them.
  bool controls = true;
  InterfaceLanguage english{kEnglish};
  std::string text;
  std::string details;
};

TEST_F(RadioMapPanels, TheMapViewChoosesWhichLevelSliderIsShown) {
  struct Case {
    RadioMapDisplay display;
    bool threshold;
  };
  for (const Case c : {Case{RadioMapDisplay::fullMap, false}, Case{RadioMapDisplay::weakAreas, true},
                       Case{RadioMapDisplay::coverageBoundary, true}}) {
    SCOPED_TRACE(int32_t(c.display));
    settings().display = c.display;
    ui.frame();
    // The two sliders exclude each other: the full map hides weak values, while the other two
    // views need a reception threshold.
    EXPECT_EQ(ui.findItem("Reception threshold / dBm") != nullptr, c.threshold);
    EXPECT_EQ(ui.findItem("Hide below / dBm") != nullptr, !c.threshold);
  }
}

TEST_F(RadioMapPanels, DetailAndStudyAreaEditTheBuildSettings) {
  ui.frame();
  ui.clickItem("Detail and study area");
  ASSERT_TRUE(ui.findItem("Automatic height detail"));
  EXPECT_FALSE(ui.findItem("Height samples"));
  ui.clickItem("Automatic height detail");
  // Zero stands for automatic. Switching it off puts in 32 samples as a start for the slider,
  // which appears from the next frame on, and switching it on again returns to zero.
  EXPECT_EQ(settings().verticalSamples, 32);
  ui.frame();
  EXPECT_TRUE(ui.findItem("Height samples"));
  ui.clickItem("Automatic height detail");
  EXPECT_EQ(settings().verticalSamples, 0);

  // A room gives its bounding box as the area of extra detail.
  settings().adaptive = false;
  // Extra detail was switched off just before, so that choosing a room can be seen to switch it
  // on.
  ui.clickItem("Room...");
  ui.frame();
  // The entry is found by the fixed part of its label, the id after ###, because the text before
  // it is not part of what is tested.
  const RecordedItem* room = nullptr;
  for (const RecordedItem& item : ui.items())
    if (item.label.find("###0") != std::string::npos) room = &item;
  ASSERT_TRUE(room);
  ui.click(UiHarness::centre(*room));
  EXPECT_TRUE(settings().focusRegion);
  EXPECT_TRUE(settings().adaptive);
  // The tolerance of 0.15 m leaves open where within the wall's thickness the room's edge is
  // taken.
  EXPECT_NEAR(settings().focusLow.x, 0.0f, 0.15f);
  EXPECT_NEAR(settings().focusHigh.x, 4.0f, 0.15f);
  EXPECT_NEAR(settings().focusHigh.y, 3.0f, 0.15f);
  ui.frame();
  EXPECT_TRUE(has(text, "Extra detail: selected area"));

  ui.clickItem("Draw area in 2D");
  EXPECT_TRUE(app().radioMap.radioAreaDrawing);
  // Drawing an area needs the plan in sight, so the button also changes to the split view.
  EXPECT_EQ(app().mainWindow.viewMode, ViewMode::split);
  ui.frame();
  EXPECT_TRUE(has(text, "Drag an area in the plan. Esc cancels."));
  ui.clickItem("Whole building");
  EXPECT_FALSE(settings().focusRegion);
  EXPECT_FALSE(app().radioMap.radioAreaDrawing);
}

TEST_F(RadioMapPanels, ARoomRequestWithoutRoomsChangesNothing) {
  // Without its last wall the outline is open on one side, and no room is left to choose.
  app().document.project.walls.pop_back();
  discardEdit(app().document);
  const RadioMapSettings before = settings();
  ui.frame();
  ui.clickItem("Detail and study area");
  ui.clickItem("Room...");
  ui.frame();
  EXPECT_FALSE(settings().focusRegion);
  EXPECT_EQ(settings().focusLow, before.focusLow);
  EXPECT_TRUE(has(text, "No enclosed room")) << text;
}

TEST_F(RadioMapPanels, InvalidSavedSettingsAreRefusedWithTheirMessage) {
  settings().opacity = 3.0f;  // as a hand-edited workspace could hold them
  placeProbe(2.0f, 1.5f, 1.2f);
  ui.frame();
  // The placed probe makes the frame check the settings, and the refusal leaves the point without
  // a valid value.
  EXPECT_EQ(app().mainWindow.status, "Invalid saved radio map settings");
  EXPECT_FALSE(app().radioMap.radioProbe.pointValid);
  // An edit of such settings is refused too; nothing of them changes.
  app().radioMap.radioProbe.enabled = false;
  app().mainWindow.status.clear();
  ui.frame();
  // With the probe off, merely drawing the panel reports nothing, so the message after the click
  // below comes from the refused edit.
  EXPECT_TRUE(app().mainWindow.status.empty());
  ui.clickItem("Map detail");
  ui.clickItem("High");
  // The edit is refused as a whole: the quality is not changed, and the opacity of 3 is not
  // quietly brought into range either.
  EXPECT_EQ(settings().quality, 1);
  EXPECT_EQ(settings().opacity, 3.0f);
  EXPECT_EQ(app().mainWindow.status, "Invalid saved radio map settings");
}

TEST_F(RadioMapPanels, TheStripTellsTheBuildStateWithItsButtons) {
  struct Case {
    const char* name;
    bool emitter, complete, preview, paused;
    const char* state;
    const char* button;  // Pause, Resume or none
  };
  // The last case has a finished map but no emitter. The missing emitter takes precedence, and
  // neither the cell count nor a button to pause or resume is shown.
  const Case cases[] = {
      {"building", true, false, false, false, "Building the preview...", "Pause"},
      {"paused", true, false, true, true, "Preview ready - refinement paused", "Resume"},
      {"complete", true, true, true, false, "Radio map ready", nullptr},
      {"no emitter, though complete", false, true, true, false, "No transmitting emitter",
       nullptr},
  };
  controls = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().document.project.hasEmitter = c.emitter;
    settings().paused = c.paused;
    // This comes after the emitter and pause settings of the case, so that the key matches and the
    // strip does not report an outdated map.
    holdMap(250, 1000);
    map().complete = c.complete;
    map().previewReady = c.preview;
    ui.frame();
    EXPECT_TRUE(has(text, c.state)) << text;
    EXPECT_EQ(ui.findItem("Pause") != nullptr, c.button && std::string(c.button) == "Pause");
    EXPECT_EQ(ui.findItem("Resume") != nullptr, c.button && std::string(c.button) == "Resume");
    EXPECT_TRUE(ui.findItem("Rebuild map"));
    EXPECT_EQ(has(text, "250 of 1000 cells"), !c.complete && c.emitter);
  }
  // The last case left the project without an emitter and the map complete, so a running build is
  // set up again for the buttons.
  app().document.project.hasEmitter = true;
  holdMap(250, 1000);
  map().complete = map().previewReady = false;
  ui.frame();
  ui.clickItem("Pause");
  EXPECT_TRUE(settings().paused);
  ui.frame();
  ui.clickItem("Resume");
  EXPECT_FALSE(settings().paused);

  // A map of another project state is hidden until rebuilt.
  app().document.project.primarySource.pos.x = 2.0f;
  ui.frame();
  EXPECT_TRUE(has(text, "Updating map - previous result hidden"));

  // Pause and an old error are set first, to show that a rebuild clears both besides counting one
  // more reset.
  settings().paused = true;
  app().sceneView.sceneRenderError = "The 3D view failed.";
  const uint64_t resets = map().resetCount;
  ui.clickItem("Rebuild map");
  EXPECT_EQ(map().resetCount, resets + 1);
  EXPECT_FALSE(settings().paused);
  EXPECT_TRUE(app().sceneView.sceneRenderError.empty());
}

TEST_F(RadioMapPanels, TheStripGivesTheTimeLeftAtTheRateSeen) {
  controls = false;
  holdMap(100, 1000);
  ui.setFrameSeconds(0.25f);
  for (int frame = 0; frame < 5; ++frame) {
    ui.frame();
    // The count goes up after the frame is drawn, so the fifth frame still shows 100 + 4 x 10 =
    // 140 although 150 are stored. Four intervals of 0.25 s lie between the first and fifth
    // frames, which makes the one second.
    map().cellsDone += 10;  // 40 cells a second
  }
  // 40 cells in the first second: 860 cells left take 21.5 s.
  EXPECT_TRUE(has(text, "140 of 1000 cells, about 22 s left")) << text;
  // The build stalls: 50 cells in 8.5 s leave 850 cells for 144.5 s.
  ui.frames(30);
  // The 30 frames add 7.5 s to the first second. At 50 cells in 8.5 s, the remaining 850 need 850
  // x 8.5 / 50 = 144.5 s, shown in whole minutes.
  EXPECT_TRUE(has(text, "150 of 1000 cells, about 2 min left")) << text;
}

TEST_F(RadioMapPanels, AFailedBuildShowsItsTextOnceReportedAndRebuildStartsOver) {
  controls = false;
  holdMap(10, 100);
  map().status = "Radio map kernel failed";
  ui.frames(3);
  EXPECT_EQ(app().radioMap.radioMapErrorSeen, "Radio map kernel failed");
  EXPECT_FALSE(app().radioMap.radioMapErrorText.empty());
  EXPECT_TRUE(has(text, app().radioMap.radioMapErrorText.c_str()));
  // A failed build has nothing to pause and no progress to give, so the button and the cell count
  // both go.
  EXPECT_FALSE(ui.findItem("Pause"));
  EXPECT_FALSE(has(text, "of 100 cells"));
  ui.clickItem("Rebuild map");
  ui.frame();
  // Checked after a further frame: the old failure must not be picked up again once the rebuild
  // has been asked for.
  EXPECT_TRUE(app().radioMap.radioMapErrorSeen.empty());
  EXPECT_TRUE(app().radioMap.radioMapErrorText.empty());
}

TEST_F(RadioMapPanels, TheProbeGivesTheRayModelAtItsPointAndItsStrongestPaths) {
  placeProbe(2.0f, 1.5f, 1.2f);
  app().radioMap.radioPointOpen = true;
  ui.frame();
  // A reference to the live state, so the checks further down see what each refresh has written.
  const RadioProbeState& p = app().radioMap.radioProbe;
  ASSERT_TRUE(p.pointValid);
  // The value comes from the ray model at the exact point and not from the map, which does not
  // exist here, as the last of these checks confirms.
  EXPECT_FLOAT_EQ(p.pointDbm, combinedReceivedPower(app().document.project, {2.0f, 1.5f}, 1.2f));
  ASSERT_FALSE(p.paths.empty());
  EXPECT_LE(p.paths.size(), 3u);
  EXPECT_EQ(p.paths[0].path.index, -1);  // nothing stands between: the direct path leads
  EXPECT_TRUE(has(details, "Position: 2.00 / 1.50 / 1.20 m")) << details;
  EXPECT_TRUE(has(details, "Point calculation:"));
  EXPECT_TRUE(has(details, "Direct"));
  EXPECT_TRUE(has(text, "Map value unavailable here"));  // no map built

  // Nothing changed: a forced refresh computes nothing again.
  app().radioMap.radioProbe.pointDbm = 5.0f;
  // The 5.0 written just before is a marker: any new calculation would overwrite it, so its
  // survival proves that the stored result was kept.
  refreshRadioProbe(app(), true);
  EXPECT_EQ(p.pointDbm, 5.0f);
  // A move in the sixth decimal is a new point.
  app().radioMap.radioProbe.x = 2.000002f;
  // Near 2, floats are about 2.4e-7 apart, so 2.000002 is a different value even though it would
  // be displayed as the same 2.00.
  refreshRadioProbe(app(), true);
  EXPECT_NE(p.pointDbm, 5.0f);

  struct Case {
    const char* name;
    float x, y, height;
  };
  // The room covers 4 x 3 m with a wall along x = 4. Each point fails for its own reason, and all
  // must drop the earlier value along with its paths.
  const Case nowhere[] = {
      {"outside the map", 9.0f, 1.5f, 1.2f},
      {"below the floor limit", 2.0f, 1.5f, 0.05f},
      {"inside a wall", 4.0f, 1.5f, 1.2f},
  };
  for (const Case& c : nowhere) {
    SCOPED_TRACE(c.name);
    placeProbe(c.x, c.y, c.height);
    ui.frame();
    EXPECT_FALSE(p.pointValid);
    EXPECT_TRUE(p.paths.empty());
    EXPECT_TRUE(has(details, "Place the probe in free space with an enabled emitter."));
  }
}

TEST_F(RadioMapPanels, AnImperialProjectShowsFeetWhileTheProbeKeepsMetres) {
  app().document.project.imperial = true;
  discardEdit(app().document);
  placeProbe(2.0f, 1.5f, 1.2f);
  app().radioMap.radioPointOpen = true;
  ui.frame();
  // 2 m / 0.3048 = 6.56 ft, and likewise 1.5 m gives 4.92 and 1.2 m gives 3.94.
  EXPECT_TRUE(has(details, "Position: 6.56 / 4.92 / 3.94 ft")) << details;
  const RecordedItem& slider = ui.item("Probe height / ft");
  // The drag ends well past the left edge, which takes the slider to its lowest value whatever its
  // width.
  ui.drag(UiHarness::centre(slider), ImVec2(slider.min.x - 200.0f, UiHarness::centre(slider).y));
  EXPECT_NEAR(app().radioMap.radioProbe.height, kProbeFloorM,
              1e-3f);  // the slider keeps two decimals of feet
  EXPECT_EQ(app().radioMap.radioProbe.x, 2.0f);
}

TEST_F(RadioMapPanels, TheObstacleTableShowsTheSixLargestLosses) {
  placeProbe(2.0f, 1.5f, 1.2f);
  app().radioMap.radioPointOpen = true;
  ui.frame();
  ui.clickItem("Direct-path obstacles");
  EXPECT_TRUE(app().radioMap.radioProbe.obstaclesOpen);
  // The search finished for this point with more obstacles than the table shows.
  for (int frame = 0; frame < 20; ++frame) ui.frame();
  // The frames before this let the real search end first, so that it does not add to the results
  // put in by hand.
  app().radioMap.obstacleResults.clear();
  // The losses are 240, then 19 down to 13. The six largest end at 15, so 14 and 13 are cut. The
  // wall index i % 4 counts from 0 and the table from 1, hence "Wall 4" for index 3. The 240 is
  // shown in words as a blocked path.
  for (int32_t i = 0; i < 8; ++i)
    app().radioMap.obstacleResults.push_back({0, false, i % 4, i == 0 ? 240.0f : 20.0f - float(i)});
  ui.frame();
  EXPECT_TRUE(has(details, "Blocks the direct path"));
  EXPECT_TRUE(has(details, "15.0"));  // the sixth
  EXPECT_FALSE(has(details, "14.0"));
  EXPECT_TRUE(has(details, "Wall 4"));
  EXPECT_TRUE(has(details, "One object at a time; losses are not additive."));
}

TEST_F(RadioMapPanels, TheProbeSwitchStartsPlacementAndExplainPointOpensTheDetails) {
  ui.frame();
  ui.clickItem("Inspection probe");
  EXPECT_TRUE(app().radioMap.radioProbe.enabled);
  // Switching the probe on starts placement at once. Until a point is set there is nothing to
  // explain, so that button is missing.
  EXPECT_TRUE(app().radioMap.radioProbe.placing);
  ui.frame();
  EXPECT_TRUE(has(text, "Click the map or its section."));
  EXPECT_FALSE(ui.findItem("Explain point"));
  ui.clickItem("Cancel placement");
  EXPECT_FALSE(app().radioMap.radioProbe.placing);
  // Puts the probe down directly, in place of the click on the map that was cancelled above.
  placeProbe(2.0f, 1.5f, 1.2f);
  ui.frame();
  ui.clickItem("Explain point");
  EXPECT_TRUE(app().radioMap.radioPointOpen);
}

}  // namespace
}  // namespace pelk::testing
