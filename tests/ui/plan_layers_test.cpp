/*
 * Draws the plan's layers from prepared app states and checks the result, mostly by looking for
 * vertices of a layer's exact colour in the frame's draw data. The PlanLayers tests build a
 * LayerFrame, change its app or inputs, call draw() and then read the vertices, the label items or
 * the refreshed room geometry, so changes have to come before draw(). Positions go through the
 * same PlanTransform as the drawing. The GpuPlanLayers tests run the whole plan view and read
 * rendered pixels, because vertex colours do not tell which wall, opening or picture ends up on
 * top.
 */
#include "ui/plan_layers.hpp"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_fixtures.hpp"
#include "model/plan_analysis.hpp"
#include "model/test_pattern.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_pixels.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/label_layer.hpp"

namespace pelk::testing {
namespace {

// The tests recognise a layer by these values, alpha included, so each has to equal the colour the
// layer draws with. A wrong value makes a "not drawn" expectation pass for nothing; the cases that
// expect the same colour to be drawn guard against that.
constexpr ImU32 kGrid = IM_COL32(160, 185, 210, 22);
constexpr ImU32 kWall = IM_COL32(218, 227, 237, 255);
constexpr ImU32 kSelectedWall = IM_COL32(116, 247, 206, 255);
constexpr ImU32 kFurnitureFill = IM_COL32(68, 80, 96, 245);
constexpr ImU32 kSelectedFurniture = IM_COL32(100, 235, 200, 255);
constexpr ImU32 kHandleFill = IM_COL32(18, 35, 42, 255);
constexpr ImU32 kSelectedOpening = IM_COL32(120, 255, 207, 255);
constexpr ImU32 kNearField = IM_COL32(230, 196, 125, 180);
constexpr ImU32 kFlowArrow = IM_COL32(255, 190, 85, 220);
constexpr ImU32 kUnresolved = IM_COL32(255, 185, 75, 230);
constexpr ImU32 kCaptionBox = IM_COL32(15, 20, 28, 235);
constexpr ImU32 kIncidentFlux = IM_COL32(100, 180, 255, 235);

// Screen position and size of the canvas in pixels: it spans (20, 30) to (720, 530). The origin is
// not zero, so a layer that forgets to add it lands visibly off.
constexpr glm::vec2 kOrigin{20.0f, 30.0f};
constexpr glm::vec2 kCanvas{700.0f, 500.0f};

// The test plan closed into one room by a fourth wall.
Project roomPlan() {
  // With the wall from (0, 4) back to (0, 0) the walls enclose an area, which gives the plan
  // geometry the room whose label several tests read as rooms[0].
  Project p = testPlan();
  p.walls.push_back(test::wall("w4", {0, 4}, {0, 0}));
  return p;
}

// Draws the plan's layers and the furniture handles once, at 40 px per m, into a window's draw
// list; returns the frame's label items, which it draws last when asked, as the canvas does.
struct LayerFrame {
  // Declared first because the constructor reaches the app through it.
  UiHarness ui;
  PlanLayerInputs inputs;
  // Replaced at the start of the drawing callback, so after draw() it holds that frame's items and
  // no leftovers.
  LabelLayer labels;
  bool drawLabels = false;

  LayerFrame() {
    App& app = ui.app();
    app.document.project = roomPlan();
    app.plan.planZoom = 40.0f;
    app.plan.planPan = {60.0f, 50.0f};
    inputs.canvasSize = kCanvas;
  }
  App& app() { return ui.app(); }
  PlanTransform transform() { return {kOrigin, ui.app().plan}; }
  void draw() {
    // The callback stays stored in the harness and captures this, so a LayerFrame must stay where
    // it was built: a copy's callback would still write to the first frame's labels.
    ui.draw = [this](App& app) {
      TestWindow window("Layers", ImVec2(800, 600));
      // Comes before the layers because room labels are placed from this geometry. The tests also
      // read it after the frame to know where a room's label belongs.
      refreshPlanGeometry(app.document.planGeometry, app.document.project);
      labels = LabelLayer{};
      // The label layer works in screen pixels, so its view is the canvas shifted by the origin,
      // not a rectangle starting at zero.
      labels.viewMin = ImVec2(kOrigin.x, kOrigin.y);
      labels.viewMax = ImVec2(kOrigin.x + kCanvas.x, kOrigin.y + kCanvas.y);
      const PlanTransform t{kOrigin, app.plan};
      const PlanLayerRecords records = planLayerRecords(app);
      drawPlanBaseImage(records, ImGui::GetWindowDrawList(), t, inputs);
      drawPlanLayers(records, ImGui::GetWindowDrawList(), t, labels, inputs);
      drawFurnitureHandles(records, ImGui::GetWindowDrawList(), t);
      // Off by default: most tests need just the list of items. Tests that ask which label gave
      // way to another need this step, since that shows in the drawn text and the hidden count.
      if (drawLabels) labels.draw(ImGui::GetWindowDrawList());
    };
    ui.frame();
  }
  // True as soon as one vertex has the colour, wherever it lies; tests that care about the place
  // examine the vertices themselves.
  bool drawn(ImU32 colour) const { return !ui.verticesOfColour(colour).empty(); }
};

TEST(PlanLayers, TheGridStepDoublesAtSmallScales) {
  struct Case {
    float scale;
    float step;
  };
  // The default grid spacing is 0.5 m.
  for (const Case c : {Case{20.0f, 1.0f}, Case{40.0f, 0.5f}, Case{6.0f, 4.0f}}) {
    SCOPED_TRACE(c.scale);
    LayerFrame frame;
    frame.app().plan.planZoom = c.scale;
    frame.draw();
    // Vertical lines: vertices away from the left and right ends of the horizontal ones.
    std::vector<float> xs;
    // Both line directions share one colour. The horizontal lines have their vertices at the
    // canvas ends, so leaving out 4 px on each side keeps x values from 24 to 716, which belong to
    // vertical lines.
    for (const ImVec2 v : frame.ui.verticesOfColour(kGrid))
      if (v.x > kOrigin.x + 4.0f && v.x < kOrigin.x + kCanvas.x - 4.0f) xs.push_back(v.x);
    ASSERT_FALSE(xs.empty());
    std::sort(xs.begin(), xs.end());
    std::vector<float> lines;  // the middle of each cluster of vertices
    float start = xs.front();
    // One line yields several vertices a pixel or so apart; a gap over 4 px starts the next line.
    // For x values 99, 101, 119, 121 the gap of 18 closes the first cluster at 100. The loop runs
    // one step past the end to close the last cluster, and the size test comes first so that xs[i]
    // is not read there.
    for (std::size_t i = 1; i <= xs.size(); ++i) {
      if (i == xs.size() || xs[i] - xs[i - 1] > 4.0f) {
        lines.push_back((start + xs[i - 1]) / 2.0f);
        if (i < xs.size()) start = xs[i];
      }
    }
    // Three lines give at least two spacings to compare below.
    ASSERT_GE(lines.size(), 3u);
    const PlanTransform t = frame.transform();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const float x = t.screenToPlan({lines[i], 0.0f}).x;
      // The remainder is the signed distance to the nearest multiple of the step: 1.98 with a step
      // of 1 gives -0.02, where a plain modulo would give 0.98. The tolerance is 0.6 px turned
      // into metres, 0.03 m at 20 px per m and 0.1 m at 6.
      EXPECT_NEAR(std::remainder(x, c.step), 0.0f, 0.6f / c.scale) << "line at " << x;
      if (i > 0) {
        // Lying on multiples is not enough, since a grid with every second line missing would pass
        // that too. The expected gaps are 20, 20 and 24 px for the three scales.
        EXPECT_NEAR(lines[i] - lines[i - 1], c.step * c.scale, 0.5f);
      }
    }
  }
}

TEST(PlanLayers, SelectionMarksAndLayerSwitches) {
  struct Case {
    const char* name;
    std::function<void(App&)> setUp;
    ImU32 colour;
    bool drawn;
  };
  // Where a colour is expected to be missing, another case expects it with one setting changed, so
  // the absence can be put down to that setting. The stale index checks that a selection pointing
  // at no furniture is drawn without handles.
  const Case cases[] = {
      {"selected wall", [](App& a) { a.selection.selectedWall = 1; }, kSelectedWall, true},
      {"selected wall, clean view",
       [](App& a) {
         a.selection.selectedWall = 1;
         a.viewSettings.clean = true;
       },
       kSelectedWall, false},
      {"selected furniture", [](App& a) { a.selection.selectedFurniture = 0; }, kSelectedFurniture,
       true},
      {"selected furniture, clean view",
       [](App& a) {
         a.selection.selectedFurniture = 0;
         a.viewSettings.clean = true;
       },
       kSelectedFurniture, false},
      {"handles with the select tool", [](App& a) { a.selection.selectedFurniture = 0; },
       kHandleFill, true},
      {"no handles with another tool",
       [](App& a) {
         a.selection.selectedFurniture = 0;
         // The selection itself stays; just the tool differs from the case before, which leaves
         // the tool at its default.
         a.plan.tool = 1;
       },
       kHandleFill, false},
      {"no handles in the clean view",
       [](App& a) {
         a.selection.selectedFurniture = 0;
         a.viewSettings.clean = true;
       },
       kHandleFill, false},
      {"a stale furniture index", [](App& a) { a.selection.selectedFurniture = 5; }, kHandleFill,
       false},
      {"selected opening", [](App& a) { a.selection.selectedOpening = 1; }, kSelectedOpening, true},
      {"selected opening, clean view",
       [](App& a) {
         a.selection.selectedOpening = 1;
         a.viewSettings.clean = true;
       },
       kSelectedOpening, false},
      {"structure shown", [](App&) {}, kWall, true},
      {"structure hidden", [](App& a) { a.plan.showStructure = false; }, kWall, false},
      {"furniture shown", [](App&) {}, kFurnitureFill, true},
      {"furniture hidden", [](App& a) { a.plan.showFurniture = false; }, kFurnitureFill, false},
      {"grid shown", [](App&) {}, kGrid, true},
      {"grid hidden", [](App& a) { a.plan.showGrid = false; }, kGrid, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh frame for each case, so that no selection or switch carries over into the next one.
    LayerFrame frame;
    c.setUp(frame.app());
    frame.draw();
    EXPECT_EQ(frame.drawn(c.colour), c.drawn);
  }
}

TEST(PlanLayers, FurnitureAndRoomLabelsGoToTheLabelLayer) {
  {
    LayerFrame frame;
    FurnitureObject& sofa = frame.app().document.project.furniture[0];
    // The yaw turns the drawn footprint but must not move the name, so a label placed from the
    // turned corner would fail the position check below.
    sofa.yaw = 30.0f;
    // The note lies within the room's walls, and its text becomes the first line of the room's
    // label.
    frame.app().document.project.notes.push_back({"n1", "Lounge", {3.0f, 2.0f}, true});
    frame.app().selection.selectedFurniture = 0;
    frame.draw();
    const PlanTransform t = frame.transform();
    // Furniture is added before rooms, and the checks below rely on that order as well as on the
    // count.
    ASSERT_EQ(frame.labels.items.size(), 2u);
    const LabelItem& furniture = frame.labels.items[0];
    EXPECT_EQ(furniture.text, "Sofa");
    // At the unrotated footprint corner, whatever the yaw.
    const glm::vec2 corner = t.planToScreen(sofa.pos) + glm::vec2(5.0f, 5.0f);
    EXPECT_EQ(furniture.position.x, corner.x);
    EXPECT_EQ(furniture.position.y, corner.y);
    EXPECT_EQ(furniture.priority, 100);  // the selected element

    const LabelItem& room = frame.labels.items[1];
    // Compares just the seven characters of the name and its line break; what follows in the label
    // is left open.
    EXPECT_EQ(room.text.substr(0, 7), "Lounge\n");
    EXPECT_EQ(room.priority, 10);
    // The label's position is its top left corner. Adding half the measured size gives the middle,
    // which should fall on the room's label point.
    const ImVec2 size = ImGui::CalcTextSize(room.text.c_str());
    const glm::vec2 centre =
        t.planToScreen(frame.app().document.planGeometry.geometry.rooms[0].label);
    EXPECT_NEAR(room.position.x + size.x / 2.0f, centre.x, 0.01f);
    EXPECT_NEAR(room.position.y + size.y / 2.0f, centre.y, 0.01f);
  }
  {
    LayerFrame unlabelled;
    unlabelled.app().plan.showFurnitureLabels = false;
    unlabelled.app().plan.showRoomLabels = false;
    unlabelled.draw();
    EXPECT_TRUE(unlabelled.labels.items.empty());
  }
  LayerFrame unselected;
  unselected.draw();
  ASSERT_FALSE(unselected.labels.items.empty());
  // The same sofa without a selection: priority 0 instead of 100, and so below a room's 10.
  EXPECT_EQ(unselected.labels.items[0].priority, 0);
}

TEST(PlanLayers, TheNearFieldBoundaryIsTheSliceThroughThePatternSphere) {
  struct Case {
    const char* name;
    float receiverHeight;
    bool field;
    float radius;  // m; 0: not drawn
  };
  // Minimum distance 1 m, emitter at 1.2 m.
  const Case cases[] = {{"same height", 1.2f, false, 1.0f},
                        {"0.6 m above", 1.8f, false, 0.8f},
                        {"the minimum distance away", 2.2f, false, 0.0f},
                        {"the 2D field hides it", 1.2f, true, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayerFrame frame;
    Project& p = frame.app().document.project;
    p.primarySource.pos = {3.0f, 2.0f};
    p.polarizedAntennas = true;
    p.primarySource.radiationPattern =
        std::make_shared<const AntennaPattern>(shortDipolePatternData(), 1.0);
    p.currentReceiver.position.z = c.receiverHeight;
    frame.app().viewSettings.field = c.field;
    frame.draw();
    const std::vector<ImVec2> dashes = frame.ui.verticesOfColour(kNearField);
    // An exact comparison is fine here because zero is written in the table, not calculated.
    if (c.radius == 0.0f) {
      EXPECT_TRUE(dashes.empty());
      continue;
    }
    ASSERT_FALSE(dashes.empty());
    const glm::vec2 centre = frame.transform().planToScreen(p.primarySource.pos);
    // Checks each vertex of the dashes, not an average, so a shifted or oval outline fails. The 2
    // px leave room for the line's thickness.
    for (const ImVec2 v : dashes)
      EXPECT_NEAR(std::hypot(v.x - centre.x, v.y - centre.y), c.radius * 40.0f, 2.0f);
  }
  // Not while the base image is withheld (guide, combined field, local volumetric field).
  LayerFrame withheld;
  withheld.app().document.project.polarizedAntennas = true;
  withheld.app().document.project.primarySource.radiationPattern =
      std::make_shared<const AntennaPattern>(shortDipolePatternData(), 1.0);
  // Everything else is prepared as for a drawn boundary, so this switch accounts for the missing
  // dashes.
  withheld.inputs.radioProducts = false;
  withheld.draw();
  EXPECT_FALSE(withheld.drawn(kNearField));
}

// A short-dipole pattern on the emitter of a frame that draws its labels; the radius its
// near-field boundary has on the plan at the current receiver's height.
float attachNearFieldPattern(LayerFrame& frame) {
  frame.drawLabels = true;
  Project& p = frame.app().document.project;
  p.polarizedAntennas = true;
  p.primarySource.radiationPattern =
      std::make_shared<const AntennaPattern>(shortDipolePatternData(), 1.0);
  const double reach = p.primarySource.radiationPattern->minimumDistance;
  const double dz = double(p.currentReceiver.position.z) - double(p.primarySource.height);
  // Needs a height difference no larger than the minimum distance, otherwise the root is not a
  // number.
  return float(std::sqrt(reach * reach - dz * dz));
}

// The note of the near-field boundary is read over the names around it: an object's or a room's
// name that would cover it gives way, the selected element's name does not.
TEST(PlanLayers, TheNearFieldNoteIsDrawnOverTheNamesAroundIt) {
  // The same red, green and blue as the dashes but with alpha 255 instead of 180, so the dashes
  // alone do not count as a drawn note.
  constexpr ImU32 kNoteText = IM_COL32(230, 196, 125, 255);
  const char* note = "Inside dashed boundary: direct RF field unavailable";
  enum class Under { sofa, selectedSofa, room };
  struct Case {
    const char* name;
    Under under;
    bool noteShown;
  };
  // The outcome follows the priorities: the note wins against an unselected sofa (0) and a room
  // (10) but loses to the selected sofa (100).
  const Case cases[] = {{"the sofa's name", Under::sofa, true},
                        {"the selected sofa's name", Under::selectedSofa, false},
                        {"the room's name", Under::room, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayerFrame frame;
    // The note is found by its English text, so the language has to be set before the frame is
    // drawn.
    InterfaceLanguage english(kEnglish);
    // The note starts where the boundary crosses the emitter's +y side.
    const float r = attachNearFieldPattern(frame);
    Project& p = frame.app().document.project;
    if (c.under == Under::room) {
      // The room's label point is needed to place the emitter, before draw() would refresh the
      // geometry itself.
      refreshPlanGeometry(frame.app().document.planGeometry, p);
      ASSERT_EQ(frame.app().document.planGeometry.geometry.rooms.size(), 1u);
      // With the emitter r before the label point in y, the boundary's +y crossing falls exactly
      // on the room's name, where the note starts.
      p.primarySource.pos = frame.app().document.planGeometry.geometry.rooms[0].label -
                            glm::vec2(0.0f, r);
      p.furniture[0].pos = {0.5f, 0.5f};  // out of the way
    } else {
      // Puts the +y crossing at (3, 3), the sofa's own position, so the note and the sofa's name
      // start within a few pixels of each other.
      p.primarySource.pos = {3.0f, 3.0f - r};
      p.furniture[0].pos = {3.0f, 3.0f};  // its name where the note goes
    }
    if (c.under == Under::selectedSofa) {
      frame.app().selection.selectedFurniture = 0;
      frame.app().selection.selectedId = p.furniture[0].id;
    }
    frame.draw();
    const auto noteItem = std::find_if(frame.labels.items.begin(), frame.labels.items.end(),
                                       [&](const LabelItem& item) { return item.text == note; });
    // The note stays in the list even when it is not drawn, so finding the item says nothing about
    // its visibility; the colour check below does.
    ASSERT_NE(noteItem, frame.labels.items.end());
    // Exactly one name or note gives way. Together with the next check this tells which: a missing
    // note is the hidden item itself, a visible one has displaced the name.
    EXPECT_EQ(frame.labels.hiddenCount, 1);
    EXPECT_EQ(frame.drawn(kNoteText), c.noteShown);
  }
}

// The note never covers a receiver's marker: below the boundary, or above it where a receiver
// lies below.
TEST(PlanLayers, TheNearFieldNoteLeavesTheReceiversInSight) {
  const char* note = "Inside dashed boundary: direct RF field unavailable";
  struct Case {
    const char* name;
    bool current;  // the current receiver, else a further one, under the note's place below
    bool above;
  };
  // The first case has both receivers out of the way. In the others one of them stands under the
  // note's usual place, and the flag says which.
  const Case cases[] = {{"no receiver below", true, false},
                        {"the current receiver below", true, true},
                        {"a further receiver below", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayerFrame frame;
    InterfaceLanguage english(kEnglish);
    const float r = attachNearFieldPattern(frame);
    Project& p = frame.app().document.project;
    p.primarySource.pos = {3.0f, 3.0f};
    // 0.5 m to the right of where the boundary crosses the emitter's +y side.
    const glm::vec3 below{3.5f, 3.0f + r + 0.1f, p.currentReceiver.position.z};
    const glm::vec3 aside{0.5f, 0.5f, p.currentReceiver.position.z};
    Receiver further = p.currentReceiver;
    // The copy needs an id of its own to count as another receiver.
    further.id = "further";
    p.currentReceiver.position = c.current && c.above ? below : aside;
    further.position = !c.current ? below : aside;
    p.extraReceivers = {further};
    frame.draw();
    const auto item = std::find_if(frame.labels.items.begin(), frame.labels.items.end(),
                                   [&](const LabelItem& i) { return i.text == note; });
    ASSERT_NE(item, frame.labels.items.end());
    const PlanTransform t = frame.transform();
    // Plan y grows down the screen, so the +y crossing is the lower of the two points.
    const glm::vec2 crossing = t.planToScreen(p.primarySource.pos + glm::vec2(0.0f, r));
    const glm::vec2 across = t.planToScreen(p.primarySource.pos - glm::vec2(0.0f, r));
    const glm::vec2 at{item->position.x, item->position.y};
    // Where the boundary crosses the emitter's +y side, else on its far side, clear of the
    // receiver.
    const glm::vec2 near = c.above ? across : crossing;
    const glm::vec2 far = c.above ? crossing : across;
    EXPECT_LT(glm::distance(at, near), 40.0f) << at.x << ", " << at.y;
    // The two crossings are 80r px apart, for example 64 px at r = 0.8 m. A note between them
    // could be within 40 px of both, so being near the right one does not by itself rule out the
    // other.
    EXPECT_GT(glm::distance(at, far), 40.0f) << at.x << ", " << at.y;
  }
}

TEST(PlanLayers, FieldProductsDrawnOnlyUnderTheirConditions) {
  // A 32-cell field over 0..8 x 0..8: 2 x 2 flow blocks, cells of 0.25 m.
  auto field = [] {
    // Meets the conditions for energy flow and flux lines as it stands, so a case takes one away
    // and expects the drawing to stop.
    PlanFieldProducts f;
    f.grid.cells = 32;
    f.grid.regionMin = {0.0f, 0.0f};
    f.grid.regionMax = {8.0f, 8.0f};
    f.grid.dx = f.grid.dy = 0.25f;
    f.energyFlow = true;
    // The 2 x 2 blocks are stored row by row, so index 1 is row 0, column 1. Entries 4 and 5 of a
    // block hold the flux along x and y, entry 7 the weight.
    f.flowBlocks.assign(4, {});
    f.flowBlocks[1][4] = 3.0f;  // block (0, 1): flux along +x, weight 1
    f.flowBlocks[1][7] = 1.0f;
    f.scatteringOpen = true;
    // Repeats the plan's second wall end for end. The flux lines belong to the wall as it was
    // measured, and a later case shows that moving one end by 1 mm is enough to drop them.
    f.measuredWall = test::wall("w2", {6, 0}, {6, 4});
    f.fluxSegments = {{5.5f, 1.0f, 0, 0, 0, 0, 0, 0}, {5.5f, 3.0f, 0, 0, 0, 0, 0, 0}};
    return f;
  };
  struct Case {
    const char* name;
    std::function<void(App&, PlanFieldProducts&)> setUp;
    ImU32 colour;
    bool drawn;
  };
  const Case cases[] = {
      {"energy flow", [](App&, PlanFieldProducts&) {}, kFlowArrow, true},
      {"energy flow without weights", [](App&, PlanFieldProducts& f) { f.flowBlocks[1][7] = 0.0f; },
       kFlowArrow, false},
      {"energy flow switched off", [](App&, PlanFieldProducts& f) { f.energyFlow = false; },
       kFlowArrow, false},
      {"energy flow in the clean view",
       [](App& a, PlanFieldProducts&) { a.viewSettings.clean = true; }, kFlowArrow, false},
      // Cells of 0.25 m: anything thinner than 0.75 m is unresolved, the 0.18 m walls too.
      {"resolution overlay",
       [](App& a, PlanFieldProducts&) { a.waveField.resolutionOverlay = true; }, kUnresolved, true},
      {"walls lower than the receiver are never outlined",
       [](App& a, PlanFieldProducts&) {
         a.waveField.resolutionOverlay = true;
         // Walls and openings are both lowered, so that neither can supply an outline at the
         // receiver's height.
         for (Wall& w : a.document.project.walls) w.height = 1.0f;
         for (Opening& o : a.document.project.openings) o.height = 0.8f;
       },
       kUnresolved, false},
      {"fine cells resolve the walls",
       [](App& a, PlanFieldProducts& f) {
         a.waveField.resolutionOverlay = true;
         // Three cells are now 0.03 m, well below the 0.18 m of the walls.
         f.grid.dx = f.grid.dy = 0.01f;
       },
       kUnresolved, false},
      {"a closed window is thinner than its wall",
       [](App& a, PlanFieldProducts& f) {
         a.waveField.resolutionOverlay = true;
         // The walls are resolved at this cell size, as the case before shows, so the outline can
         // come just from the closed window.
         f.grid.dx = f.grid.dy = 0.01f;
         a.document.project.openings[0].window = true;
         a.document.project.openings[0].open = false;
         a.document.project.openings[0].bottom = 0.9f;
         a.document.project.openings[0].height = 1.2f;
       },
       kUnresolved, true},
      {"unresolved caption",
       [](App& a, PlanFieldProducts& f) {
         a.waveField.resolutionOverlay = true;
         // Twice the 32 cells of the grid; the next case needs exactly 32 and shows that equality
         // counts as enough.
         f.neededCells = 64.0;
       },
       kCaptionBox, true},
      {"no caption when the cells suffice",
       [](App& a, PlanFieldProducts& f) {
         a.waveField.resolutionOverlay = true;
         f.neededCells = 32.0;
       },
       kCaptionBox, false},
      {"flux lines", [](App&, PlanFieldProducts&) {}, kIncidentFlux, true},
      {"the measured wall has moved",
       [](App& a, PlanFieldProducts&) { a.document.project.walls[1].b.y = 4.001f; }, kIncidentFlux,
       false},
      {"the scattering window is closed",
       [](App&, PlanFieldProducts& f) { f.scatteringOpen = false; }, kIncidentFlux, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayerFrame frame;
    frame.app().viewSettings.field = true;
    // The products go in before setUp, which edits them in place.
    frame.inputs.field = field();
    c.setUp(frame.app(), frame.inputs.field);
    frame.draw();
    EXPECT_EQ(frame.drawn(c.colour), c.drawn);
  }
}

TEST(PlanLayers, AFlowArrowPointsAlongTheFluxFromItsBlockCentre) {
  LayerFrame frame;
  frame.app().viewSettings.field = true;
  PlanFieldProducts& f = frame.inputs.field;
  f.grid.cells = 32;
  f.grid.dx = f.grid.dy = 0.25f;
  f.energyFlow = true;
  f.flowBlocks.assign(4, {});
  // Index 2 is row 1, column 0. A block is 16 cells or 4 m wide, so its centre is at cell 8 across
  // and cell 24 down.
  f.flowBlocks[2][5] = -2.0f;  // block (row 1, column 0): flux toward -y, weight 2
  f.flowBlocks[2][7] = 2.0f;
  frame.draw();
  const std::vector<ImVec2> arrow = frame.ui.verticesOfColour(kFlowArrow);
  ASSERT_FALSE(arrow.empty());
  // Centre (8 x 0.25, 24 x 0.25) m; the strongest block's arrow is 20 px long, toward -y.
  const glm::vec2 centre = frame.transform().planToScreen({2.0f, 6.0f});
  // Ordered by screen y, so top is the smaller value. The arrow starts at the block's centre and
  // rises from there; it is not centred on it.
  const auto [top, bottom] =
      std::minmax_element(arrow.begin(), arrow.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
  EXPECT_NEAR(bottom->y, centre.y, 2.0f);
  EXPECT_NEAR(top->y, centre.y - 20.0f, 2.0f);
  // The 6 px to either side leave room for the arrow's head while ruling out a slanted arrow.
  for (const ImVec2 v : arrow) EXPECT_NEAR(v.x, centre.x, 6.0f);
}

// One wall along y = 2 from x = 0 to 8 holding a closed window at fraction 0.25 and an open door
// at 0.75, listed door first, each 1 m wide, drawn at 60 px per m.
TEST(GpuPlanLayers, OpeningsInTheOrderOfTheirCentresAndDoorLeavesOnTheirSide) {
  GpuUiHarness ui(ImVec2(700, 400));
  App& app = ui.app();
  // Cleared so that the zoom and pan set below are the ones the plan is drawn with.
  app.plan.fitPlanRequested = false;
  app.plan.planZoom = 60.0f;
  app.plan.planPan = {60.0f, 40.0f};
  ui.draw = [](App& a) {
    TestWindow window("Main", ImVec2(700, 400), ImVec2(0, 0), ImGuiWindowFlags_NoScrollbar);
    planView(planViewRecords(a), {660.0f, 360.0f});
  };
  struct Case {
    const char* name;
    bool flip, reverseSwing;
    PlanPoint leafMiddle;  // hinged at the opening's end, one width long
  };
  // The door's centre is at 0.75 x 8 = 6 m, so it spans 5.5 to 6.5 m. Flipping moves the hinge
  // from the first end to the other, and reverse swing moves the leaf from y > 2 to y < 2. A 1 m
  // leaf standing across the wall has its middle 0.5 m from it.
  const Case cases[] = {{"plain", false, false, {5.5f, 2.5f}},
                        {"flipped", true, false, {6.5f, 2.5f}},
                        {"reverse swing", false, true, {5.5f, 1.5f}},
                        {"flipped, reverse swing", true, true, {6.5f, 1.5f}}};
  const PlanPoint leafPlaces[] = {{5.5f, 2.5f}, {6.5f, 2.5f}, {5.5f, 1.5f}, {6.5f, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = blankProject();
    p.walls = {test::wall("w", {0, 2}, {8, 2})};
    Opening door;
    door.id = "door";
    door.wall = "w";
    door.center = 0.75f;
    door.width = 1.0f;
    door.flip = c.flip;
    door.reverseSwing = c.reverseSwing;
    // Copies the door's wall, width and swing flags. The flags therefore change on the window too,
    // and the last loop checks that they have no effect there. Its span is 1.5 to 2.5 m.
    Opening window = door;
    window.id = "window";
    window.center = 0.25f;
    window.window = true;
    window.open = false;
    window.bottom = 0.9f;
    window.height = 1.2f;
    p.openings = {door, window};
    app.document.project = p;
    ui.frames(2);
    // The width has to match the harness window, because pixels are addressed as y times width
    // plus x.
    const Frame frame{ui.pixels(), 700};
    const PlanTransform transform{app.plan.planCanvasPos, app.plan};
    auto pixel = [&](PlanPoint q) {
      return glm::vec2(std::floor(transform.planToScreen(q).x),
                       std::floor(transform.planToScreen(q).y));
    };

    // Samples run along the wall: solid, window, solid, door, solid. Since the door is listed
    // first, cutting the wall in list order instead of by position would upset these pieces.
    EXPECT_LT(distance(frame.at(pixel({1.0f, 2.0f})), kWallRgb), 3.0f);
    EXPECT_LT(distance(frame.at(pixel({2.0f, 2.0f})), kWindowRgb), 3.0f);
    EXPECT_LT(distance(frame.at(pixel({4.0f, 2.0f})), kWallRgb), 3.0f);
    // An open door is drawn with thin lines, so the best pixel nearby is taken with a wide
    // tolerance. The wall's colour is about 138 away from the door's and cannot pass for it.
    EXPECT_LT(frame.nearest(pixel({6.0f, 2.0f}), kDoorRgb), 45.0f);
    EXPECT_GT(distance(frame.at(pixel({6.0f, 2.0f})), kWallRgb), 60.0f);
    EXPECT_LT(distance(frame.at(pixel({7.5f, 2.0f})), kWallRgb), 3.0f);
    for (const PlanPoint place : leafPlaces) {
      const bool leaf = place == c.leafMiddle;
      // Looks at all four possible places, so a leaf on the wrong side or a second leaf fails as
      // well. Bare canvas is about 256 away from the door's colour, far beyond 45.
      EXPECT_EQ(frame.nearest(pixel(place), kDoorRgb) < 45.0f, leaf) << place.x << ", " << place.y;
    }
    // A window never gets a leaf.
    for (const PlanPoint place : {PlanPoint{1.5f, 2.5f}, PlanPoint{2.5f, 2.5f},
                                  PlanPoint{1.5f, 1.5f}, PlanPoint{2.5f, 1.5f}})
      EXPECT_GT(frame.nearest(pixel(place), kDoorRgb), 100.0f);
  }
  ui.writeScreenshot("plan-openings");
}

TEST(GpuPlanLayers, TheTracingImageLiesUnderThePlanAtItsOpacity) {
  GpuUiHarness ui(ImVec2(700, 400));
  App& app = ui.app();
  app.plan.fitPlanRequested = false;
  app.plan.planZoom = 40.0f;
  app.plan.planPan = {40.0f, 20.0f};
  app.document.project = blankProject();
  // A plain 4 x 2 picture placed 8 m wide from (1, 1): it covers (1, 1)-(9, 5).
  app.tracing.tracingTexture = createGlTexture2d(4, 2, GlFormat::rgba8);
  // Four bytes for each of the 8 pixels. All have the same colour, so filtering between them
  // cannot change a sample.
  std::vector<std::uint8_t> red(4 * 2 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) {
    red[i] = 200;
    red[i + 1] = 40;
    red[i + 2] = 40;
    red[i + 3] = 255;
  }
  uploadGlTexture(app.tracing.tracingTexture, red.data());
  app.tracing.tracingLayer.origin = {1.0f, 1.0f};
  // Just the width is given in metres. Square pixels of 8 / 4 = 2 m make the picture 2 x 2 = 4 m
  // high.
  app.tracing.tracingLayer.width = 8.0f;
  app.tracing.tracingLayer.pixelsX = 4;
  app.tracing.tracingLayer.pixelsY = 2;
  ui.draw = [](App& a) {
    TestWindow window("Main", ImVec2(700, 400), ImVec2(0, 0), ImGuiWindowFlags_NoScrollbar);
    planView(planViewRecords(a), {660.0f, 360.0f});
  };
  struct Case {
    const char* name;
    bool visible;
    PlanPoint at;
    bool covered;
  };
  // The sample points lie midway between the 0.5 m grid lines, 10 px from the nearest one, so no
  // line tints them. The second is 0.25 m past the lower edge at y = 5 and would be covered if the
  // picture were stretched.
  const Case cases[] = {{"inside", true, {4.25f, 3.25f}, true},
                        {"below its square pixels", true, {4.25f, 5.25f}, false},
                        {"hidden", false, {4.25f, 3.25f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.tracing.tracingLayer.visible = c.visible;
    ui.frames(2);
    const Frame frame{ui.pixels(), 700};
    const glm::vec2 screen = PlanTransform{app.plan.planCanvasPos, app.plan}.planToScreen(c.at);
    // Opacity 0.35 is alpha 89 over the canvas.
    const Rgb expected = c.covered ? mix(kCanvasRgb, Rgb{200, 40, 40}, 89.0f / 255.0f) : kCanvasRgb;
    // A covered point reads about (82, 30, 36) against (19, 25, 34) for the canvas, so 3 units
    // allow for rounding without confusing the two.
    EXPECT_LT(distance(frame.at(glm::floor(screen)), expected), 3.0f);
  }
}

}  // namespace
}  // namespace pelk::testing
