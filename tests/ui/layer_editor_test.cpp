// The wall layer editor alone in a window, on the second wall of the test plan.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "builders.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "materials/wall_materials.hpp"
#include "ui/layer_ui.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr int kScancodeA = 4;
constexpr const char* kFrequencyGuidance =
    "The selected reference material does not support this frequency. Choose another material or "
    "a frequency within its documented range.";

WallLayer layer(float thickness, float epsilon = 2.0f, std::string reference = {}) {
  WallLayer l = test::layer(thickness, epsilon, 0.01f);
  l.reference = std::move(reference);
  return l;
}

// Starts each test with the plan loaded and one frame drawn, so the first lookup already finds
// items. A test then changes the wall through recorded items or setLayers and reads the wall, the
// status text and the undo stack. The draw callback also closes edits: a pending one is committed
// only when the mouse button is up and no item is active, so a whole drag counts as one undo step.
class LayerEditor : public UiTest {
 public:
  LayerEditor() {
    ui.setDisplay(ImVec2(800, 4000));  // eight layers in full
    ui.draw = [](App& app) {
      {
        TestWindow window("Inspector", ImVec2(460, 3980));
        layerEditor(app.document, app.mainWindow, app.coverage, app.viewSettings, app.renderer,
                    app.document.project.walls[1]);
      }
      // The frame closes an edit once its gesture has ended.
      if (app.document.editPending && !ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
          !ImGui::IsAnyItemActive())
        commitEdit(app.document);
    };
    // The callback indexes walls[1] without a check, so the plan has to be loaded before the first
    // frame.
    loadTestPlan(app());
    ui.frame();
  }
  App& app() { return ui.app(); }
  Wall& wall() { return app().document.project.walls[1]; }
  // The wall as the last valid state, with no history, and the advanced layers open.
  void setLayers(std::vector<WallLayer> layers) {
    // Writing the layers directly bypasses the editor, so the wall's thickness is set here to the
    // sum of its layers, the rule the tests below expect edits to keep.
    float total = 0.0f;
    for (const WallLayer& l : layers) total += l.thickness;
    wall().layers = std::move(layers);
    wall().thickness = total;
    discardEdit(app().document);
    app().document.undoStack.clear();
    ui.frame();
    // The item list describes frames already drawn, hence the frame above. "Reverse layers" shows
    // that the section is open already; only when it is missing is the header clicked.
    if (!ui.findItem("Reverse layers")) ui.clickItem("Advanced layers");
  }
  // Matches the recorded label exactly, unlike nth, so a label that was moved above its field is
  // not counted.
  int count(std::string_view label) const {
    int n = 0;
    for (const RecordedItem& item : ui.items()) n += item.label == label;
    return n;
  }
  // The n-th item of that label, also where the label was moved above its field.
  const RecordedItem& nth(std::string_view label, int n) const {
    // "Thickness / m###Thickness / m" and "##Thickness / m" both reduce to "Thickness / m", and
    // the plain label stays as it is. n is lowered only on a match, since && stops earlier, so n =
    // 1 returns the second match.
    for (const RecordedItem& item : ui.items()) {
      std::string_view written = item.label;
      if (const std::size_t id = written.find("###"); id != written.npos) written.remove_prefix(id + 3);
      if (written.starts_with("##")) written.remove_prefix(2);
      if (written == label && n-- == 0) return item;
    }
    throw std::runtime_error("No such item: " + std::string(label));
  }
  // Aims again while the window settles its scrolling, as clickItem does.
  void clickNth(std::string_view label, int n) {
    // Moving the mouse can shift the item while the window scrolls, so it is looked up again after
    // each move until its centre stays put. After three tries the press goes to the last place the
    // mouse was moved to.
    ImVec2 at = UiHarness::centre(nth(label, n));
    for (int tries = 0; tries < 3; ++tries) {
      ui.moveMouse(at);
      const ImVec2 now = UiHarness::centre(nth(label, n));
      if (now.x == at.x && now.y == at.y) break;
      at = now;
    }
    ui.press();
    ui.release();
  }
  // Ctrl+click turns a drag field into a text field; the typed value ends with Enter.
  void typeInto(const RecordedItem& item, std::string_view text) {
    app().input.ctrl = true;
    // item refers to the harness's recorded items, which later frames can change, so its centre is
    // taken before the click runs and item is not used again.
    ui.click(UiHarness::centre(item));
    app().input.ctrl = false;
    // Selects the old value, so the typed text replaces it instead of being added to it.
    ui.pressKey(kScancodeA, {.ctrl = true});
    ui.typeText(text);
    ui.pressKey(kScancodeReturn);
  }
  // nthCombo counts combos with the same label from zero; the entry is clicked by its own text
  // once the list is open.
  void choose(const char* combo, const char* item, int nthCombo = 0) {
    clickNth(combo, nthCombo);
    ui.clickItem(item);
  }
};

TEST_F(LayerEditor, AHomogeneousWallGetsTheTableMaterialAtTheEmitterFrequency) {
  EXPECT_NE(ui.findItem("Opaque screen / RF top diffraction"), nullptr);
  EXPECT_NE(ui.findItem("Wall assembly"), nullptr);
  EXPECT_EQ(ui.findItem("Advanced layers"), nullptr);
  ui.clickItem("Apply ITU 2015 material");
  ASSERT_EQ(wall().layers.size(), 1u);
  // Material 0 is the wall's own choice and 2.4 GHz the emitter's frequency. The values are
  // compared exactly, so the panel must arrive at the same table entry without rounding.
  const WallMaterial plaster = referenceMaterial(0, 2.4f);
  EXPECT_FLOAT_EQ(wall().layers[0].thickness, 0.18f);
  EXPECT_EQ(wall().layers[0].epsilon, plaster.epsilon);
  EXPECT_EQ(wall().layers[0].sigma, plaster.sigma);
  EXPECT_EQ(wall().layers[0].reference, "ITU-R P.2040-1 Table 3 at 2.40 GHz");
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  ui.frame();
  EXPECT_EQ(ui.findItem("Apply ITU 2015 material"), nullptr);
  EXPECT_NE(ui.findItem("Advanced layers"), nullptr);
}

TEST_F(LayerEditor, AFrequencyOutsideTheMaterialsRangeShowsGuidanceAndChangesNothing) {
  app().document.project.primarySource.frequency = 0.8f;  // plasterboard and brick start at 1 GHz
  discardEdit(app().document);
  ui.clickItem("Apply ITU 2015 material");
  EXPECT_TRUE(wall().layers.empty());
  EXPECT_EQ(app().mainWindow.status, kFrequencyGuidance);
  EXPECT_TRUE(app().document.undoStack.empty());

  setLayers({layer(0.1f, 3.0f, "mine")});
  // Clears the guidance left by the first refusal, so the check below can only pass on a new one.
  app().mainWindow.status = "Ready";
  choose("Reference material", "Brick (approx.)");
  EXPECT_EQ(app().mainWindow.status, kFrequencyGuidance);
  EXPECT_EQ(wall().layers[0].epsilon, 3.0f);
  EXPECT_EQ(wall().layers[0].reference, "mine");
  EXPECT_TRUE(app().document.undoStack.empty());
  // Glass is fitted down to 0.1 GHz.
  choose("Reference material", "Glass (approx.)");
  EXPECT_EQ(wall().layers[0].epsilon, referenceMaterial(3, 0.8f).epsilon);
  EXPECT_EQ(wall().layers[0].reference, "ITU-R P.2040-1 Table 3 at 0.80 GHz");
}

TEST_F(LayerEditor, EachAssemblyPresetIsOneEditThatUndoTakesBack) {
  struct Case {
    const char* item;
    std::size_t layers;
    int32_t material;
    float thickness;
  };
  // Choosing the current preset again still counts as an edit, so the four rows give four undo
  // steps. "Homogeneous" drops the layers but keeps the material 1 and the 0.25 m that the brick
  // preset set.
  const Case cases[] = {{"Plasterboard / air / plasterboard", 3, 0, 0.1f},
                        {"Brick / air / brick", 3, 1, 0.25f},
                        {"Brick / air / brick", 3, 1, 0.25f},  // the current one again
                        {"Homogeneous", 0, 1, 0.25f}};
  std::size_t steps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    choose("Wall assembly", c.item);
    EXPECT_EQ(wall().layers.size(), c.layers);
    EXPECT_EQ(wall().material, c.material);
    EXPECT_FLOAT_EQ(wall().thickness, c.thickness);
    EXPECT_EQ(app().document.undoStack.size(), ++steps);
  }
  for (std::size_t i = 0; i < steps; ++i) undo(app());
  EXPECT_TRUE(wall().layers.empty());
  EXPECT_EQ(wall().material, 0);
  EXPECT_FLOAT_EQ(wall().thickness, 0.18f);
}

TEST_F(LayerEditor, TheRfScreenSwitchIsOneEdit) {
  ui.clickItem("Opaque screen / RF top diffraction");
  EXPECT_TRUE(wall().rfOpaqueScreen);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
}

TEST_F(LayerEditor, LayersAreAddedAndRemovedWithinTheLimits) {
  setLayers({layer(0.0125f), layer(0.075f), layer(0.0125f)});
  EXPECT_EQ(count("Remove layer"), 3);
  for (int i = 0; i < 5; ++i) ui.clickItem("Add 50 mm air layer");
  ASSERT_EQ(wall().layers.size(), 8u);
  EXPECT_NEAR(wall().thickness, 0.35f, 1e-5f);
  EXPECT_EQ(wall().layers[7].epsilon, 1.0f);
  EXPECT_EQ(wall().layers[7].debyeTauNs, 0.05f);
  EXPECT_EQ(app().document.undoStack.size(), 5u);
  ui.frame();
  EXPECT_EQ(ui.findItem("Add 50 mm air layer"), nullptr);  // eight layers

  clickNth("Remove layer", 0);
  ASSERT_EQ(wall().layers.size(), 7u);
  EXPECT_NEAR(wall().thickness, 0.3375f, 1e-5f);
  EXPECT_EQ(app().document.undoStack.size(), 6u);

  struct Case {
    const char* name;
    std::vector<WallLayer> layers;
    bool remove;  // "Remove layer" is offered
    bool add;     // "Add 50 mm air layer" is offered
    std::size_t afterRemove;
  };
  // The offer and the effect are separate. With two layers of 0.025 m the button is shown but the
  // click is refused, so both layers and an empty undo stack remain. Two layers of 0.48 m make
  // 0.96 m, where another 0.05 m would pass one metre, so adding is not offered.
  const Case cases[] = {
      {"one layer", {layer(0.2f)}, false, true, 1},
      {"0.025 m would remain", {layer(0.025f), layer(0.025f)}, true, true, 2},
      {"thicker than 0.95 m", {layer(0.48f), layer(0.48f)}, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLayers(c.layers);
    EXPECT_EQ(ui.findItem("Remove layer") != nullptr, c.remove);
    EXPECT_EQ(ui.findItem("Add 50 mm air layer") != nullptr, c.add);
    if (c.remove) ui.clickItem("Remove layer");
    EXPECT_EQ(wall().layers.size(), c.afterRemove);
    EXPECT_EQ(app().document.undoStack.size(), c.layers.size() - c.afterRemove);
  }
}

TEST_F(LayerEditor, AThicknessDragStopsWhereTheWallWouldPassOneMetre) {
  setLayers({layer(0.5f), layer(0.49f)});
  const ImVec2 from = UiHarness::centre(nth("Thickness / m", 0));
  // 60 pixels ask for 0.06 m more, but the wall stands at 0.99 m and has 0.01 m left, so the first
  // layer must stop at 0.51 m instead of reaching 0.56 m.
  ui.drag(from, ImVec2(from.x + 60.0f, from.y), 12);  // 0.001 m per pixel
  // A drag refused as a whole would leave 0.5 and meet the upper bounds too, so this asks for some
  // growth.
  EXPECT_GT(wall().layers[0].thickness, 0.5f);
  EXPECT_LE(wall().layers[0].thickness, 0.51f + 1e-6f);
  EXPECT_LE(wall().thickness, 1.0f + 1e-6f);
  EXPECT_FLOAT_EQ(wall().thickness, wall().layers[0].thickness + wall().layers[1].thickness);
  EXPECT_EQ(app().document.undoStack.size(), 1u);  // one gesture
}

TEST_F(LayerEditor, HandEditedValuesAreUserDefinedButAThicknessKeepsTheLabel) {
  setLayers({layer(0.05f, 2.0f, "A"), layer(0.05f, 2.0f, "B")});
  typeInto(nth("Permittivity", 0), "3");
  EXPECT_EQ(wall().layers[0].epsilon, 3.0f);
  EXPECT_EQ(wall().layers[0].reference, "");
  // A new thickness leaves the material as it was, so the label "B" survives, and the wall follows
  // its layers: 0.05 + 0.08 = 0.13.
  typeInto(nth("Thickness / m", 1), "0.08");
  EXPECT_FLOAT_EQ(wall().layers[1].thickness, 0.08f);
  EXPECT_FLOAT_EQ(wall().thickness, 0.13f);
  EXPECT_EQ(wall().layers[1].reference, "B");
  typeInto(nth("Permittivity", 1), "50");  // typed values are clamped
  EXPECT_EQ(wall().layers[1].epsilon, 20.0f);
  EXPECT_EQ(app().document.undoStack.size(), 3u);
}

TEST_F(LayerEditor, AReferenceMaterialKeepsThicknessRelaxationAndAngle) {
  WallLayer tilted = layer(0.07f, 5.0f, "mine");
  tilted.debyeDelta = 2.0f;
  tilted.debyeTauNs = 0.2f;
  tilted.epsilonX = 4.0f;
  tilted.epsilonY = 6.0f;
  tilted.tensorAngle = 30.0f;
  setLayers({tilted});
  choose("Reference material", "Brick (approx.)");
  const WallMaterial brick = referenceMaterial(1, 2.4f);
  const WallLayer& l = wall().layers[0];
  EXPECT_EQ(l.epsilon, brick.epsilon);
  EXPECT_EQ(l.sigma, brick.sigma);
  // Zero turns off the relaxation term and the directional values, while their companions
  // debyeTauNs and tensorAngle keep 0.2 and 30.
  EXPECT_EQ(l.debyeDelta, 0.0f);
  EXPECT_EQ(l.epsilonX, 0.0f);
  EXPECT_EQ(l.epsilonY, 0.0f);
  EXPECT_FLOAT_EQ(l.thickness, 0.07f);
  EXPECT_EQ(l.debyeTauNs, 0.2f);
  EXPECT_EQ(l.tensorAngle, 30.0f);
  EXPECT_EQ(l.reference, "ITU-R P.2040-1 Table 3 at 2.40 GHz");
  EXPECT_EQ(app().document.undoStack.size(), 1u);
}

TEST_F(LayerEditor, ABroadbandFitKeepsTheThicknessAndReportsItsErrors) {
  setLayers({layer(0.12f)});
  EXPECT_EQ(ui.findItem("Relaxation / ns"), nullptr);
  choose("Broadband reference", "Concrete (approx.)");
  // Index 2 is the concrete entry chosen above. The test runs the same fit and expects identical
  // values, and a status text rebuilt from its errors, which are fractions until multiplied by
  // 100.
  const ReferencePoleFit fit = fitReferencePole(2);
  const WallLayer& l = wall().layers[0];
  EXPECT_FLOAT_EQ(l.thickness, 0.12f);
  EXPECT_EQ(l.reference, "ITU-R P.2040-1 (2015) passive 1-pole fit, 1-7 GHz");
  EXPECT_EQ(l.epsilon, fit.layer.epsilon);
  EXPECT_EQ(l.debyeDelta, fit.layer.debyeDelta);
  EXPECT_GT(l.debyeDelta, 0.0f);
  EXPECT_EQ(app().mainWindow.status,
            fmt::format("Passive fit: max epsilon error {:.1f}%, loss error {:.1f}% "
                        "over 1-7 GHz.",
                        fit.maxEpsilonError * 100.0, fit.maxLossError * 100.0));
  ui.frame();
  EXPECT_NE(ui.findItem("Relaxation / ns"), nullptr);  // a dispersive layer
}

TEST_F(LayerEditor, DirectionalPermittivityStartsFromThePermittivityAndClearsTheLabel) {
  setLayers({layer(0.1f, 4.5f, "table")});
  EXPECT_EQ(ui.findItem("Principal X epsilon"), nullptr);
  // Switching on copies the 4.5 into both axes; switching off below sets both to 0, the value that
  // means the layer is not directional.
  ui.clickItem("Directional permittivity");
  EXPECT_EQ(wall().layers[0].epsilonX, 4.5f);
  EXPECT_EQ(wall().layers[0].epsilonY, 4.5f);
  EXPECT_EQ(wall().layers[0].reference, "");
  ui.frame();
  EXPECT_NE(ui.findItem("Principal X epsilon"), nullptr);
  EXPECT_NE(ui.findItem("Material angle / degrees"), nullptr);
  ui.clickItem("Directional permittivity");
  EXPECT_EQ(wall().layers[0].epsilonX, 0.0f);
  EXPECT_EQ(wall().layers[0].epsilonY, 0.0f);
}

TEST_F(LayerEditor, ReverseLayersSwapsTheEndsAndKeepsTheTotal) {
  setLayers({layer(0.01f, 2.0f), layer(0.05f, 1.0f), layer(0.1f, 4.0f)});
  ui.clickItem("Reverse layers");
  ASSERT_EQ(wall().layers.size(), 3u);
  EXPECT_EQ(wall().layers[0].epsilon, 4.0f);
  EXPECT_EQ(wall().layers[1].epsilon, 1.0f);
  EXPECT_EQ(wall().layers[2].epsilon, 2.0f);
  EXPECT_FLOAT_EQ(wall().thickness, 0.16f);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
}

// The warning is drawn once in its own colour, only where the field view could show the fault.
TEST_F(LayerEditor, TheUnderResolvedWarningNeedsTheFieldViewAndATallEnoughWall) {
  FieldStudy& study = app().renderer.field.study;
  study.cells = 256;
  study.dx = study.dy = 0.02f;  // three cells: 0.06 m along any normal
  app().renderer.field.configured = true;
  // The warning is found by its packed colour among the drawn vertices, so this must equal the
  // panel's colour exactly, readableColor included.
  const ImU32 warning = ImGui::ColorConvertFloat4ToU32(readableColor(ImVec4(1.0f, 0.7f, 0.3f, 1.0f)));
  struct Case {
    const char* name;
    bool fieldView;
    float receiverHeight;
    std::vector<WallLayer> layers;
    bool shown;
  };
  // Against the limit of 0.06 m, layers of 0.05 and 0.04 are too thin, while 0.07 and 0.1 are
  // resolved.
  const Case cases[] = {
      {"one thin layer", true, 1.0f, {layer(0.05f), layer(0.1f)}, true},
      {"two thin layers", true, 1.0f, {layer(0.05f), layer(0.04f), layer(0.1f)}, true},
      {"every layer resolved", true, 1.0f, {layer(0.07f), layer(0.1f)}, false},
      {"field view off", false, 1.0f, {layer(0.05f), layer(0.1f)}, false},
      {"receiver above the wall", true, 9.0f, {layer(0.05f), layer(0.1f)}, false},
  };
  // Vertex count of the first case that shows the warning. Two thin layers must give the same
  // count; a warning drawn for each layer would give more.
  std::size_t once = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().viewSettings.field = c.fieldView;
    app().document.project.currentReceiver.position.z = c.receiverHeight;
    setLayers(c.layers);
    ui.frame();
    const std::size_t drawn = ui.verticesOfColour(warning).size();
    if (!c.shown) {
      EXPECT_EQ(drawn, 0u);
      continue;
    }
    EXPECT_GT(drawn, 0u);
    if (once == 0) once = drawn;
    EXPECT_EQ(drawn, once);
  }
  app().renderer.field.configured = false;
}

TEST(LayerResolution, ALayerThinnerThanThreeCellsIsUnderResolved) {
  Wall wall;
  wall.layers = {layer(0.05f), layer(0.012f), layer(0.011f)};
  struct Case {
    double spacing;
    bool under;
  };
  // The thinnest layer, 0.011 m, decides: at 0.003 three cells make 0.009 m and it is resolved, at
  // 0.0041 they make 0.0123 m and it is not. A spacing of 0 or -1 must report nothing.
  const Case cases[] = {{0.0, false}, {-1.0, false}, {0.003, false}, {0.0041, true}, {0.02, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    EXPECT_EQ(layersUnderResolved(wall, c.spacing), c.under);
  }
  EXPECT_FALSE(layersUnderResolved(Wall{}, 0.02));  // a homogeneous wall has no layers
}

}  // namespace
}  // namespace pelk::testing
