// The guided field from a user's side: a sample opens the guide on its study area, the guide
// says why it cannot run, and after the user's changes an area drawn on the plan starts the
// run; saved regions with a converged solution open the combined field.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_samples.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/edit_commands.hpp"
#include "files/sample_catalog.hpp"
#include "i18n/labels.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"
#include "ui/combined_field_fixture.hpp"
#include "ui/exchange_region_fixture.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/plan_editing_fixture.hpp"

namespace pelk::testing {
namespace {

const std::filesystem::path kShowcase =
    std::filesystem::path(PELK_SOURCE_DIR) / "examples" / "showcase";
constexpr const char* kGuide = "Visualize waves here";

FurnitureObject smallBlock(const char* id, PlanPoint pos) {
  FurnitureObject o;
  o.id = id;
  o.name = id;
  o.pos = pos;
  o.size = {0.1f, 0.1f};
  // Raised off the floor, so that even the test's coarse cubes keep it clear of their injection
  // surface.
  o.elevation = 0.05f;
  o.height = 0.05f;
  o.epsilon = 1.3f;
  o.sigma = 0.0f;
  return o;
}

class GpuGuidedField : public GpuPlanEditing {
 public:
  GpuGuidedField() {
    ui.draw = [](App& a) { a.frame(); };
    app().renderer.setComputeEngine(ComputeEngine::cpu);
    app().sampleLibrary.samples = loadSampleCatalog(kShowcase);
    app().dialogs.yesNoCancel = [](const std::string&, const std::string&) {
      return DialogAnswer::no;
    };
  }
  int32_t sampleIndex(const char* id) const {
    const std::vector<SampleInfo>& samples = ui.app().sampleLibrary.samples;
    for (std::size_t i = 0; i < samples.size(); ++i)
      if (samples[i].id == id) return int32_t(i);
    return -1;
  }
  // What the guide window shows, drawn alone for one frame (the log of a whole frame ends with
  // the main window).
  std::string guideText() {
    const std::function<void(App&)> whole = ui.draw;
    std::string text;
    ui.draw = [&text](App& a) {
      text = loggedText([&a] { guidedFieldWindow(guidedFieldRecords(a)); });
    };
    ui.frame();
    ui.draw = whole;
    return text;
  }
  // A blank plan on which the user places an emitter and two boxes with the tools.
  void placeEmitterAndTwoBoxes(PlanPoint emitter, PlanPoint first, PlanPoint second) {
    load(blankProject());
    app().plan.tool = kToolEmitter;
    click(emitter);
    ASSERT_EQ(app().document.project.emitterCount(), 1);
    app().plan.tool = kToolSelect;
    for (const PlanPoint at : {first, second}) {
      app().plan.armedObjectKind = 1;  // "Box"
      click(at);
    }
    ASSERT_EQ(app().document.project.furniture.size(), 2u);
  }
  // Opens the guide and draws its study area on the plan from `from` to `to`.
  void drawGuideArea(PlanPoint from, PlanPoint to) {
    openGuide(app());
    ASSERT_TRUE(app().guidedField.open);
    setView();
    app().plan.planPan = {560.0f, 60.0f};
    ui.frame();
    ui.clickItem("Draw area on plan", kGuide);
    drag(from, to, 6);
    ui.frame();
    ASSERT_TRUE(app().guidedField.hasArea);
  }
  // A blank plan with one router at `at`, at its default height and carrier.
  Project& routerPlan(PlanPoint at) {
    load(blankProject());
    Project& p = app().document.project;
    p.hasEmitter = true;
    p.primarySource = Source{};
    p.primarySource.id = "router";
    p.primarySource.pos = at;
    return p;
  }
  // The title bar's close box of the guide.
  static ImVec2 guideCloseBox() {
    const ImGuiWindow* w = ImGui::FindWindowByName(translateLabel(kGuide));
    return ImVec2(w->Pos.x + w->Size.x - ImGui::GetFontSize() / 2.0f,
                  w->Pos.y + ImGui::GetStyle().FramePadding.y + ImGui::GetFontSize() / 2.0f);
  }
  InterfaceLanguage english{kEnglish};
};

TEST_F(GpuGuidedField, ASampleOpensTheGuideAndAnAreaDrawnOnThePlanStartsTheRun) {
  ASSERT_TRUE(openSample(app(), sampleIndex("29-coupled-objects")));
  ui.frames(2);
  GuidedFieldState& g = app().guidedField;
  ASSERT_TRUE(g.open);
  EXPECT_TRUE(g.hasArea);
  EXPECT_EQ(g.quality, GuideDetail::balanced);
  // The sample is ready to run; with its router moved onto an object the run stays disabled
  // and the guide says why.
  std::string shown = guideText();
  EXPECT_TRUE(has(shown, "2 material regions | 4.29 million grid cells")) << shown;
  app().document.project.primarySource.pos = {2.5f, 2.5f};
  shown = guideText();
  EXPECT_TRUE(has(shown, "The transmitter is inside an object study region. Move it outside or "
                         "use different regions."))
      << shown;
  ui.frame();
  ui.writeScreenshot("guided-field-refused");
  ui.clickItem("Run and visualize", kGuide);
  EXPECT_EQ(g.stage, GuideStage::idle);

  // Other objects, the router moved away.
  Project& p = app().document.project;
  p.furniture = {smallBlock("a", {2.0f, 1.0f}), smallBlock("b", {3.0f, 1.0f})};
  p.primarySource.pos = {0.5f, 0.5f};
  p.primarySource.height = 1.0f;
  g.cubeIntervals = 80;  // the product's 128 intervals per cube take minutes on a processor
  g.quality = GuideDetail::quickPreview;
  setView();
  app().plan.planPan = {560.0f, 60.0f};  // right of the guide window
  ui.frame();
  ui.clickItem("Draw area on plan", kGuide);
  EXPECT_TRUE(g.drawing);
  EXPECT_EQ(app().mainWindow.viewMode, ViewMode::plan);
  const std::size_t undo = undoCount();
  // Dragged up and to the left: the start is the square's high corner.
  drag({3.4f, 2.4f}, {1.9f, 1.5f}, 6);
  ui.frame();
  EXPECT_FALSE(g.drawing || g.dragging);
  ASSERT_TRUE(g.hasArea);
  EXPECT_NEAR(g.high.x, 3.4f, 0.03f);
  EXPECT_NEAR(g.low.x, 1.9f, 0.03f);
  EXPECT_NEAR(g.high.y - g.low.y, g.high.x - g.low.x, 1e-5f);
  EXPECT_EQ(g.status, "Area selected. Review the included objects, then run.");
  EXPECT_EQ(undoCount(), undo);
  EXPECT_EQ(p.furniture.size(), 2u);
  shown = guideText();
  EXPECT_TRUE(has(shown, "2 material regions | 1.06 million grid cells")) << shown;
  ui.frame();
  ui.writeScreenshot("guided-field-area");

  ui.clickItem("Run and visualize", kGuide);
  ASSERT_EQ(g.stage, GuideStage::preparingObjects) << g.status;
  // The objects' volumes build on the worker over many frames, then the exchange starts.
  int buildTicks = 0;
  for (; g.stage == GuideStage::preparingObjects; ++buildTicks) {
    tickGuidedField(app());
    ui.frame();
  }
  ASSERT_EQ(g.stage, GuideStage::solving) << g.status;
  ui.frames(3);
  const LocalVolumeState& v = app().localVolume;
  EXPECT_TRUE(v.exchangeStudy.exchange->active()) << g.status;
  EXPECT_EQ(v.exchangeStudy.regions.size(), 2u);
  EXPECT_EQ(g.status, v.exchangeStudy.status);
  EXPECT_GT(buildTicks, 1) << "the guide waited for the build";
  shown = guideText();
  EXPECT_TRUE(has(shown, "Solving: iteration 1")) << shown;
  ui.writeScreenshot("guided-field-solving");
  ui.clickItem("Cancel calculation", kGuide);
  EXPECT_EQ(g.stage, GuideStage::idle);
  EXPECT_FALSE(exchangeBusy(app()) || v.sliceJob->active());
  EXPECT_EQ(g.status, "Cancelled. Edit the settings and run again.");
  EXPECT_EQ(v.exchangeStudy.regions.size(), 2u);  // handed to the coupled-regions panel
}

// Closing the guide with its close box leaves its run going: the status line says so, the button
// at the bottom of the window opens the guide again on the run, and its "Cancel calculation"
// stops it. The combined field that was on screen stays through all of it, while the run
// replaces the coupled regions and begins their solve.
TEST_F(GpuGuidedField, ClosingTheGuideLeavesTheRunGoingAndTheBottomButtonBringsItBack) {
  Project& p = routerPlan({0.5f, 0.5f});
  p.primarySource.height = 1.0f;
  p.furniture = {smallBlock("a", {2.0f, 1.0f}), smallBlock("b", {3.0f, 1.0f})};
  discardEdit(app().document);
  installSlice(app(), fixtureSlice());
  const LocalVolumeState& v = app().localVolume;
  const uint64_t shown = v.sliceRevision;
  ASSERT_NO_FATAL_FAILURE(drawGuideArea({3.4f, 2.4f}, {1.9f, 1.5f}));
  GuidedFieldState& g = app().guidedField;
  g.cubeIntervals = 80;
  g.quality = GuideDetail::quickPreview;
  ui.clickItem("Run and visualize", kGuide);
  ASSERT_EQ(g.stage, GuideStage::preparingObjects) << g.status;
  ui.frame();
  ui.click(guideCloseBox());
  EXPECT_FALSE(g.open);
  EXPECT_NE(g.stage, GuideStage::idle) << g.status;
  EXPECT_EQ(app().mainWindow.status,
            "The guided field goes on running with its window closed: Visualize waves here, at "
            "the bottom, opens it again, and Cancel calculation there stops the run.");
  ui.frames(2);
  ui.writeScreenshot("guided-field-closed-running");
  EXPECT_NE(g.stage, GuideStage::idle) << g.status;
  ui.clickItem("Visualize waves here");
  EXPECT_TRUE(g.open);
  ASSERT_NE(g.stage, GuideStage::idle) << g.status;
  EXPECT_EQ(app().mainWindow.status, "");
  // The run replaces the coupled regions and begins their solve; the field stays on screen.
  while (g.stage == GuideStage::preparingObjects) ui.frame();
  ASSERT_EQ(g.stage, GuideStage::solving) << g.status;
  EXPECT_EQ(v.exchangeStudy.regions.size(), 2u);
  ASSERT_TRUE(v.slice) << v.sliceSettings.status;
  EXPECT_EQ(v.sliceRevision, shown);
  EXPECT_TRUE(v.sliceSettings.visible);
  ui.clickItem("Cancel calculation", kGuide);
  EXPECT_EQ(g.stage, GuideStage::idle);
  EXPECT_FALSE(exchangeBusy(app()) || v.sliceJob->active() || g.build.valid());
  EXPECT_EQ(g.status, "Cancelled. Edit the settings and run again.");
  ASSERT_TRUE(v.slice);
  EXPECT_EQ(v.sliceRevision, shown);
}

// Two fifth-of-a-metre boxes a metre apart in a 2.53 m area: a quick preview samples it 163
// times across, an eighth of a wavelength apart, so that its picture shows the waves; a balanced
// volume over that area would exceed the sampling budget, and the guide says before the run that
// it shows the amplitude only.
TEST_F(GpuGuidedField, TheGuideSamplesTheAreaFinelyEnoughToShowTheWaves) {
  Project& p = routerPlan({0.3858f, 3.2142f});
  ASSERT_EQ(p.primarySource.frequency, 2.4f);
  for (const auto& [id, x] : {std::pair{"near", 1.7f}, std::pair{"far", 2.7f}}) {
    FurnitureObject o = smallBlock(id, {x, 1.7f});
    o.size = {0.2f, 0.2f};
    o.height = 0.2f;
    o.elevation = 1.1f;
    p.furniture.push_back(o);
  }
  discardEdit(app().document);
  openGuide(app());
  GuidedFieldState& g = app().guidedField;
  g.hasArea = true;
  g.low = {1.0f, 0.9f};
  g.high = {3.53f, 3.43f};
  g.quality = GuideDetail::quickPreview;
  std::string shown = guideText();
  EXPECT_TRUE(has(shown, "26569 field samples (163 x 163 x 1)")) << shown;
  EXPECT_FALSE(has(shown, "Magnitude only")) << shown;
  g.quality = GuideDetail::balanced;
  shown = guideText();
  EXPECT_TRUE(has(shown, "8192 field samples (32 x 32 x 8)")) << shown;
  EXPECT_TRUE(has(shown, "Magnitude only: reduce the area or height range for wave detail."))
      << shown;
}

// A project built as a user builds it: a router placed with the emitter tool, two library boxes
// placed on the plan and resized to wooden cubes of a fifth of a metre, the study area drawn over
// them. The transmitter's wave is fitted over both boxes and the first box's solve, with its loss
// audit, steps.
TEST_F(GpuGuidedField, TwoSmallBoxesPlacedByTheUserStartTheCoupledSolve) {
  ASSERT_NO_FATAL_FAILURE(placeEmitterAndTwoBoxes({1.5f, 2.5f}, {2.5f, 2.5f}, {3.5f, 2.5f}));
  Project& p = app().document.project;
  beginEdit(app().document);
  for (FurnitureObject& box : p.furniture) {
    const PlanPoint centre = box.pos + box.size / 2.0f;
    box.size = {0.2f, 0.2f};
    box.height = 0.2f;
    box.pos = centre - box.size / 2.0f;
  }
  changed(app());
  commitEdit(app().document);
  EXPECT_FLOAT_EQ(p.furniture[0].epsilon, 2.0f);  // wood

  ASSERT_NO_FATAL_FAILURE(drawGuideArea({2.1f, 2.1f}, {3.9f, 3.9f}));
  GuidedFieldState& g = app().guidedField;
  const std::string shown = guideText();
  EXPECT_TRUE(has(shown, "2 material regions")) << shown;
  ui.clickItem("Run and visualize", kGuide);
  ASSERT_EQ(g.stage, GuideStage::preparingObjects) << g.status;
  const LocalVolumeState& v = app().localVolume;
  // Until the coupled solve steps or the run ends; a stall is the test's time-out.
  while (g.stage != GuideStage::idle && !v.exchangeStudy.exchange->regionStepping.load())
    ui.frame();
  EXPECT_EQ(g.stage, GuideStage::solving) << g.status;
  EXPECT_TRUE(v.exchangeStudy.exchange->active()) << g.status;
  ASSERT_EQ(v.exchangeStudy.exchange->initialFits.size(), 2u) << g.status;
  for (const VolumeWavefrontFit& fit : v.exchangeStudy.exchange->initialFits)
    EXPECT_TRUE(fit.resolved);
  ui.clickItem("Cancel calculation", kGuide);
  EXPECT_EQ(g.stage, GuideStage::idle);
}

// In French: two fifth-of-a-metre boxes raised onto shelves at the router's height, nearly in
// line with it and the nearer one 1.3 m away, the farther in the nearer one's shadow. The guide
// says before the run how far off their line the router must go, and its run button stays
// disabled.
TEST_F(GpuGuidedField, RaisedBoxesInLineWithTheRouterAreRefusedBeforeTheRunInFrench) {
  InterfaceLanguage french{kFrench};
  ASSERT_NO_FATAL_FAILURE(placeEmitterAndTwoBoxes({1.0f, 2.0f}, {1.8f, 1.8f}, {2.8f, 1.8f}));
  Project& p = app().document.project;
  beginEdit(app().document);
  p.primarySource.pos = {0.51f, 2.0f};
  for (FurnitureObject& box : p.furniture) {
    const PlanPoint centre = box.pos + box.size / 2.0f;
    box.size = {0.2f, 0.2f};
    box.height = 0.2f;
    box.elevation = 1.1f;
    box.pos = {centre.x < 2.3f ? 1.7f : 2.7f, 1.7f};
  }
  changed(app());
  commitEdit(app().document);

  ASSERT_NO_FATAL_FAILURE(drawGuideArea({1.5f, 1.5f}, {3.2f, 2.2f}));
  GuidedFieldState& g = app().guidedField;
  const std::string shown = guideText();
  EXPECT_TRUE(has(shown, "Un objet se trouve dans l'ombre d'un autre, et les ondes entre eux ne "
                         "peuvent pas être ajustées. Déplacez l'émetteur d'au moins 39 degrés "
                         "hors de l'alignement des objets vu depuis l'objet le plus proche, ou "
                         "utilisez des objets plus petits."))
      << shown;
  ui.writeScreenshot("guided-field-shadow-refusal-fr");
  ui.clickItem("Run and visualize", kGuide);
  EXPECT_EQ(g.stage, GuideStage::idle);
}

// Saved regions with a converged solution for the chosen transmitter: the run samples at once
// and opens the combined field in the chosen view.
TEST_F(GpuGuidedField, SavedRegionsWithAConvergedSolutionOpenTheCombinedField) {
  load(testPlan());
  Project& p = app().document.project;
  const std::string id = p.primarySource.id;
  p.primarySource = test::curvedEmitter();
  p.primarySource.id = id;
  const glm::dvec3 a = test::kCurvedOrigin, b = a - glm::dvec3(0.0, 0.5, 0.0);
  for (const glm::dvec3& origin : {a, b}) {
    installBuiltVolume(app(), origin, test::kCurvedCellM);
    keepExchangeRegion(app());
  }
  ASSERT_EQ(app().localVolume.exchangeStudy.regions.size(), 2u);
  installConvergedExchange(app(), a, b);
  openGuide(app());
  GuidedFieldState& g = app().guidedField;
  ASSERT_TRUE(g.open);
  EXPECT_TRUE(g.saved);
  g.hasArea = true;
  g.low = {3.4f, 1.4f};
  g.high = {3.8f, 1.8f};
  g.base = 0.8f;
  g.quality = GuideDetail::quickPreview;
  g.resultView = ViewMode::split;
  const std::string shown = guideText();
  EXPECT_TRUE(has(shown, "Region 2: 0 walls, 0 objects")) << shown;
  ui.clickItem("Run and visualize", kGuide);
  ASSERT_EQ(g.stage, GuideStage::sampling) << g.status;
  EXPECT_EQ(g.status, "Sampling the solved field...");
  while (g.stage != GuideStage::idle) {
    tickGuidedField(app());
    ui.frame();
  }
  ASSERT_EQ(g.stage, GuideStage::idle) << g.status;
  const LocalVolumeState& v = app().localVolume;
  ASSERT_TRUE(v.slice) << g.status;
  EXPECT_EQ(v.exchangeStudy.exchange->iteration, 4u);  // the solution was reused
  EXPECT_EQ(v.slice->side, 32);
  EXPECT_EQ(v.slice->layers, 1);
  EXPECT_EQ(v.sliceSettings.mode, SliceMode::waveOscillation);
  EXPECT_EQ(g.status, "Ready. The sampled field is open; amber marks unavailable points.");
  EXPECT_EQ(app().mainWindow.status,
            "Combined field ready. Use Field controls to inspect sampling and unavailable regions.");
  EXPECT_EQ(app().mainWindow.viewMode, ViewMode::split);
  EXPECT_FALSE(g.open || app().waveField.combinedFieldOpen);
  ui.frames(2);
  ui.writeScreenshot("guided-field-result");

  // Again over a larger area: the field on screen stays until the new one is installed, and the
  // new one's samples lie close enough together to show the waves.
  const uint64_t first = v.sliceRevision;
  openGuide(app());
  ASSERT_TRUE(g.open);
  g.low = {2.6f, 1.0f};
  g.high = {4.1f, 2.5f};
  ui.frame();
  ui.clickItem("Run and visualize", kGuide);
  ASSERT_EQ(g.stage, GuideStage::sampling) << g.status;
  while (g.stage != GuideStage::idle) {
    ASSERT_TRUE(v.slice) << "the field went before the new one came";
    if (v.sliceJob->active()) {
      ASSERT_EQ(v.sliceRevision, first);
    }
    ui.frame();
  }
  ASSERT_TRUE(v.slice) << g.status;
  EXPECT_NE(v.sliceRevision, first);
  EXPECT_EQ(v.slice->side, 97);
  EXPECT_TRUE(v.slice->phaseResolved());
}

}  // namespace
}  // namespace pelk::testing
