// The furniture editor and the full obstacle editor below it, alone in a window, on the sofa of
// the test plan.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "i18n/translation.hpp"
#include "model/furniture_catalogue.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr int kScancodeA = 4;

// Runs the same fixture for two editors. Editor is a template parameter and not a member, so the
// draw lambda can call it without a capture. Tests change the sofa through the widgets or swap it
// with reset, and the draw callback commits a pending edit once the left button is up and no item
// is active.
template <void (*Editor)(const FurnitureEditorRecords&)>
class FurnitureEditorOf : public UiTest {
 public:
  FurnitureEditorOf() {
    ui.setDisplay(ImVec2(800, 2000));
    ui.draw = [](App& app) {
      {
        TestWindow window("Inspector", ImVec2(460, 1980));
        Editor(furnitureEditorRecords(app));
      }
      if (app.document.editPending && !ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
          !ImGui::IsAnyItemActive())
        commitEdit(app.document);
    };
    loadTestPlan(app());
    app().selection.selectedFurniture = 0;
    ui.frame();
  }
  App& app() { return ui.app(); }
  FurnitureObject& object() { return app().document.project.furniture[0]; }
  // Starts a case from a known object: the swap is dropped as a pending edit, the undo stack is
  // emptied so counts start at zero, and the frame records the widgets that fit the new object.
  // Without that frame the next click would aim at the old layout.
  void reset(const FurnitureObject& replacement) {
    object() = replacement;
    discardEdit(app().document);
    app().document.undoStack.clear();
    ui.frame();
  }
  // Types into a field, or into one value of a group of fields (`across` along the group).
  void typeInto(std::string_view key, std::string_view text, float across = 0.5f) {
    const RecordedItem& item = ui.item(key);
    app().input.ctrl = true;  // Ctrl turns a drag field into a text field
    // The fields of a group lie side by side. 0.25 is the middle of the first of two, 1/6 the
    // middle of the first of three.
    ui.click(ImVec2(item.min.x + (item.max.x - item.min.x) * across, (item.min.y + item.max.y) / 2));
    app().input.ctrl = false;
    ui.pressKey(kScancodeA, {.ctrl = true});
    ui.typeText(text);
    ui.pressKey(kScancodeReturn);
  }
  void choose(std::string_view combo, std::string_view item) {
    ui.clickItem(combo);
    ui.clickItem(item);
  }
  void openAdvancedMaterial() {
    // The header toggles, so a click while the section is open would close it. The checkbox inside
    // shows whether it is open, which makes a second call harmless.
    if (!ui.findItem("Ideal metal (PEC)")) ui.clickItem("Advanced material settings");
  }
};

using ObstacleEditor = FurnitureEditorOf<&obstacleEditor>;
using FurnitureEditor = FurnitureEditorOf<&furnitureEditor>;

TEST_F(ObstacleEditor, AnAppearanceWithADefaultSizeResizesAboutTheCentre) {
  struct Case {
    const char* kind;
    glm::vec2 size;
    float height;
    float epsilon;
  };
  // The Box row equals the sofa's own values, so that choice changes neither size nor material.
  // The Sofa row brings a default size and a permittivity of its own.
  const Case cases[] = {{"Box", {2.0f, 0.9f}, 0.7f, 2.0f}, {"Sofa", {2.1f, 0.9f}, 0.85f, 1.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FurnitureObject sofa = testPlan().furniture[0];
    sofa.automaticName = true;
    // The tensor is there to be lost or kept: Sofa brings a scalar material and drops it, Box
    // leaves it.
    sofa.volumeMaterial = VolumeMaterial{};
    reset(sofa);
    const glm::vec2 centre = sofa.pos + sofa.size / 2.0f;
    choose("3D appearance", c.kind);
    EXPECT_EQ(kFurnitureKinds[std::size_t(object().appearance)].name, std::string(c.kind));
    EXPECT_FLOAT_EQ(object().size.x, c.size.x);
    EXPECT_FLOAT_EQ(object().size.y, c.size.y);
    // Growing from 2.0 m to 2.1 m wide, the sofa must move its corner 0.05 m to the left for the
    // centre to stay.
    EXPECT_NEAR(object().pos.x + object().size.x / 2.0f, centre.x, 1e-5f);
    EXPECT_NEAR(object().pos.y + object().size.y / 2.0f, centre.y, 1e-5f);
    EXPECT_FLOAT_EQ(object().height, c.height);
    EXPECT_EQ(object().epsilon, c.epsilon);
    EXPECT_EQ(object().volumeMaterial.has_value(), std::string(c.kind) == "Box");
    EXPECT_EQ(object().name, translate(c.kind));  // automatic names follow the kind
    EXPECT_EQ(app().document.undoStack.size(), 1u);
  }
}

TEST_F(ObstacleEditor, AMaterialPresetReplacesTheTensor) {
  FurnitureObject sofa = testPlan().furniture[0];
  sofa.volumeMaterial = VolumeMaterial{};
  reset(sofa);
  // Metal sets the conductor flag and drops the tensor; Water has to clear the flag again, or the
  // object would still count as ideal metal.
  choose("Material", "Metal");
  EXPECT_TRUE(object().perfectConductor);
  EXPECT_FALSE(object().volumeMaterial.has_value());
  choose("Material", "Water");
  EXPECT_FALSE(object().perfectConductor);
  EXPECT_EQ(object().epsilon, 78.7f);
  EXPECT_EQ(app().document.undoStack.size(), 2u);
}

TEST_F(ObstacleEditor, IdealMetalAndTheTensorLockEachOtherOut) {
  // The section stays open across the resets below, so it is opened just once.
  openAdvancedMaterial();
  FurnitureObject metal = testPlan().furniture[0];
  metal.perfectConductor = true;
  reset(metal);
  typeInto("Permittivity", "5");
  EXPECT_EQ(object().epsilon, 2.0f);
  ui.clickItem("Full tensor / local 3D");
  EXPECT_FALSE(object().volumeMaterial.has_value());

  FurnitureObject tensor = testPlan().furniture[0];
  tensor.volumeMaterial = VolumeMaterial{};
  reset(tensor);
  // The same lock from the other side. reset emptied the stack, so a refused click that still left
  // an undo step would show.
  ui.clickItem("Ideal metal (PEC)");
  EXPECT_FALSE(object().perfectConductor);
  EXPECT_TRUE(app().document.undoStack.empty());
}

TEST_F(ObstacleEditor, TheTensorStartsFromTheScalarMaterial) {
  openAdvancedMaterial();
  EXPECT_EQ(ui.findItem("##principal"), nullptr);
  ui.clickItem("Full tensor / local 3D");
  ASSERT_TRUE(object().volumeMaterial.has_value());
  // Refers into the optional, so it must not be read after the second click on the checkbox
  // removes the tensor.
  const VolumeMaterial& m = *object().volumeMaterial;
  // The scalar value goes to the three principal directions alike, so switching to the tensor does
  // not change the material. With equal values the axis and angle have no effect; they start at z
  // and 0.
  EXPECT_EQ(m.epsilon.values, glm::vec3(2.0f));
  EXPECT_EQ(m.conductivity.values, glm::vec3(0.008f));
  EXPECT_EQ(m.susceptibility.values, glm::vec3(0.0f));
  for (const PrincipalTensor* t : {&m.epsilon, &m.conductivity, &m.susceptibility}) {
    EXPECT_EQ(t->axis, glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(t->angle, 0.0f);
  }
  EXPECT_EQ(m.tauNs, 0.05f);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  ui.frame();
  EXPECT_NE(ui.findItem("##principal"), nullptr);
  ui.clickItem("Full tensor / local 3D");
  EXPECT_FALSE(object().volumeMaterial.has_value());
}

TEST_F(ObstacleEditor, APrincipalValueOutsideItsPassiveRangeIsRefusedWithItsMessage) {
  FurnitureObject tensor = testPlan().furniture[0];
  tensor.volumeMaterial = VolumeMaterial{};
  reset(tensor);
  openAdvancedMaterial();
  typeInto("##principal", "25", 1.0f / 6.0f);  // within the field's range, beyond the material's
  EXPECT_EQ(object().volumeMaterial->epsilon.values, glm::vec3(2.0f));
  // A refused value is reported in one place: the message is kept for the editor, while the status
  // line and the undo stack stay untouched.
  EXPECT_EQ(app().furnitureEditing.obstacleMaterialError,
            explainError("Directional material principal value is outside its passive range"));
  EXPECT_EQ(app().mainWindow.status,
            "Ready");  // shown under the editor, the change never reached the project
  EXPECT_TRUE(app().document.undoStack.empty());
  ui.frame();
  EXPECT_FALSE(
      app().furnitureEditing.obstacleMaterialError.empty());  // it stays until an edit passes

  typeInto("##principal", "3", 1.0f / 6.0f);
  EXPECT_EQ(object().volumeMaterial->epsilon.values.x, 3.0f);
  EXPECT_TRUE(app().furnitureEditing.obstacleMaterialError.empty());
  EXPECT_EQ(app().document.undoStack.size(), 1u);
}

TEST_F(ObstacleEditor, TypedGeometryMeetsTheProjectRules) {
  typeInto("Height / m", "12");  // the field takes it, the project refuses it
  EXPECT_FLOAT_EQ(object().height, 0.7f);
  EXPECT_EQ(app().mainWindow.status, explainError("Invalid furniture."));
  typeInto("Height / m", "2.5");
  EXPECT_FLOAT_EQ(object().height, 2.5f);
  typeInto("Rotation / degrees", "400");  // clamped when typed
  EXPECT_FLOAT_EQ(object().yaw, 180.0f);
  // The 2.5 m height and the clamped angle make the two steps; the refused 12 m leaves none.
  EXPECT_EQ(app().document.undoStack.size(), 2u);
}

TEST_F(ObstacleEditor, ANewNameIsNoLongerAutomatic) {
  FurnitureObject named = testPlan().furniture[0];
  named.automaticName = true;
  reset(named);
  const RecordedItem& field = ui.item("##name");
  EXPECT_EQ(app().furnitureEditing.furnitureNameFieldPos,
            glm::vec2(field.min.x + 30.0f, field.min.y + 10.0f));
  ui.clickItem("##name");
  // No Ctrl+A is sent here, so the exact name below also shows that none of the old text is left
  // in the field.
  ui.typeText("Blue sofa");
  ui.pressKey(kScancodeReturn);
  EXPECT_EQ(object().name, "Blue sofa");
  EXPECT_FALSE(object().automaticName);
}

TEST_F(ObstacleEditor, DeleteObstacleIsOneUndoStepAndEndsTheSelection) {
  // A furniture drag is under way, so deleting has to end it as well; otherwise the drag would go
  // on for an object that is gone.
  app().plan.canvasDrag = PlanDrag::furniture;
  ui.clickItem("Delete obstacle");
  EXPECT_TRUE(app().document.project.furniture.empty());
  EXPECT_EQ(app().selection.selectedFurniture, -1);
  EXPECT_EQ(app().plan.canvasDrag, PlanDrag::none);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  ui.frame();
  EXPECT_EQ(ui.findItem("Delete obstacle"), nullptr);
  undo(app());
  EXPECT_EQ(app().document.project.furniture.size(), 1u);
}

TEST_F(ObstacleEditor, ARevealRequestOpensTheTensorFieldsOnce) {
  FurnitureObject tensor = testPlan().furniture[0];
  tensor.volumeMaterial = VolumeMaterial{};
  reset(tensor);
  EXPECT_EQ(ui.findItem("##angle"), nullptr);
  app().furnitureEditing.revealTensorEditor = true;
  ui.frame();
  EXPECT_FALSE(app().furnitureEditing.revealTensorEditor);
  const RecordedItem& angle = ui.item("##angle");  // the permittivity group's comes first
  EXPECT_EQ(app().furnitureEditing.tensorAngleFieldPos,
            glm::vec2(angle.min.x + 30.0f, angle.min.y + 10.0f));
  // Without a tensor the request is served by opening the section.
  reset(testPlan().furniture[0]);
  // The flag has to be cleared here too. Kept until a tensor appeared, it would open the fields
  // long after the request.
  app().furnitureEditing.revealTensorEditor = true;
  ui.frame();
  EXPECT_FALSE(app().furnitureEditing.revealTensorEditor);
}

TEST_F(FurnitureEditor, ImperialSizesAreFeetStoredAsMetres) {
  struct Case {
    bool imperial;
    const char* typed;
    float metres;
  };
  // 100 ft would be 30.48 m and stops at 20 m; 3 ft is 0.9144 m. The same 3 in metric is stored
  // unchanged.
  const Case cases[] = {{true, "100", 20.0f}, {true, "3", 0.9144f}, {false, "3", 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    app().document.project.imperial = c.imperial;
    reset(testPlan().furniture[0]);
    typeInto("##size", c.typed, 0.25f);
    EXPECT_NEAR(object().size.x, c.metres, 1e-4f);
    EXPECT_FLOAT_EQ(object().size.y, 0.9f);
  }
}

TEST_F(FurnitureEditor, AppearanceNameAndTheAdvancedSettings) {
  FurnitureObject named = testPlan().furniture[0];
  named.automaticName = true;
  reset(named);
  const glm::vec2 centre = named.pos + named.size / 2.0f;
  choose("##appearance", "Box");  // keeps the box
  EXPECT_EQ(object().appearance, 1);
  EXPECT_FLOAT_EQ(object().size.x, 2.0f);
  EXPECT_EQ(object().name, translate("Box"));
  choose("##appearance", "Sofa");
  EXPECT_FLOAT_EQ(object().size.x, 2.1f);
  EXPECT_NEAR(object().pos.x + object().size.x / 2.0f, centre.x, 1e-5f);
  EXPECT_EQ(object().name, translate("Sofa"));
  choose("##material", "Glass");
  EXPECT_EQ(object().epsilon, 6.3f);
  // Box, Sofa and Glass are one step each, although Sofa changes name, size and position together.
  EXPECT_EQ(app().document.undoStack.size(), 3u);

  EXPECT_EQ(ui.findItem("Delete obstacle"), nullptr);
  ui.clickItem("Advanced settings");
  const RecordedItem& header = ui.item("Advanced settings");
  EXPECT_EQ(app().furnitureEditing.advancedSettingsHeaderPos,
            glm::vec2(header.min.x + 25.0f, header.min.y + 10.0f));
  EXPECT_NE(ui.findItem("Delete obstacle"), nullptr);
  // Both name fields are there, under different scopes.
  int names = 0;
  for (const RecordedItem& item : ui.items()) names += item.label == "##name";
  EXPECT_EQ(names, 2);
}

}  // namespace
}  // namespace pelk::testing
