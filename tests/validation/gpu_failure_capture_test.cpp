/*
 * Checks the files a validation run leaves behind: an image and a text line when a UI check fails,
 * and a still image of a rendered scene. The fixture points the shared validation settings at a
 * temporary folder for the length of a test. The tests put known values into the application,
 * trigger the write, then compare the text exactly and read the bitmap header at fixed offsets.
 */
#include "validation/failure_capture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "app/scene_view.hpp"
#include "files/builtin_projects.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"
#include "ui/ui_harness.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, so the comparisons fail without an exception here.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Copies the bytes because a header field need not be aligned for an int. The caller must make
// sure that offset + 4 lies within the string. BMP fields are little-endian, so this assumes a
// little-endian machine.
std::int32_t field32(const std::string& bytes, size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

class GpuFailureCapture : public testing::GpuUiTest {
 protected:
  void SetUp() override {
    // The settings are shared between tests, so a copy is kept and put back in TearDown.
    saved = validationSettings();
    validationSettings().folder = folder.path;
  }
  void TearDown() override { validationSettings() = saved; }
  test::TempFolder folder;
  ValidationSettings saved;
};

TEST_F(GpuFailureCapture, UiFailureLeavesImageAndStateThenThrowsWithTheFrame) {
  App& app = ui.app();
  app.document.project.currentReceiver.position = {7.25f, 5.0f, 1.2f};
  app.waveField.fieldTime = 18.5f;
  app.mainWindow.barAnchors.reflectionsSwitch = {412.0f, 903.0f};
  simulatedCursor = {640.0f, 360.0f};
  ui.frame();
  // A check that holds must write nothing and not throw, which the empty folder confirms before
  // the failing call.
  dumpUiFailure(app, 7, true, "Never shown");
  EXPECT_TRUE(folder.names().empty());
  EXPECT_EQ(messageOf([&] { dumpUiFailure(app, 7, false, "Alt must bypass wall and object snapping"); }),
            "UI frame 7: Alt must bypass wall and object snapping");
  EXPECT_EQ(readFile(folder.path / "ui-failure.txt"),
            "Frame 7 reflections 1 paths 0 receiver 7.25,5 simulated 0 requested 18.5 mouse 640,360 "
            "target 412,903\n");
  const std::string bmp = readFile(folder.path / "ui-failure.bmp");
  // The fields read below end at byte 26, so a full 54-byte header makes both reads valid.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(field32(bmp, 18), int(ui.display().x));
  // A negative height in a BMP means that the rows are stored from the top down.
  EXPECT_EQ(field32(bmp, 22), -int(ui.display().y));
}

// The still image of a scene rendered at any size carries that size in its header.
TEST_F(GpuFailureCapture, ExportFrameBmpHeaderTakesTheRenderedSize) {
  App& app = ui.app();
  app.document.project = apartmentSample();
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}}) {
    SCOPED_TRACE(width);
    SceneRenderInputs inputs;
    inputs.width = width;
    inputs.height = height;
    inputs.view = sceneRenderView(ViewSettings{});
    app.renderer.renderScene(app.document.project, analyzePlan(app.document.project), inputs);
    const auto path = folder.path / "still.bmp";
    saveExportFrameBmp(app, path);
    const std::string bmp = readFile(path);
    // Four bytes per pixel leave no row padding: 640 by 480 gives 54 + 1,228,800 = 1,228,854
    // bytes. The second size overwrites the same file, so leftover or missing bytes would show
    // here.
    ASSERT_EQ(bmp.size(), 54u + size_t(width) * size_t(height) * 4);
    EXPECT_EQ(field32(bmp, 2), int(bmp.size()));
    EXPECT_EQ(field32(bmp, 18), width);
    EXPECT_EQ(field32(bmp, 22), -height);
  }
}

}  // namespace
}  // namespace pelk
