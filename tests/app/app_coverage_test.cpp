/*
 * Exercises the coverage slice of the app on a headless GL context, from a changed project to
 * values, receiver paths and a coloured preview texture. updateField starts the work, and on the
 * CPU engine collectCoverage later brings in the finished slices, which finishCoverage waits for.
 * The tests follow the state these calls share in app.coverage: the dirty flag, the powers, the
 * preview with its bounds, and the error text. They also cover refused projects and values of the
 * wrong size.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_fixtures.hpp"
#include "interface/skin.hpp"
#include "render/gpu_context.hpp"

namespace pelk {
namespace {

// The renderer must be initialised on the shared context before its textures can be created. The
// scene puts a wall at x = 5 between the emitter at x = 2 and the receiver at x = 8, so the direct
// line crosses it.
class GpuAppCoverage : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app.renderer.initialize(sharedHeadlessGlContext());
    app.renderer.createCoverageTextures(256);
    app.document.project = Project{};
    Wall w;
    w.id = "w";
    w.a = {5.0f, 0.0f};
    w.b = {5.0f, 8.0f};
    app.document.project.walls = {w};
    app.document.project.primarySource.pos = {2.0f, 4.0f};
    app.document.project.currentReceiver.position = {8.0f, 4.0f, 1.2f};
  }
  App app;
};

TEST_F(GpuAppCoverage, UpdateFillsPathsValuesAndPreview) {
  // Index 7 lies beyond the path list of this small scene, so the update has to pull the selection
  // back to the last path. With three paths it would become 2.
  app.coverage.selectedPath = 7;
  ASSERT_TRUE(updateField(app));
  testing::finishCoverage(app);
  EXPECT_FALSE(app.coverage.fieldDirty);
  EXPECT_EQ(app.coverage.coveragePowers.size(), 256u * 256u);
  ASSERT_FALSE(app.coverage.receiverPaths.empty());
  EXPECT_EQ(app.coverage.selectedPath, int32_t(app.coverage.receiverPaths.size()) - 1);
  EXPECT_EQ(app.coverage.coveragePreview.width, 256);
  // The longest path sets the pulse span when it exceeds 60 ns.
  EXPECT_FLOAT_EQ(app.waveField.pulseDuration, 60.0f);

  // The preview lies over the rectangle its values were computed for.
  app.document.project.walls[0].b = {14.0f, 8.0f};
  // The wall now ends at (14, 8), so the upper corner of the bounds lies one metre further out, at
  // (15, 9).
  ASSERT_TRUE(updateField(app));
  testing::finishCoverage(app);
  EXPECT_EQ(app.coverage.coveragePreviewBounds, (std::array<float, 4>{-1.0f, -1.0f, 15.0f, 9.0f}));

  // The slice height of the view replaces the receiver height, clamped to the ceiling.
  app.viewSettings.heightSlice = true;
  app.viewSettings.sliceHeight = 9.0f;
  ASSERT_TRUE(updateField(app));
  // The setting itself is rewritten, so the view shows the height that was really used.
  EXPECT_FLOAT_EQ(app.viewSettings.sliceHeight, app.document.project.surfaceHeight);
}

TEST_F(GpuAppCoverage, FailureLeavesNoCoverageAndTellsTheUser) {
  // Starts from a filled slice and a playing field, so that the empty state checked below can only
  // come from the failure.
  ASSERT_TRUE(updateField(app));
  app.waveField.fieldPlaying = true;
  app.document.project.primarySource.frequency = 100.0f;  // refused by the project rules
  app.coverage.fieldDirty = true;
  EXPECT_FALSE(updateField(app));
  EXPECT_FALSE(app.coverage.receptionError.empty());
  EXPECT_EQ(app.mainWindow.status, app.coverage.receptionError);
  EXPECT_TRUE(app.coverage.coveragePowers.empty());
  EXPECT_FALSE(app.coverage.coveragePreview);
  EXPECT_TRUE(app.coverage.receiverPaths.empty());
  EXPECT_EQ(app.coverage.selectedPath, -1);
  // The flag is cleared on failure too. A caller that updates only while it is set will not try
  // the same refused project again on every frame.
  EXPECT_FALSE(app.coverage.fieldDirty);
  EXPECT_FALSE(app.waveField.fieldPlaying);

  app.document.project.primarySource.frequency = 2.4f;
  ASSERT_TRUE(updateField(app));
  // A later success also takes back the error text and the status it had set.
  EXPECT_EQ(app.mainWindow.status, "Ready");
  EXPECT_TRUE(app.coverage.receptionError.empty());
}

// On the CPU engine an update returns at once and keeps the previous values and preview, over
// the rectangle they were computed for; the frame's collect brings the coarse slice (at 512 x 512
// in blocks of 2 x 2) and then the full one.
TEST_F(GpuAppCoverage, CpuEngineKeepsThePreviousSliceUntilTheNewOneArrives) {
  app.renderer.setComputeEngine(ComputeEngine::cpu);
  app.renderer.createCoverageTextures(512);
  ASSERT_TRUE(updateField(app));
  testing::finishCoverage(app);
  ASSERT_EQ(app.coverage.coveragePowers.size(), 512u * 512u);
  // Copies, because collecting a slice replaces the values and bounds held in app.coverage.
  const std::vector<float> before = app.coverage.coveragePowers;
  const std::array<float, 4> beforeBounds = app.coverage.coveragePreviewBounds;

  app.document.project.walls[0].b = {14.0f, 8.0f};
  ASSERT_TRUE(updateField(app));
  EXPECT_FALSE(app.coverage.fieldDirty);
  // The work is still running here, yet the flag is already clear. A clean flag therefore does not
  // mean that the values on show belong to the current project.
  ASSERT_TRUE(app.renderer.coverageRefining());
  EXPECT_EQ(app.coverage.coveragePowers, before);
  EXPECT_EQ(app.coverage.coveragePreviewBounds, beforeBounds);
  bool collected = false;
  // Stands in for the frame loop: collectCoverage returns false until a new slice has arrived,
  // then true once for that slice.
  while (!collected) {
    collected = collectCoverage(app.coverage, app.viewSettings, app.renderer, app.mainWindow);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(collected);
  EXPECT_EQ(app.coverage.coveragePreviewBounds, (std::array<float, 4>{-1.0f, -1.0f, 15.0f, 9.0f}));
  // The full slice may already have arrived, in which case there is no coarse one to look at. In
  // blocks of 2 x 2 the first two cells share one value, which is why equal neighbours mark the
  // coarse slice.
  if (app.renderer.coverageRefining()) {
    EXPECT_EQ(app.coverage.coveragePowers[0], app.coverage.coveragePowers[1]);  // the coarse slice
    testing::finishCoverage(app);
  }
  EXPECT_EQ(app.coverage.coveragePowers, app.renderer.readCoverage(512));
  EXPECT_NE(app.coverage.coveragePowers[0], app.coverage.coveragePowers[1]);
  EXPECT_EQ(app.coverage.coveragePreview.width, 512);
  // With nothing new to fetch, a collect reports false.
  EXPECT_FALSE(collectCoverage(app.coverage, app.viewSettings, app.renderer, app.mainWindow));
}

TEST_F(GpuAppCoverage, PreviewRefusesValuesOfAnotherSize) {
  // The textures hold 256 x 256 = 65536 values, so 100 cannot fill them. The upload is refused and
  // the dirty flag is raised, which asks for a new update.
  app.coverage.coveragePowers.assign(100, -50.0f);
  app.coverage.fieldDirty = false;
  EXPECT_FALSE(uploadCoveragePreview(app.coverage, app.viewSettings, app.renderer));
  EXPECT_TRUE(app.coverage.fieldDirty);
}

TEST_F(GpuAppCoverage, PreviewColoursTheValuesOnTheCoveragePalette) {
  const int n = app.renderer.coverageResolution;
  // The three values meet the range of -95 to -30 dBm at different places: -120 lies below it and
  // takes the lowest colour, -30 is its upper end, and -62.5 is exactly its middle, (-95 - 30) /
  // 2.
  app.coverage.coveragePowers.assign(std::size_t(n) * std::size_t(n), -62.5f);
  app.coverage.coveragePowers[0] = -120.0f;
  app.coverage.coveragePowers[1] = -30.0f;
  app.viewSettings.coverageLowDbm = -95.0f;
  app.viewSettings.coverageHighDbm = -30.0f;
  for (const std::int32_t palette : {0, 2}) {
    coveragePalette = palette;
    ASSERT_TRUE(uploadCoveragePreview(app.coverage, app.viewSettings, app.renderer));
    const std::vector<std::uint8_t> texels = readGlTexture(app.coverage.coveragePreview);
    // Twelve bytes are three RGBA texels: the low, the high and the middle value, in that order.
    const std::vector<std::uint8_t> first(texels.begin(), texels.begin() + 12);
    if (palette == 0) {
      EXPECT_EQ(first, (std::vector<std::uint8_t>{33, 45, 102, 255, 239, 196, 89, 255, 33, 165,
                                                   183, 255}));
    } else {
      EXPECT_EQ(first, (std::vector<std::uint8_t>{20, 20, 20, 255, 242, 242, 242, 255, 131, 131,
                                                   131, 255}));
    }
  }
  // The palette is a global, so it is put back for the tests that run after this one.
  coveragePalette = 0;
}

}  // namespace
}  // namespace pelk
