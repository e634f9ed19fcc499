// The furniture library window and the furniture editor through whole interface frames.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/furniture_catalogue.hpp"
#include "ui/floating_windows.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/furniture_library.hpp"
#include "ui/plan_editing_fixture.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

constexpr int kScancodeA = 4;

void search(UiHarness& ui, std::string_view text) {
  ui.clickItem("Search");
  ui.pressKey(kScancodeA, {.ctrl = true});
  ui.typeText(text);
  ui.frame();
}

class FurnitureLibrary : public UiTest {
 public:
  FurnitureLibrary() {
    ui.setDisplay(ImVec2(1200, 900));
    ui.draw = [](App& app) {
      ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Always);
      furnitureLibrary(app.furnitureEditing, app.plan, app.document, app.video, app.renderer);
    };
    app().furnitureEditing.furnitureLibraryOpen = true;
    ui.frames(2);
  }
  App& app() { return ui.app(); }
  // The kinds of the tiles of the last frame, in drawing order.
  std::vector<int32_t> tiles() const {
    std::vector<int32_t> kinds;
    for (const RecordedItem& item : ui.items())
      for (int32_t kind = 0; kind < kFurnitureKindCount; ++kind)
        if (item.label == kFurnitureKinds[std::size_t(kind)].name) kinds.push_back(kind);
    return kinds;
  }
};

TEST_F(FurnitureLibrary, TilesFollowTheKindOrderOfTheLanguageWithoutAuto) {
  for (const std::int32_t language : {kFrench, kEnglish}) {
    SCOPED_TRACE(language);
    InterfaceLanguage shown(language);
    ui.frame();
    std::vector<int32_t> expected;
    for (const int32_t kind : furnitureKindOrder(translate))
      if (kind != 0) expected.push_back(kind);
    EXPECT_EQ(tiles(), expected);
    EXPECT_EQ(app().furnitureEditing.libraryTileCenters[0], glm::vec2(0.0f, 0.0f));
    EXPECT_NE(ui.findItem("Box"), nullptr);
  }
}

TEST_F(FurnitureLibrary, AnUpperCaseSearchFindsTheFridgeInFrenchAndArmsIt) {
  InterfaceLanguage french(kFrench);
  search(ui, "REFRI");
  EXPECT_EQ(tiles(), std::vector<int32_t>{7});
  const RecordedItem& fridge = ui.item(translate("Fridge"));
  EXPECT_EQ(fridge.shown, "Réfrigérateur");
  const float width = fridge.max.x - fridge.min.x;
  EXPECT_EQ(app().furnitureEditing.libraryTileCenters[7],
            glm::vec2(fridge.min.x + width / 2.0f, fridge.min.y + 45.0f));
  EXPECT_EQ(app().furnitureEditing.libraryTileCenters[2], glm::vec2(0.0f, 0.0f));  // filtered out

  app().plan.tool = 1;
  app().plan.wallChainActive = true;
  ui.clickItem("Fridge");
  EXPECT_EQ(app().plan.armedObjectKind, 7);
  EXPECT_EQ(app().plan.tool, 0);
  EXPECT_FALSE(app().plan.wallChainActive);
  EXPECT_FALSE(app().furnitureEditing.furnitureLibraryOpen);
  ui.frame();
  EXPECT_EQ(ui.findItem("Fridge"), nullptr);
  EXPECT_EQ(app().furnitureEditing.libraryTileCenters[7], glm::vec2(0.0f, 0.0f));
}

TEST_F(FurnitureLibrary, ASearchThatNothingMatchesShowsNoTile) {
  search(ui, "zzz");
  EXPECT_TRUE(tiles().empty());
  search(ui, "é");  // folded like the names: every name with an e or an é
  const std::vector<int32_t> shown = tiles();
  EXPECT_NE(std::find(shown.begin(), shown.end(), 7), shown.end());
  EXPECT_LT(shown.size(), std::size_t(kFurnitureKindCount - 1));
}

TEST_F(FurnitureLibrary, AFullProjectOrAnExportLeavesTheTilesUnclickable) {
  struct Case {
    const char* name;
    std::size_t objects;
    bool exporting;
  };
  const Case cases[] = {{"256 objects", 256, false}, {"an export runs", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().document.project.furniture.assign(c.objects, FurnitureObject{});
    app().video.exportRunning = c.exporting;
    ui.frame();
    EXPECT_EQ(tiles().size(), std::size_t(kFurnitureKindCount - 1));  // drawn
    ui.clickItem("Sofa");
    EXPECT_EQ(app().plan.armedObjectKind, -1);
    EXPECT_TRUE(app().furnitureEditing.furnitureLibraryOpen);
  }
}

TEST(FurnitureLibraryGrid, ColumnsOfAtLeast150PixelsEightApart) {
  struct Case {
    float available;
    int columns;
    float width;
  };
  const Case cases[] = {{299.0f, 1, 299.0f}, {300.0f, 2, 146.0f}, {100.0f, 1, 100.0f},
                        {460.0f, 3, 148.0f}, {532.0f, 3, 172.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available);
    const LibraryTileGrid grid = libraryTileGrid(c.available);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_FLOAT_EQ(grid.width, c.width);
  }
}

// The whole road: the library arms the fridge and the next plan click places it there.
TEST_F(PlanEditing, TheLibraryArmsAKindThatTheNextPlanClickPlaces) {
  InterfaceLanguage french(kFrench);
  load(boxRoom());
  app().furnitureEditing.furnitureLibraryOpen = true;
  ui.frame();
  search(ui, "REFRI");
  ui.clickItem(translate("Fridge"));
  ASSERT_EQ(app().plan.armedObjectKind, 7);
  ui.frame();
  click({2.0f, 1.5f});
  ASSERT_EQ(app().document.project.furniture.size(), 1u);
  const FurnitureObject& fridge = app().document.project.furniture[0];
  EXPECT_EQ(fridge.appearance, 7);
  EXPECT_EQ(fridge.name, "Réfrigérateur");
  EXPECT_NEAR(fridge.pos.x + fridge.size.x / 2.0f, 2.0f, 1e-4f);
  EXPECT_NEAR(fridge.pos.y + fridge.size.y / 2.0f, 1.5f, 1e-4f);
  EXPECT_EQ(app().plan.armedObjectKind, -1);
  EXPECT_EQ(app().selection.selectedFurniture, 0);
  EXPECT_EQ(undoCount(), 1u);
}

// Every tile shows its pictogram, drawn from the uploaded pictures, in a dark and a light skin.
TEST(GpuFurnitureLibrary, EveryTileShowsItsPictogramInTwoSkins) {
  const ImVec2 display(1000, 1200);  // every tile without scrolling
  GpuUiHarness ui(display);
  InterfaceLanguage french(kFrench);
  ui.draw = [&](App& app) {
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    if (ui::FindWindowByName("Furniture library"))
      ImGui::SetWindowSize(translateLabel("Furniture library"), display);
    furnitureLibrary(app.furnitureEditing, app.plan, app.document, app.video, app.renderer);
  };
  ui.app().furnitureEditing.furnitureLibraryOpen = true;
  for (const Skin skin : {Skin::graphite, Skin::light}) {
    SCOPED_TRACE(skinPreferenceName(skin));
    currentSkin = skin;
    ui.frames(3);
    const std::vector<std::uint8_t> pixels = ui.pixels();
    const auto rgb = [&](int x, int y) {
      const std::size_t i = (std::size_t(y) * std::size_t(display.x) + std::size_t(x)) * 4;
      return std::uint32_t(pixels[i]) | std::uint32_t(pixels[i + 1]) << 8 |
             std::uint32_t(pixels[i + 2]) << 16;
    };
    for (int32_t kind = 1; kind < kFurnitureKindCount; ++kind) {
      SCOPED_TRACE(kFurnitureKinds[std::size_t(kind)].name);
      const glm::vec2 centre = ui.app().furnitureEditing.libraryTileCenters[std::size_t(kind)];
      ASSERT_NE(centre, glm::vec2(0.0f, 0.0f));
      const RecordedItem& tile = ui.item(kFurnitureKinds[std::size_t(kind)].name);
      const std::uint32_t background = rgb(int(tile.min.x) + 4, int(tile.min.y) + 4);
      int drawn = 0;
      for (int y = int(tile.min.y) + 9; y < int(tile.min.y) + 78; ++y)
        for (int x = int(tile.min.x) + 14; x < int(tile.max.x) - 14; ++x)
          drawn += rgb(x, y) != background;
      EXPECT_GT(drawn, 600);
    }
    ui.writeScreenshot(std::string("furniture-library-") + skinPreferenceName(skin));
  }
}

}  // namespace
}  // namespace pelk::testing
