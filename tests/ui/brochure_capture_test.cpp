#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "model/project.hpp"
#include "platform/safe_file.hpp"
#include "shell/shell_process.hpp"
#include "ui/brochure_capture.hpp"
#include "ui/ui_harness.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// The run's frames as the main loop has them: the staging before the interface frame, the
// stage's files once it is rendered.
class BrochureRun : public testing::GpuUiHarness {
 public:
  explicit BrochureRun(const fs::path& folder) : GpuUiHarness(ImVec2(1500, 940)) {
    app().brochure.brochureFolder = folder;
    draw = [this](App& a) {
      driveBrochureCapture(brochureCaptureRecords(a, brochureCommands(a)), frame_);
      a.frame();
    };
  }
  void runTo(int32_t last) {
    while (frame_ <= last) {
      frame();
      ++frame_;
    }
  }

 protected:
  void afterRender() override {
    GpuUiHarness::afterRender();
    captureBrochureFrame(brochureCaptureRecords(app(), brochureCommands(app())), frame_);
  }

 private:
  int32_t frame_ = 0;
};

struct BmpSize {
  std::int32_t width = 0, height = 0;
  std::uint16_t bits = 0;
};
BmpSize bmpSize(const std::string& bmp) {
  BmpSize s;
  if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0) return s;
  std::memcpy(&s.width, bmp.data() + 18, 4);
  std::memcpy(&s.height, bmp.data() + 22, 4);
  std::memcpy(&s.bits, bmp.data() + 28, 2);
  return s;
}

class GpuBrochureCapture : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    // The run opens the showcase samples from the program's folder.
    fs::create_directory_symlink(fs::path(PELK_SOURCE_DIR) / "examples", "examples");
  }
};

TEST_F(GpuBrochureCapture, TheFirstStagesShowTheFrenchShowcaseAndWriteTheirFiles) {
  BrochureRun run(folder_ / "brochure");
  App& app = run.app();
  run.runTo(14);
  const fs::path qa = folder_ / "brochure" / "qa";

  // Stage 0: the apartment as a French showcase, in French, in split view.
  EXPECT_EQ(interfaceLanguage, 0);
  EXPECT_EQ(app.document.project.name, "Appartement de d\xC3\xA9monstration");
  EXPECT_EQ(app.document.project.primarySource.name, "Routeur du s\xC3\xA9jour");
  EXPECT_EQ(app.document.project.currentReceiver.name,
            "R\xC3\xA9"
            "cepteur du bureau");
  ASSERT_EQ(app.document.project.notes.size(), 3u);
  EXPECT_EQ(app.document.project.notes[0].text,
            "Pi\xC3\xA8"
            "ce 1");
  EXPECT_TRUE(app.document.project.notes[2].room);
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::split);

  // Frame 14: the screenshot, the layout and the large 3D render.
  EXPECT_EQ(bmpSize(readFileBytes(qa / "capture-0.bmp", 16 << 20)).width, 1500);
  const std::string render = readFileBytes(qa / "capture-0-render.bmp", 16 << 20);
  EXPECT_EQ(render.size(), 54u + 1800u * 1150u * 4u);
  const BmpSize r = bmpSize(render);
  EXPECT_EQ(r.width, 1800);
  EXPECT_EQ(r.height, -1150);  // rows from the top
  EXPECT_EQ(r.bits, 32);
  const nlohmann::json layout = nlohmann::json::parse(readFileBytes(qa / "capture-0.json", 1 << 20));
  EXPECT_EQ(layout["stage"], 0);
  EXPECT_EQ(layout["project"], "Appartement de d\xC3\xA9monstration");
  EXPECT_TRUE(layout["windows"].empty());  // every window closed
  EXPECT_EQ(layout["scene"].size(), 4u);

  // Stage 1 has no render; stage 3 opens the scene selector with the emitter and the receiver.
  run.runTo(30);
  EXPECT_TRUE(fs::exists(qa / "capture-1.bmp"));
  EXPECT_TRUE(fs::exists(qa / "capture-1.json"));
  EXPECT_FALSE(fs::exists(qa / "capture-1-render.bmp"));
  run.runTo(62);
  const nlohmann::json selector = nlohmann::json::parse(readFileBytes(qa / "capture-3.json", 1 << 20));
  EXPECT_EQ(selector["windows"]["Scene selector"], nlohmann::json::array({460.0, 95.0, 620.0, 650.0}));
  EXPECT_EQ(app.selection.multiSelection.size(), 2u);
}

TEST_F(GpuBrochureCapture, AnOutputThatCannotBeWrittenEndsTheRun) {
  BrochureRun run(folder_ / "brochure");
  run.runTo(0);
  // A regular file where the brochure folder should be.
  replaceFileSafely(folder_ / "taken", "not a folder");
  run.app().brochure.brochureFolder = folder_ / "taken";
  const BrochureCommands commands = brochureCommands(run.app());
  EXPECT_THROW(captureBrochureFrame(brochureCaptureRecords(run.app(), commands), 14),
               std::exception);
  // Other steps write nothing.
  EXPECT_NO_THROW(captureBrochureFrame(brochureCaptureRecords(run.app(), commands), 13));
}

}  // namespace
}  // namespace pelk
