#include "ui/widgets/icons.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

TEST(ActionIcon, TheEnglishLabelChoosesThePictogram) {
  struct Case {
    const char* label;
    int icon;
  };
  const Case cases[] = {
      {"Delete wall", Icon::Delete},
      {"Remove", Icon::Delete},
      {"Clear selection", Icon::Delete},
      {"-", Icon::Delete},
      {"Close", Icon::Cancel},
      {"Stop export", Icon::Pause},
      {"Reset view", Icon::Restart},  // reset is tested before view
      {"Download CSV", Icon::Export},
      {"Capture", Icon::Save},
      {"Save", Icon::Save},
      {"Import floor plan", Icon::Open},
      {"Why this signal?", Icon::Inspect},
      {"Walkthrough", Icon::Route},
      {"Run study", Icon::Play},
      {"Samples", Icon::Play},
      {"Reception dashboard", Icon::Chart},  // dashboard comes before reception
      {"Add emitter", Icon::Emitter},        // emitter comes before add
      {"Place receiver", Icon::Receiver},
      {"Furniture library", Icon::Furniture},
      {"Show grid", Icon::Grid},  // grid comes before show
      {"Measure between points", Icon::Measure},
      {"Add note", Icon::Text},
      {"Name a room", Icon::Room},
      {"Scene selector", Icon::Layers},
      {"Wall layers", Icon::Layers},
      {"Structure", Icon::Wall},
      {"Preview", Icon::View},  // "preview" holds "view"
      {"Coverage colors", Icon::Chart},
      {"Palette", Icon::Palette},
      {"Repeat", Icon::Time},
      {"Use camera tour", Icon::Fit},  // camera comes before "use "
      {"Use selection", Icon::Confirm},
      {"Apply", Icon::Confirm},
      {"Email address", Icon::Add},  // "address" holds "add"
      {"New project", Icon::Add},
      {"+", Icon::Add},
      {"++", Icon::Settings},
      {"", Icon::Settings},
      {nullptr, Icon::Settings},
      {"SAVE AS", Icon::Save},  // compared in lower case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label ? c.label : "(null)");
    EXPECT_EQ(actionIcon(c.label), c.icon);
  }
}

TEST(IconAccent, EmittersReceiversAndFurnitureHaveTheirRoles) {
  for (int icon = -1; icon <= kIconCount; ++icon) {
    const int expected = icon == Icon::Emitter                           ? 2
                         : icon == Icon::Receiver || icon == Icon::Chart ? 3
                         : icon == Icon::Furniture                       ? 1
                                                                         : 0;
    EXPECT_EQ(iconAccent(icon), expected) << icon;
  }
}

constexpr float kIconSize = 40.0f;
constexpr float kCell = 64.0f;
constexpr int kPerRow = 16;

ImVec2 iconBox(int slot) {
  return ImVec2(12.0f + float(slot % kPerRow) * kCell, 12.0f + float(slot / kPerRow) * kCell);
}

// Every code, and two codes that draw nothing, each white in its own cell of the back buffer.
TEST(GpuIcons, EachIconDrawsInsideItsBoxAndNoneAlike) {
  GpuUiHarness ui(ImVec2(kPerRow * kCell + 24, 4 * kCell + 24));
  const int codes[] = {-1, kIconCount};
  ui.draw = [&](App&) {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    for (int icon = 0; icon < kIconCount; ++icon)
      drawIcon(list, icon, iconBox(icon), kIconSize, IM_COL32_WHITE);
    for (int i = 0; i < 2; ++i)
      drawIcon(list, codes[i], iconBox(kIconCount + i), kIconSize, IM_COL32_WHITE);
  };
  ui.frame();
  ui.writeScreenshot("icons");
  const std::vector<std::uint8_t> rgba = ui.pixels();
  const int width = int(ui.display().x);
  // Strokes are centred on the outline: half their width (3.2 px at 40 px) and the
  // anti-aliasing fringe may lie past the box.
  const float margin = std::max(0.08f * kIconSize, 1.3f) / 2 + 1.0f;
  std::vector<std::vector<bool>> shapes;
  for (int slot = 0; slot < kIconCount + 2; ++slot) {
    SCOPED_TRACE(slot < kIconCount ? slot : codes[slot - kIconCount]);
    const ImVec2 box = iconBox(slot);
    int inside = 0, outside = 0;
    std::vector<bool> shape;
    for (int y = int(box.y - 12); y < int(box.y + kCell - 12); ++y) {
      for (int x = int(box.x - 12); x < int(box.x + kCell - 12); ++x) {
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
        const bool lit = rgba[i] > 60;  // the clear colour is near black
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        const bool inBox = px >= box.x - margin && px <= box.x + kIconSize + margin &&
                           py >= box.y - margin && py <= box.y + kIconSize + margin;
        if (lit) ++(inBox ? inside : outside);
        shape.push_back(lit);
      }
    }
    EXPECT_EQ(outside, 0);
    if (slot < kIconCount) {
      EXPECT_GT(inside, 60);
    } else {
      EXPECT_EQ(inside, 0);
    }
    shapes.push_back(shape);
  }
  // The restart arrow is the undo arrow; every other pictogram is its own.
  for (int a = 0; a < kIconCount; ++a) {
    for (int b = a + 1; b < kIconCount; ++b) {
      const bool same = shapes[std::size_t(a)] == shapes[std::size_t(b)];
      EXPECT_EQ(same, a == Icon::Undo && b == Icon::Restart) << a << " and " << b;
    }
  }
}

}  // namespace
}  // namespace pelk::testing
