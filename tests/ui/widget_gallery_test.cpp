/*
 * Draws one fixed window of widgets under each skin and judges the result by its pixels. The test
 * sets the global skin, runs the harness until the layout settles, then reads the frame back as
 * one tile. Each tile must hold many distinct colours and the exact value of four accents. The
 * tiles are also pasted into one three-column image, which is written only when an environment
 * variable names a folder. The widget values live outside the loop, so one state object serves the
 * whole run.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "app/app_fixtures.hpp"
#include "interface/skin.hpp"
#include "platform/image_codec.hpp"
#include "platform/safe_file.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/colours.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

// The harness display, the gallery window and each cell of the final image share this size. The
// copy loop relies on it: a tile must hold 720 * 800 * 4 bytes.
constexpr int kTileWidth = 720;
constexpr int kTileHeight = 800;
constexpr int kColumns = 3;

// The widgets receive pointers to these fields, so the object must outlive the frames that draw
// it.
struct GalleryState {
  bool coverage = true;
  bool grid = false;
  bool snap = true;
  float opacity = 0.6f;
  int quality = 1;
  bool open = true;
};

void drawGallery(GalleryState& s) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(float(kTileWidth), float(kTileHeight)));
  ui::Window window(skinPreferenceName(currentSkin), nullptr,
                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                        ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
  brandHeader("1.2.0");
  ImGui::SameLine(140);
  segmentButton("2D plan", true);
  ImGui::SameLine();
  segmentButton("3D view", false);
  ImGui::SameLine();
  segmentButton("Split view", false);
  {
    PanelCard card("Icons", Icon::Tiles, false);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float cell = 33.0f;
    // Twenty icons go in a row at a 33 px pitch. Icon 23 lands in column 3 of row 1, at an offset
    // of (99, 33).
    for (int i = 0; i < kIconCount; ++i) {
      const ImVec2 at(origin.x + float(i % 20) * cell, origin.y + float(i / 20) * cell);
      drawIcon(i, at, 22.0f, ImGui::GetColorU32(accentColor(iconAccent(i))));
    }
    // The icons are placed by explicit coordinates, and this reserves 660 by 56 px for them. That
    // fits two rows, as the second ends at 33 + 22 = 55; more than 40 icons would need a taller
    // area.
    ImGui::Dummy(ImVec2(20 * cell, 2 * cell - 10.0f));
  }
  if (cardHeader("Display", Icon::View, true)) {
    toggleSwitch("Coverage", &s.coverage);
    ImGui::SameLine();
    toggleSwitch("Grid", &s.grid);
    ImGui::SameLine();
    ui::Checkbox("Snap to grid", &s.snap);
    ImGui::SetNextItemWidth(200);
    ui::SliderFloat("Opacity", &s.opacity, 0.0f, 1.0f, "%.2f");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(160);
    // The items are separated by null characters and the list ends with an empty item. Index 1
    // selects "Balanced".
    ui::Combo("Quality", &s.quality, "Fast\0Balanced\0Detailed\0\0");
    actionButton("Save");
    ImGui::SameLine();
    actionButton("Open project");
    ImGui::SameLine();
    actionButton("Add emitter");
    ImGui::SameLine();
    actionButton("Delete");
  }
  // Called whether or not the header reported an open card, so it stays outside the condition.
  endCard();
  ImGui::SetNextItemOpen(true, ImGuiCond_Always);
  if (sectionHeader("RECEIVER")) {
    const float levels[] = {-40.0f, -62.0f, -78.0f, -95.0f};
    for (const float level : levels) {
      // The four meters share the label "##meter"; pushing the level gives each its own
      // identifier.
      ImGui::PushID(int(level));
      signalMeter("##meter", level, ImVec2(124, 36));
      ImGui::PopID();
      ImGui::SameLine();
    }
    signalMeter("##none", std::nullopt, ImVec2(80, 36));
    helpNote("Move the receiver to compare rooms.", "The meter shows the received power.");
  }
  ui::SeparatorText("Legend");
  drawWaveLegend(ImGui::GetWindowDrawList(), ImGui::GetCursorScreenPos(), 340.0f, nullptr);
  ImGui::Dummy(ImVec2(340, 146));
}

// Writes the gallery of every skin side by side, and checks that each skin drew a full set of
// controls: many distinct colours, and the colours of its accents.
TEST(GpuWidgetGallery, EverySkinDrawsTheControlsAndIcons) {
  GpuUiHarness ui(ImVec2(kTileWidth, kTileHeight));
  InterfaceLanguage english(kEnglish);
  GalleryState state;
  inlineGuidance = true;
  ui.draw = [&](App&) { drawGallery(state); };
  // Rounds up, so a partly filled row still gets its space: 4 skins need (4 + 2) / 3 = 2 rows.
  const int rows = (kSkinCount + kColumns - 1) / kColumns;
  const int width = kTileWidth * kColumns;
  const int height = kTileHeight * rows;
  std::vector<std::uint8_t> gallery(std::size_t(width) * std::size_t(height) * 4, 0);
  for (int skin = 0; skin < kSkinCount; ++skin) {
    SCOPED_TRACE(kSkinNames[std::size_t(skin)].preference);
    currentSkin = static_cast<Skin>(skin);
    ui.frames(3);  // windows and their contents settle their sizes
    const std::vector<std::uint8_t> tile = ui.pixels();
    ui.writeScreenshot(std::string("widgets-") + kSkinNames[std::size_t(skin)].preference);
    std::set<std::uint32_t> colours;
    // Packs the first three bytes of each pixel, lowest byte first, and leaves out alpha, so
    // pixels that differ only in alpha count as one colour. The accent below is masked to the same
    // 24 bits.
    for (std::size_t i = 0; i < tile.size(); i += 4)
      colours.insert(std::uint32_t(tile[i]) | std::uint32_t(tile[i + 1]) << 8 |
                     std::uint32_t(tile[i + 2]) << 16);
    EXPECT_GT(colours.size(), 400u);  // text, icons, meters and frames, anti-aliased
    for (int accent = 0; accent < 4; ++accent) {
      const ImU32 packed = ImGui::GetColorU32(accentColor(accent));
      const std::uint32_t rgb = packed & 0xFFFFFF;
      EXPECT_TRUE(colours.count(rgb)) << "accent " << accent;
    }
    // Skin 4 goes to column 1 of row 1, so its top left corner is at (720, 800).
    const int x0 = (skin % kColumns) * kTileWidth;
    const int y0 = (skin / kColumns) * kTileHeight;
    // A gallery row is three tiles wide, so the rows of one tile are not contiguous there and must
    // be copied one at a time.
    for (int y = 0; y < kTileHeight; ++y) {
      std::copy_n(tile.begin() + std::ptrdiff_t(y) * kTileWidth * 4, kTileWidth * 4,
                  gallery.begin() + (std::ptrdiff_t(y0 + y) * width + x0) * 4);
    }
  }
  if (const char* folder = std::getenv("PELK_TEST_SCREENSHOTS"); folder && *folder) {
    const std::filesystem::path path = std::filesystem::path(folder) / "widget-gallery.png";
    std::filesystem::create_directories(path.parent_path());
    const std::vector<std::uint8_t> png =
        encodePng(gallery, std::uint32_t(width), std::uint32_t(height));
    replaceFileSafely(path,
                      std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }
}

}  // namespace
}  // namespace pelk::testing
