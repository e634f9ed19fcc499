// The "Receiver paths" window: contributions per emitter, the paths of the active one, and the
// wave clock moved to a chosen arrival.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/app_coverage.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "radio/ray_paths.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/receiver_paths.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kTitle = "Receiver paths";

// The test plan with a second router; the window is open.
struct GpuReceiverPathsWindow : GpuUiTest {
  InterfaceLanguage english{kEnglish};
  App& app = ui.app();
  GpuReceiverPathsWindow() {
    ui.setDisplay(ImVec2(1600, 900));
    ui.draw = [](App& a) { receiverPathsWindow(receiverPathsRecords(a)); };
    Project p = testPlan();
    p.primarySource.pos = {1.0f, 2.0f};
    p.currentReceiver.position = {4.5f, 2.5f, 1.2f};
    Source second = p.primarySource;
    second.id = "router-2";
    second.name = "Router 2";
    second.pos = {5.0f, 1.0f};
    p.extraSources.push_back(second);
    app.document.project = p;
    discardEdit(app.document);
    updateField(app);
    app.coverage.receiverPathsOpen = true;
  }
  // The numbers of one column, in row order.
  std::vector<double> column(std::string_view key) const {
    std::vector<double> values;
    for (const RecordedItem& item : ui.items())
      if (item.label == key && item.window.starts_with(kTitle)) values.push_back(std::stod(item.shown));
    return values;
  }
  std::vector<std::string> pathRows() const {
    std::vector<std::string> rows;
    for (const RecordedItem& item : ui.items())
      if (item.window.starts_with(kTitle) && item.label == item.shown && !item.shown.empty() &&
          std::isdigit(static_cast<unsigned char>(item.shown[0])))
        rows.push_back(item.shown);
    return rows;
  }
};

TEST_F(GpuReceiverPathsWindow, ListsEveryEmitterAndTheStrongestPathsOfTheActiveOne) {
  ASSERT_FALSE(app.coverage.receiverPaths.empty());
  ui.frames(2);
  const std::vector<double> shares = column("##share");
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_NEAR(shares[0] + shares[1], 100.0, 0.11);
  EXPECT_NE(ui.findItem("Router 2", kTitle), nullptr);
  EXPECT_TRUE(app.viewSettings.inspect);

  // Top 3 by default, strongest first and numbered; "All" at the weakest floor lists every one.
  const std::vector<std::string> top = pathRows();
  ASSERT_EQ(top.size(), std::min<std::size_t>(3, app.coverage.receiverPaths.size()));
  const std::vector<double> powers = column("##power");
  for (std::size_t i = 1; i < powers.size(); ++i) EXPECT_GE(powers[i - 1], powers[i]);
  EXPECT_EQ(top[0].substr(0, 3), "1. ");
  app.viewSettings.pathLimit = 0;
  ui.clickItem("Include weakest paths", kTitle);
  ui.frame();
  EXPECT_EQ(app.viewSettings.minimumPathDbm, -300.0f);
  EXPECT_EQ(pathRows().size(), strongestPathIndices(app.coverage.receiverPaths, 0, -300.0f).size());

  // A path chosen in the table is the selection, and its arrival is where the clock goes.
  ui.clickItem(pathRows().back(), kTitle);
  ui.frame();
  const int32_t chosen = app.coverage.selectedPath;
  const float length = app.coverage.receiverPaths[std::size_t(chosen)].length;
  EXPECT_EQ(chosen, strongestPathIndices(app.coverage.receiverPaths, 0, -300.0f).back());
  app.waveField.fieldPlaying = true;
  ui.clickItem("Go to selected arrival", kTitle);
  ui.frame();
  EXPECT_FALSE(app.waveField.fieldPlaying);
  EXPECT_NEAR(app.waveField.fieldTime, length / 0.29979247f, 1e-3f);
  EXPECT_GE(app.waveField.pulseDuration, app.waveField.fieldTime + 5.0f);
}

TEST_F(GpuReceiverPathsWindow, ChoosingAnEmitterMakesItActiveInOneUndoStep) {
  ui.frames(2);
  ui.clickItem("Router 2", kTitle);
  ui.frame();
  EXPECT_EQ(app.document.project.activeEmitter, 1);
  EXPECT_TRUE(app.document.modified);
  undo(app);
  EXPECT_EQ(app.document.project.activeEmitter, 0);
}

TEST_F(GpuReceiverPathsWindow, ASelectionBelowTheMinimumMovesToTheStrongestShown) {
  ui.frames(2);
  const std::vector<int32_t> all = strongestPathIndices(app.coverage.receiverPaths, 0, -300.0f);
  ASSERT_GE(all.size(), 2u);
  app.coverage.selectedPath = all.back();
  app.viewSettings.minimumPathDbm =
      app.coverage.receiverPaths[std::size_t(all.front())].power - 0.01f;
  ui.frame();
  EXPECT_EQ(app.coverage.selectedPath, all.front());
  // Above every path nothing is listed and the arrival cannot be chosen.
  app.viewSettings.minimumPathDbm = 0.0f;
  ui.frame();
  EXPECT_TRUE(pathRows().empty());
  const float before = app.waveField.fieldTime;
  ui.clickItem("Go to selected arrival", kTitle);
  ui.frame();
  EXPECT_EQ(app.waveField.fieldTime, before);
}

TEST_F(GpuReceiverPathsWindow, WithoutReceiverOrTransmitterItSaysSo) {
  app.document.project.extraSources.clear();
  app.document.project.primarySource.enabled = false;
  ui.frames(2);
  EXPECT_TRUE(column("##share").empty());
  EXPECT_NE(ui.findItem("No transmitting emitters.", kTitle), nullptr);
  app.document.project.hasReceiver = false;
  ui.frame();
  EXPECT_NE(ui.findItem("No receiver", kTitle), nullptr);
  EXPECT_EQ(ui.findItem("Displayed paths", kTitle), nullptr);
}

// In French the active emitter's name reads in the heading of its paths as text, never with the
// widget identifier that a label carries.
TEST_F(GpuReceiverPathsWindow, InFrenchThePathsHeadingNamesTheEmitterAsText) {
  InterfaceLanguage french{kFrench};
  std::string text;
  ui.draw = [&text](App& a) {
    text = loggedText([&a] { receiverPathsWindow(receiverPathsRecords(a)); });
  };
  ui.frames(2);
  EXPECT_TRUE(has(text, "Trajets de Routeur 1")) << text;
  EXPECT_FALSE(has(text, "###")) << text;
}

TEST(ReceiverPathLabels, NameTheSurfaceOfEachPath) {
  const InterfaceLanguage english{kEnglish};
  const Project p = testPlan();  // three walls
  struct Case {
    RadioPath path;
    int32_t rank;
    const char* label;
  };
  const Case cases[] = {
      {{.index = -1}, 0, "Direct"},
      {{.index = 1}, 2, "2. Wall 2 reflection"},
      {{.index = 0, .diffracted = true}, 0, "Wall 1 top diffraction"},
      {{.index = 3}, 0, "Floor reflection"},
      {{.index = 4}, 10, "10. Ceiling reflection"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathLabel(p, c.path, c.rank), c.label);
}

}  // namespace
}  // namespace pelk::testing
