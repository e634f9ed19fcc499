/*
 * Tests how a workspace layout is captured, validated, restored and reset. Requests are left as
 * flags and data in the preferences, and applyPendingLayout carries them out between two frames,
 * clearing each request as it goes. The tests therefore change state, call it directly, and then
 * look at the window placements, the application fields and the preferences file. The fixture
 * gives each test its own temporary folder, and the presence or content of the file there shows
 * whether a change was saved.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app_fixtures.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences.hpp"
#include "interface/remembered_sections.hpp"
#include "platform/safe_file.hpp"
#include "temp_folder.hpp"
#include "ui/main_views.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Six names, one more than the five steps of the cascade, so the reset test can see it wrap round.
constexpr const char* kWindowNames[] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};

// Returns (-1, -1) when no placement is found for the name, so a comparison with a real place
// fails instead of dereferencing nothing.
ImVec2 placeOf(const char* name) {
  const auto placed = findWindowPlacement(name);
  return placed ? placed->pos : ImVec2(-1.0f, -1.0f);
}
ImVec2 sizeOf(const char* name) {
  const auto placed = findWindowPlacement(name);
  return placed ? placed->size : ImVec2(-1.0f, -1.0f);
}

// Floating windows first placed down the display, the first with a remembered section.
void drawWindows(int count, bool* sectionOpen = nullptr) {
  for (int i = 0; i < count; ++i) {
    // Applied on first use only, so a later drag, restore or reset is not undone by the next
    // frame. The third window starts at (160, 100).
    ImGui::SetNextWindowPos(ImVec2(100.0f + 30.0f * float(i), 60.0f + 20.0f * float(i)),
                            ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(440.0f, 200.0f), ImGuiCond_FirstUseEver);
    ui::Window window(kWindowNames[i]);
    if (i == 0 && window) {
      // `sectionOpen` is written only while the first window is drawn with its contents showing;
      // at other times it keeps the last value.
      const bool open = ui::CollapsingHeader("Display");
      if (sectionOpen) *sectionOpen = open;
    }
  }
}

// The member order matters: the folder exists before the harness, and `app` is bound to the
// harness's own application. Destruction runs in reverse, so the harness goes before the folder.
struct LayoutTest : ::testing::Test {
  test::TempFolder temp;
  UiHarness ui;
  App& app = ui.app();
  LayoutTest() { loadPreferences(app, temp.path / "preferences.json"); }
  // Reads the file from disk each time, so it shows what was really saved rather than what is held
  // in memory. Parsing throws if the content is not valid JSON.
  json savedPreferences() const {
    return json::parse(readFileBytes(temp.path / "preferences.json", 1u << 26));
  }
};

// Captures one arrangement, changes each part of it to a different value, then restores it. A part
// that the restore skipped would keep the second value and fail its check.
TEST_F(LayoutTest, ARestoredLayoutPutsWindowsSectionsAndSettingsBack) {
  bool sectionOpen = false;
  ui.draw = [&](App&) { drawWindows(2, &sectionOpen); };
  ui.frames(2);
  // Moves by (200, 100), which takes the window from (100, 60) to (300, 160).
  ui.drag(ImVec2(110.0f, 70.0f), ImVec2(310.0f, 170.0f));  // the first window's title bar
  ui.clickItem("Display");
  ASSERT_TRUE(sectionOpen);
  const ImVec2 first = placeOf("First");
  const ImVec2 second = placeOf("Second");
  EXPECT_EQ(first.x, 300.0f);
  app.mainWindow.sidebarWidth = 600.0f;
  accordion = true;
  app.mainWindow.viewMode = ViewMode::scene;
  app.help.helpWindowOpen = true;
  app.sampleLibrary.samplesOpen = false;
  const json layout = captureLayout(app);
  EXPECT_TRUE(isValidLayout(layout));

  // Everything moves on ...
  ui.drag(ImVec2(310.0f, 170.0f), ImVec2(510.0f, 270.0f));
  ui.clickItem("Display");
  EXPECT_FALSE(sectionOpen);
  app.mainWindow.sidebarWidth = 300.0f;
  accordion = false;
  // A nonzero value, so that the check for 0 after the restore shows it was cleared.
  accordionOpenId = 7;
  app.mainWindow.viewMode = ViewMode::plan;
  app.help.helpWindowOpen = false;
  app.sampleLibrary.samplesOpen = true;

  // ... until the layout is restored, between two frames.
  *app.preferences.pendingLayout = layout;
  app.preferences.pendingLayoutSet = true;
  applyPendingLayout(app.preferences, app.mainWindow, layoutCommands(app));
  EXPECT_FALSE(app.preferences.pendingLayoutSet);
  // The section state is only written while drawing, so a frame must run before it can be checked.
  ui.frame();
  EXPECT_EQ(placeOf("First").x, first.x);
  EXPECT_EQ(placeOf("First").y, first.y);
  EXPECT_EQ(placeOf("Second").x, second.x);
  EXPECT_TRUE(sectionOpen);
  EXPECT_EQ(app.mainWindow.sidebarWidth, 600.0f);
  EXPECT_TRUE(accordion);
  EXPECT_EQ(accordionOpenId, 0u);
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::scene);
  EXPECT_TRUE(app.help.helpWindowOpen);
  EXPECT_FALSE(app.sampleLibrary.samplesOpen);
  EXPECT_EQ(savedPreferences()["sidebarWidth"], 600.0);
  app.help.helpWindowOpen = false;
}

// Starts from one valid layout and changes a single key per case, so a rejection can only come
// from that key. The "extra" entry shows that unknown keys do not make a layout invalid.
TEST(WorkspaceLayout, OnlyCompleteLayoutsWithinTheirLimitsAreValid) {
  const json valid = {{"ini", ""},        {"width", 380.0},        {"accordion", false},
                      {"view", 2},        {"windows", {{"help", true}}},
                      {"sections", {{"1:2", false}}}, {"extra", "ignored"}};
  // Both helpers work on a copy, which leaves the base layout intact for the following cases.
  auto with = [&](const char* key, json value) {
    json layout = valid;
    layout[key] = std::move(value);
    return layout;
  };
  auto without = [&](const char* key) {
    json layout = valid;
    layout.erase(key);
    return layout;
  };
  json manySections = json::object();
  // The loop includes the limit itself, so it makes one section more than is allowed.
  for (std::size_t i = 0; i <= kMaxRememberedSections; ++i) manySections[std::to_string(i)] = true;
  struct Case {
    const char* name;
    json layout;
    bool valid;
  };
  // Limits are tested from both sides where the exact edge matters, as with keys of 79 and 80
  // bytes. Types count as well as values: the JSON library stores 1.0 as a floating-point number,
  // so it fails where an integer view is required.
  const Case cases[] = {
      {"complete", valid, true},
      {"not an object", json::array(), false},
      {"no ini", without("ini"), false},
      {"ini too long", with("ini", std::string(kMaxLayoutTextBytes + 1, 'x')), false},
      {"ini at the limit", with("ini", std::string(kMaxLayoutTextBytes, 'x')), true},
      {"width 249", with("width", 249), false},
      {"width 4000", with("width", 4000), true},
      {"width text", with("width", "wide"), false},
      {"accordion number", with("accordion", 0), false},
      {"view written with a point", with("view", 1.0), false},
      {"view 3", with("view", 3), false},
      {"view -1", with("view", -1), false},
      {"no windows", without("windows"), false},
      {"a window that is not boolean", with("windows", {{"help", 1}}), false},
      {"sections not an object", with("sections", json::array()), false},
      {"a section that is not boolean", with("sections", {{"1:2", "open"}}), false},
      {"too many sections", with("sections", manySections), false},
      {"a section key of 79 bytes", with("sections", {{std::string(79, 'k'), true}}), true},
      {"a section key of 80 bytes", with("sections", {{std::string(80, 'k'), true}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isValidLayout(c.layout), c.valid);
  }
}

// A layout is accepted or refused as a whole. The request is cleared and its data set to null even
// on refusal, so the same bad layout is not tried again on the next frame.
TEST_F(LayoutTest, AnInvalidLayoutIsDroppedWithoutChangingAnything) {
  json layout = captureLayout(app);
  layout["view"] = 1.0;
  *app.preferences.pendingLayout = layout;
  app.preferences.pendingLayoutSet = true;
  // Set after the capture, so that a restore that got as far as the width before refusing the view
  // would be noticed.
  app.mainWindow.sidebarWidth = 500.0f;
  applyPendingLayout(app.preferences, app.mainWindow, layoutCommands(app));
  EXPECT_FALSE(app.preferences.pendingLayoutSet);
  EXPECT_TRUE(app.preferences.pendingLayout->is_null());
  EXPECT_EQ(app.mainWindow.sidebarWidth, 500.0f);
  EXPECT_FALSE(fs::exists(temp.path / "preferences.json"));
}

TEST_F(LayoutTest, ALayoutTooLargeToRestoreIsRefusedAtCapture) {
  for (std::size_t i = 0; i <= kMaxRememberedSections; ++i) rememberedSections[std::to_string(i)] = true;
  EXPECT_THROW(captureLayout(app), std::runtime_error);
  // Removing one entry leaves exactly the maximum number of sections, which must still be
  // accepted.
  rememberedSections.erase("0");
  EXPECT_NO_THROW(captureLayout(app));
}

TEST_F(LayoutTest, ResetClosesTheWindowsAndCascadesThem) {
  ui.draw = [](App&) { drawWindows(6); };
  // The windows must have been drawn before the reset, as it is their existing placements that get
  // rearranged.
  ui.frames(2);
  // Assigning through a const element works because `open` refers to the application's own state;
  // the element is not a detached copy.
  for (const WindowFlag& flag : windowFlags(app)) flag.open = true;
  rememberedSections["1:2"] = true;
  app.mainWindow.viewMode = ViewMode::plan;
  app.mainWindow.sidebarWidth = 700.0f;
  app.preferences.layoutResetRequested = true;
  applyPendingLayout(app.preferences, app.mainWindow, layoutCommands(app));

  for (const WindowFlag& flag : windowFlags(app))
    EXPECT_EQ(flag.open, flag.name == "workspace") << flag.name;
  EXPECT_EQ(app.mainWindow.sidebarWidth, kDefaultSidebarWidth);
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::split);
  EXPECT_TRUE(accordion);
  EXPECT_TRUE(rememberedSections.empty());
  EXPECT_FALSE(app.preferences.layoutResetRequested);
  // In the library's window order, five steps down and back: the sixth is where the first is.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(kWindowNames[i]);
    // The fourth window is three steps along, at (40 + 72, 90 + 72) = (112, 162). The sixth has i
    // % 5 = 0 and returns to (40, 90). No frame runs before these checks, so the reset itself must
    // have moved the windows.
    const float step = 24.0f * float(i % 5);
    EXPECT_EQ(placeOf(kWindowNames[i]).x, 40.0f + step);
    EXPECT_EQ(placeOf(kWindowNames[i]).y, 90.0f + step);
    EXPECT_EQ(sizeOf(kWindowNames[i]).x, 600.0f);
    EXPECT_EQ(sizeOf(kWindowNames[i]).y, 520.0f);
  }
  EXPECT_EQ(savedPreferences()["openWindows"]["workspace"], true);

  // A display too small for the usual size takes a smaller one.
  ui.setDisplay(ImVec2(1000.0f, 600.0f));
  // Runs a frame with the new display size before the second reset is requested.
  ui.frame();
  app.preferences.layoutResetRequested = true;
  applyPendingLayout(app.preferences, app.mainWindow, layoutCommands(app));
  // Only the height gives way here: 600 px still fits a display 1000 px wide, while 520 px becomes
  // 480 on one 600 px high.
  EXPECT_EQ(sizeOf("Sixth").x, 600.0f);
  EXPECT_EQ(sizeOf("Sixth").y, 480.0f);
  for (const WindowFlag& flag : windowFlags(app)) flag.open = false;
}

// No frame is run, so the checks see the effect of the call alone. The font becomes 17 * 1.25 =
// 21.25 px while the global scale stays at 1; with both raised, the text would be enlarged twice.
TEST_F(LayoutTest, TheTextScaleIsAppliedBeforeTheNextFrame) {
  app.preferences.textScale = 1.25f;
  app.preferences.textScaleChanged = true;
  applyPendingLayout(app.preferences, app.mainWindow, layoutCommands(app));
  EXPECT_FALSE(app.preferences.textScaleChanged);
  // The atlas is drawn again at the larger size rather than scaled.
  EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 1.0f);
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, 17.0f * 1.25f);
  EXPECT_EQ(ImGui::GetIO().Fonts->TexID, nullptr);  // uploaded again before the next frame
  EXPECT_FALSE(fs::exists(temp.path / "preferences.json"));  // not a layout change
}

}  // namespace
}  // namespace pelk::testing
