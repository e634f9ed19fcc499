#pragma once
// The interface test harness: whole interface frames, headless, with the App's input record.
//
//   testing::UiHarness ui;                   // owns an App and an interface context with the
//                                            // real fonts; at most one harness at a time
//   bool saved = false;
//   ui.draw = [&](App& app) {                // what each frame draws: a panel, or any code
//     ui::Window window("Project");
//     if (ui::Button("Save")) saved = true;
//   };
//   ui.frames(2);                            // N frames
//   ui.clickItem("Save");                    // by English label, shown (translated) text or id
//   EXPECT_TRUE(saved);
//   ImVec2 corner = ui.item("Save").min;     // rectangles and identifiers of the last frame
//
// Input runs the frames it needs: moveMouse, press/release, click, doubleClick, drag, wheel,
// pressKey with modifiers, typeText; or set ui.app().input yourself and call frame(). Each
// frame copies the input record into the library, draws, checks that everything begun has
// ended (a failure names what is left open) and forgets the frame's clicks and presses. An
// exception from `draw` ends the frame the way the application's frame does, then reaches the
// test. TestWindow gives a widget a window of fixed place and size; verticesOfColour tells what
// the last frame drew in one colour; setDisplay changes the display for the next frames.
//
// GpuUiHarness (use it in suites named Gpu...) also renders each frame with the interface
// renderer into the App's back buffer on the headless GL context: pixels() reads the last frame
// back, writeScreenshot("name") writes it as a PNG into the folder PELK_TEST_SCREENSHOTS names
// (PELK_TEST_SCREENSHOTS=$PWD/screens ./build/tests/pelk_ui_tests --gtest_filter=Gpu...).
//
// Each harness starts from the program's start-up interface state (skin, layout flags, cards,
// remembered sections) and restores the interface language when it ends. For TEST_F, derive
// from UiTest or GpuUiTest, which hold a harness `ui`.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "render/imgui_renderer.hpp"
#include "ui/widgets/item_record.hpp"

namespace pelk::testing {

struct KeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

class UiHarness {
 public:
  explicit UiHarness(ImVec2 display = ImVec2(1280, 720));
  virtual ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  std::function<void(App&)> draw;

  App& app() { return *app_; }
  const App& app() const { return *app_; }
  ImVec2 display() const { return display_; }
  // The display size of the next frames (the window's drawable size).
  void setDisplay(ImVec2 size) { display_ = size; }
  int frameCount() const { return frameCount_; }
  // The duration of each following frame (1/60 s unless changed): interface time advances by it.
  void setFrameSeconds(float seconds) { frameSeconds_ = seconds; }

  void frame();
  void frames(int count);

  void moveMouse(ImVec2 to);
  void press(MouseButton button = MouseButton::left);
  void release(MouseButton button = MouseButton::left);
  void click(ImVec2 at, MouseButton button = MouseButton::left);
  void doubleClick(ImVec2 at);
  void drag(ImVec2 from, ImVec2 to, int steps = 4, MouseButton button = MouseButton::left);
  void wheel(ImVec2 at, float notches);
  void pressKey(int scancode, KeyModifiers modifiers = {});
  void typeText(std::string_view utf8);

  // Items of the last frame whose label (with or without its "##" part), shown text or the
  // identifier part after "##"/"###" is `key`; `window` narrows to one window by its title.
  const RecordedItem* findItem(std::string_view key, std::string_view window = {}) const;
  // The same, or an exception listing what was recorded.
  const RecordedItem& item(std::string_view key, std::string_view window = {}) const;
  const RecordedItem* findItem(ImGuiID id) const;
  const std::vector<RecordedItem>& items() const { return items_; }
  static ImVec2 centre(const RecordedItem& item);
  void clickItem(std::string_view key, std::string_view window = {});

  // Vertices of the last frame's draw lists drawn in exactly this colour.
  std::vector<ImVec2> verticesOfColour(ImU32 colour) const;

 protected:
  virtual void beforeFrame() {}
  virtual void afterRender() {}

 private:
  ImVec2 display_;
  std::unique_ptr<App> app_;
  std::vector<RecordedItem> items_;
  int frameCount_ = 0;
  float frameSeconds_ = 1.0f / 60.0f;
  std::int32_t language_;
};

// A window of fixed place and size for widget tests, without the minimum size and display
// clamping of ui::Begin.
class TestWindow {
 public:
  explicit TestWindow(const char* title, ImVec2 size = ImVec2(600, 400), ImVec2 pos = ImVec2(0, 0),
                      ImGuiWindowFlags flags = 0);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
};

class GpuUiHarness : public UiHarness {
 public:
  explicit GpuUiHarness(ImVec2 display = ImVec2(1280, 720));
  ~GpuUiHarness() override;

  // The last frame, RGBA with the top row first, display-sized.
  std::vector<std::uint8_t> pixels() const;
  // Writes the last frame as <PELK_TEST_SCREENSHOTS>/<name>.png; empty when the variable is
  // not set.
  std::filesystem::path writeScreenshot(std::string_view name) const;

 protected:
  void beforeFrame() override;
  void afterRender() override;

 private:
  ImguiRenderer backend_;
};

class UiTest : public ::testing::Test {
 protected:
  UiHarness ui;
};

class GpuUiTest : public ::testing::Test {
 protected:
  GpuUiHarness ui;
};

}  // namespace pelk::testing
