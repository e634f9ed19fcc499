/*
 * Drives the display settings panel with simulated clicks, drags and typed text, then checks what
 * the App's settings hold and which items and text were drawn. The fixture redraws the panel every
 * frame into a fixed window and keeps its logged text, so checks on items and text see the last
 * frame drawn. A click that opens a combo or a card is therefore followed by a frame before
 * anything inside it is used. The texture memory test stands apart: it checks plain arithmetic
 * without a UI.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "app/app_fixtures.hpp"
#include "app/view_settings_json.hpp"
#include "interface/input_frame.hpp"
#include "ui/display_settings.hpp"
#include "ui/logged_text.hpp"
#include "ui/radio_map_fixture.hpp"
#include "ui/ui_harness.hpp"
#include "ui/view_panels.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kPanel = "Waves";
// Pressed with Ctrl to select all the text of an input, so that the typed value replaces the old
// one.
constexpr int kScancodeA = 4;

// Holds one App with a closed room and draws only the settings panel. Tests write App members
// directly to set a scene and need a frame before the panel shows the change.
class DisplaySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    app().document.project = closedRoom();
    // The project was assigned directly, not edited by a user. The undo test counts its entries
    // from this state.
    discardEdit(app().document);
    ui.draw = [this](App& a) {
      // As tall as the harness display, which leaves room for opened cards.
      TestWindow window(kPanel, ImVec2(420, 1500));
      // Replaced on every frame, so says() cannot match text from an earlier one.
      text = loggedText([&] { displaySettings(displaySettingsRecords(a)); });
    };
    ui.frame();
  }
  App& app() { return ui.app(); }
  ViewSettings& view() { return app().viewSettings; }
  FieldSettings& field() { return app().viewSettings.fieldSettings; }
  // The first frame draws whatever the test has just changed, so that the title is there to click;
  // the last one draws the card's contents.
  void openCard(const char* title) {
    ui.frame();
    ui.clickItem(title);
    ui.frame();
  }
  // The first click opens the list and the frame draws its entries; only then can the second click
  // find one. ImGui shows nothing of a label that starts with ##, so the combo is found by that
  // key.
  void chooseDisplay(const char* item) {
    ui.clickItem("##waveDisplay");
    ui.frame();
    ui.clickItem(item);
    ui.frame();
  }
  // False as well for an item that exists only in a closed card or list, because it was not drawn.
  bool shows(const char* key) { return ui.findItem(key) != nullptr; }
  bool says(const char* part) { return text.find(part) != std::string::npos; }

  UiHarness ui{ImVec2(900, 1500)};
  InterfaceLanguage english{kEnglish};
  std::string text;
};

TEST_F(DisplaySettings, TheWaveDisplayChoosesOneViewAndItsCards) {
  struct Case {
    const char* item;
    ViewMode viewModeBefore, viewModeAfter;
    bool field, architectural, radioMap, playing;
    bool particles, radioMapCard, architecturalCard, fieldCard;
  };
  // Particle settings go with the continuous field and the wave fronts; the radio map and the
  // architectural field each bring a card of their own. The two rows that start in the plan view
  // must leave it, one for the split view and one for the scene.
  const Case cases[] = {
      {"Continuous field", ViewMode::split, ViewMode::split, true, false, false, true, true, false,
       false, true},
      {"Progressive 3D radio map", ViewMode::plan, ViewMode::split, false, false, true, false,
       false, true, false, false},
      {"Architectural field", ViewMode::plan, ViewMode::scene, false, true, false, true, false,
       false, true, false},
      {"Wave fronts", ViewMode::split, ViewMode::split, false, false, false, false, true, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    view().field = true;  // each choice turns the other views off
    view().radioMap = false;
    view().architecturalVolume = false;
    app().mainWindow.viewMode = c.viewModeBefore;
    ui.frame();
    chooseDisplay(c.item);
    EXPECT_EQ(view().field, c.field);
    EXPECT_EQ(view().architecturalVolume, c.architectural);
    EXPECT_EQ(view().radioMap, c.radioMap);
    EXPECT_EQ(app().mainWindow.viewMode, c.viewModeAfter);
    // The loop does not reset this flag. The rows expect true, false, true, false in turn, so from
    // the second row on the choice itself must change it.
    EXPECT_EQ(app().waveField.fieldPlaying, c.playing);
    EXPECT_EQ(shows("Particles"), c.particles);
    EXPECT_EQ(shows("3D radio map"), c.radioMapCard);
    EXPECT_EQ(shows("Architectural field"), c.architecturalCard);
    EXPECT_EQ(shows("Field settings"), c.fieldCard);
  }
  // The local field opens its window in the split view and closes the Local 3D window.
  app().local3DOpen = true;
  chooseDisplay("Local volumetric field");
  EXPECT_TRUE(app().liveFieldDisplay.volumetric);
  EXPECT_TRUE(app().volumetricOpen);
  EXPECT_FALSE(app().local3DOpen);
  EXPECT_EQ(app().mainWindow.viewMode, ViewMode::split);
  EXPECT_FALSE(view().radioMap);
}

// Each row's predicate must be false on default settings and true after the click, which proves
// that the label is wired to that member.
TEST_F(DisplaySettings, SwitchesAndCombosWriteTheirMembers) {
  struct Case {
    const char* card;  // opened first, or null
    const char* label;
    const char* item;  // combo item, or null for a switch
    std::function<bool(const App&)> holds;
  };
  // A negated predicate belongs to a setting that is on by default, so the click turns it off; the
  // others start off or at another choice.
  const Case cases[] = {
      {nullptr, "Animation", nullptr, [](const App& a) { return !a.viewSettings.visible; }},
      {"Wave appearance", "Wall contacts", nullptr,
       [](const App& a) { return !a.viewSettings.contacts; }},
      {"Wave appearance", "Wave legend", nullptr, [](const App& a) { return a.viewSettings.legend; }},
      {"Wave appearance", "Continuous bands", nullptr,
       [](const App& a) { return !a.viewSettings.bands; }},
      {"Wave appearance", "Focus selected emitter", nullptr,
       [](const App& a) { return a.viewSettings.isolate; }},
      {"Wave appearance", "Direct fronts", nullptr,
       [](const App& a) { return !a.viewSettings.direct; }},
      {"Wave appearance", "Reflected fronts", nullptr,
       [](const App& a) { return !a.viewSettings.reflected; }},
      {"3D appearance", "Detailed materials", nullptr,
       [](const App& a) { return !a.viewSettings.rendering.materials; }},
      {"3D appearance", "Ambient depth (SSAO)", nullptr,
       [](const App& a) { return !a.viewSettings.ambient; }},
      {"3D appearance", "Wave style", "Presentation",
       [](const App& a) { return a.viewSettings.rendering.style == WaveStyle::presentation; }},
      {"3D appearance", "Scene palette", "Cool",
       [](const App& a) { return a.viewSettings.scenePalette == ScenePalette::cool; }},
      {nullptr, "High", nullptr,
       [](const App& a) { return a.viewSettings.density == ParticleDensity::high; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Fresh defaults keep one row's change from satisfying or spoiling the next.
    ui.app().viewSettings = ViewSettings{};
    // Rows share cards, so the title is clicked only when the label is not already on screen.
    if (c.card && !ui.findItem(c.label)) openCard(c.card);
    ASSERT_FALSE(c.holds(app()));
    ui.clickItem(c.label);
    if (c.item) {
      ui.frame();
      ui.clickItem(c.item);
    }
    EXPECT_TRUE(c.holds(app()));
    ui.frame();
  }
}

// The architectural field's card sets its spacing, opacity and detail.
TEST_F(DisplaySettings, TheArchitecturalCardSetsTheVolumeLook) {
  chooseDisplay("Architectural field");
  ui.frame();
  ASSERT_TRUE(shows("Visual spacing"));
  // Dragged past their ends, the sliders stop at their limits.
  const auto dragBy = [&](const char* slider, float dx) {
    const RecordedItem& r = ui.item(slider);
    const ImVec2 from = UiHarness::centre(r);
    ui.drag(from, ImVec2(from.x + dx, from.y));
    ui.frame();
  };
  dragBy("Visual spacing", 600.0f);
  EXPECT_FLOAT_EQ(view().volumeWaveSpacing, 6.0f);
  dragBy("Volume opacity", -600.0f);
  EXPECT_FLOAT_EQ(view().architecturalOpacity, 0.0f);
  ui.clickItem("Volume detail");
  ui.frame();
  ui.clickItem("Very high");
  EXPECT_EQ(view().architecturalDetail, 3);
  EXPECT_TRUE(says("Path approximation / visual waves"));
}

TEST_F(DisplaySettings, TheWallsComboSetsTheCutawayMembers) {
  struct Case {
    const char* item;
    bool cutaway, reveal, lower;
  };
  // Nothing is reset between the rows, so each must also clear what the one before set: the
  // cutaway clears the lowered walls, the fade clears lowerFrontWalls, and full height clears
  // revealInterior.
  const Case cases[] = {{"All walls lowered", true, false, false},
                        {"Automatic cutaway", false, true, true},
                        {"Automatic fade", false, true, false},
                        {"Full height", false, false, false}};
  openCard("3D appearance");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ui.clickItem("Walls##appearance");
    ui.frame();
    ui.clickItem(c.item);
    EXPECT_EQ(view().cutaway, c.cutaway);
    EXPECT_EQ(view().revealInterior, c.reveal);
    EXPECT_EQ(view().rendering.lowerFrontWalls, c.lower);
    ui.frame();
  }
  // The 3D appearance card belongs to the views that show 3D.
  app().mainWindow.viewMode = ViewMode::plan;
  ui.frame();
  EXPECT_FALSE(shows("3D appearance"));
}

TEST_F(DisplaySettings, TheParticleSizeFieldKeepsItsRange) {
  struct Case {
    const char* typed;
    float stored;
  };
  // 9 and 0.1 stop at the limits 3 and 0.25, and 1.5 is kept. 1e999 is too large even for a
  // double; it gives 0.5, neither the upper limit nor the 1.5 left by the row before.
  const Case cases[] = {{"9", 3.0f}, {"0.1", 0.25f}, {"1.5", 1.5f}, {"1e999", 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui.click(UiHarness::centre(ui.item("##value")));
    ui.pressKey(kScancodeA, {.ctrl = true});
    ui.typeText(c.typed);
    ui.pressKey(kScancodeReturn);
    ui.frame();
    EXPECT_FLOAT_EQ(view().particleSize, c.stored);
  }
  // Without a 3D view the size has no use; the density stays.
  app().mainWindow.viewMode = ViewMode::plan;
  ui.frame();
  EXPECT_FALSE(shows("##value"));
  EXPECT_TRUE(shows("Medium"));
}

TEST(FieldTextureMemory, BytesPerCellFollowTheGridConfiguration) {
  struct Case {
    const char* name;
    bool dispersive;
    int32_t poles;
    bool tensor, cpml;
    int32_t cells;
    double mib;
  };
  // The expected size is bytes per cell times cells squared over 1048576, so 120 bytes at 256
  // cells make 7.5 MiB. At 1024 cells the square is exactly 1048576 and the MiB equal the bytes
  // per cell. In the plain rows CPML adds 80 bytes and the tensor 64.
  const Case cases[] = {
      {"plain, 256", false, 0, false, false, 256, 120.0 * 65536 / 1048576},
      {"plain with CPML, 384", false, 0, false, true, 384, 200.0 * 147456 / 1048576},
      {"plain with tensor and CPML, 768", false, 0, true, true, 768, 264.0 * 589824 / 1048576},
      {"dispersive, one pole, CPML, 1024", true, 1, false, true, 1024, 248.0},
      {"dispersive, no pole counted as one", true, 0, false, false, 1024, 104.0 + 64.0},
      {"dispersive, four poles, tensor, CPML", true, 4, true, true, 256, 408.0 / 16.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(
        fieldTextureMiB(fieldTextureBytesPerCell(c.dispersive, c.poles, c.tensor, c.cpml), c.cells),
        c.mib);
  }
}

TEST_F(DisplaySettings, FieldSettingsShowTheMemoryLineAndKeepTheAbsorberLimit) {
  view().field = true;
  openCard("Field settings");
  ui.clickItem("Field quality");
  ui.frame();
  ui.clickItem("Expert / 1024");
  EXPECT_EQ(field().resolution, 1024);
  ui.frame();
  // A plain grid takes 120 bytes per cell, and 1024 squared cells are one MiB of cells.
  EXPECT_TRUE(says("Field textures: 120.0 MiB")) << text;
  ui.clickItem("Field quality");
  ui.frame();
  ui.clickItem("Custom / refined");
  // Choosing the custom entry keeps the resolution already set.
  EXPECT_EQ(field().resolution, 1024);

  // With the extended absorber at 256 cells the fraction cannot go below 24 / 256.
  field().resolution = 256;
  field().electromagnetic = true;
  field().convolutionPml = true;
  field().extendedCpml = true;
  field().pmlFraction = 0.08f;
  // Drawing the card is enough to raise the fraction from 0.08; no control is touched. CPML makes
  // it 200 bytes per cell, hence 12.5 MiB at 256 cells.
  ui.frame();
  EXPECT_FLOAT_EQ(field().pmlFraction, 0.09375f);
  EXPECT_TRUE(says("Field textures: 12.5 MiB")) << text;

  // A calibrated line source turns TEz off and sets the contrast.
  field().transverseElectric = true;
  ui.frame();
  ui.clickItem("Calibrated 2D line current");
  EXPECT_TRUE(field().calibratedLine);
  EXPECT_FALSE(field().transverseElectric);
  EXPECT_FLOAT_EQ(field().contrast, 2.0f);
}

TEST_F(DisplaySettings, PhysicalFrequencyLimitsTheSourceRadius) {
  view().field = true;
  app().document.project.primarySource.frequency = 5.0f;
  field().sourceRadius = 0.2f;
  openCard("Field settings");
  ui.clickItem("Physical GHz / local study");
  EXPECT_TRUE(field().physicalFrequency);
  // The limit is an eighth of the wavelength: 0.29979247 / 5 is about 0.05996 m at 5 GHz, so the
  // radius drops from 0.2 to about 0.0075 m.
  EXPECT_NEAR(field().sourceRadius, 0.29979247f / 5.0f * 0.125f, 1e-6f);
  ui.frame();
  EXPECT_TRUE(shows("Study width / m"));
  EXPECT_FALSE(shows("Crop local refinement study"));
}

TEST_F(DisplaySettings, EmitterSourceSlidersAreOneUndoableEditEach) {
  view().field = true;
  openCard("Field settings");
  const RecordedItem& phase = ui.item("Emitter phase / deg");
  // Runs from near the slider's left end to near its right end, passing many values on the way.
  ui.drag(ImVec2(phase.min.x + 10.0f, UiHarness::centre(phase).y),
          ImVec2(phase.max.x - 4.0f, UiHarness::centre(phase).y));
  EXPECT_GT(app().document.project.primarySource.fieldPhase, 100.0f);
  // The whole drag leaves one undo entry, and that entry holds the phase from before the drag.
  ASSERT_EQ(app().document.undoStack.size(), 1u);
  EXPECT_FLOAT_EQ(app().document.undoStack.back().primarySource.fieldPhase, 0.0f);
}

}  // namespace
}  // namespace pelk::testing
