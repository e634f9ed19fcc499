/*
 * Exercises the import of a floor plan image as a tracing layer under the plan. Importing or
 * restoring leaves a future in tracingImport, and tickTracing, called once per frame, collects it
 * and fills the layer and its texture. The tests cover fresh placement, failures that must leave
 * the current layer alone, restoring from the hex text in the layer, and replacing the project
 * during a decode. For that last case a gated worker holds the decode, so the order of events does
 * not depend on timing. Tests that need a texture must set renderer.context before the tick that
 * collects the image.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "app/app.hpp"
#include "app/app_tracing.hpp"
#include "app/app_workspace.hpp"
#include "files/image_fixtures.hpp"
#include "files/tracing_layer.hpp"
#include "held_workers.hpp"
#include "render/gpu_context.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

struct TracingScratch : test::TempFolder {
  // A reference to the base's path; the base is built before this member, so there is something to
  // bind to.
  const fs::path& folder = path;
  fs::path picture(const char* name, int width, int height) const {
    return write(name, fixtures::encodedPicture(width, height, "png"));
  }
};

// Runs frames until the pending import has been collected.
void collect(App& app) {
  // Gives up after 2000 frames of at least 5 ms, about ten seconds, so a decode that hangs fails
  // the test instead of blocking it.
  for (int frame = 0; frame < 2000 && app.tracing.tracingImport.valid(); ++frame) {
    tickTracing(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A fatal assertion leaves just this helper; the calling test carries on with its own checks.
  ASSERT_FALSE(app.tracing.tracingImport.valid());
}

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads raw bytes without skipping whitespace, which a formatted read would do and so spoil the
  // comparison with the encoded text.
  return {std::istreambuf_iterator<char>(in), {}};
}

class GpuAppTracing : public GpuTest {
 protected:
  TracingScratch scratch;
  App app;
  void SetUp() override {
    GpuTest::SetUp();
    app.renderer.context = &sharedHeadlessGlContext();
  }
};

TEST_F(GpuAppTracing, FreshImportPlacesTheLayerAndShowsThePlan) {
  struct Case {
    float canvasWidth, canvasHeight, zoom;
  };
  const Case cases[] = {{600, 1200, 50.0f}, {90, 90, 10.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.canvasWidth);
    App fresh;
    // The fixture sets the graphics context on its own app alone, so each App made inside a test
    // needs it too.
    fresh.renderer.context = &sharedHeadlessGlContext();
    fresh.plan.planCanvasSize = {c.canvasWidth, c.canvasHeight};
    fresh.tracing.tracingLayer.opacity = 0.6f;
    fresh.plan.showCoverage = true;
    const fs::path file = scratch.picture("ground floor.png", 40, 30);
    importTracing(fresh.tracing, file, 1);
    // The window opens as soon as the import starts, before any frame has collected the image.
    EXPECT_TRUE(fresh.tracing.tracingLayer.windowOpen);
    collect(fresh);
    ASSERT_TRUE(fresh.tracing.tracingTexture);
    EXPECT_EQ(fresh.tracing.tracingTexture.width, 40);
    EXPECT_EQ(fresh.tracing.tracingLayer.pixelsX, 40u);
    EXPECT_EQ(fresh.tracing.tracingLayer.pixelsY, 30u);
    // The layer keeps the picture file itself as hex, not the decoded pixels, which is what lets
    // restoreTracing decode it again later.
    EXPECT_EQ(fresh.tracing.tracingLayer.encoded, encodeHex(fileBytes(file)));
    EXPECT_EQ(fresh.tracing.tracingLayer.name, "ground floor.png");
    // A fresh import sets width 10 whatever the size in pixels, here 40 by 30; a restored layer
    // keeps its own width.
    EXPECT_EQ(fresh.tracing.tracingLayer.width, 10.0f);
    EXPECT_EQ(fresh.tracing.tracingLayer.origin, glm::vec2(0.0f));
    EXPECT_TRUE(fresh.tracing.tracingLayer.visible && fresh.tracing.tracingLayer.locked);
    EXPECT_EQ(fresh.tracing.tracingLayer.opacity, 0.6f);  // kept
    EXPECT_TRUE(fresh.document.modified);
    EXPECT_EQ(fresh.mainWindow.viewMode, ViewMode::plan);
    EXPECT_TRUE(fresh.plan.showCoverage);  // the coverage lies under the image, still shown
    EXPECT_EQ(fresh.plan.planZoom, c.zoom);
    EXPECT_EQ(fresh.plan.planPan, glm::vec2(30.0f, 30.0f));
  }
}

TEST_F(GpuAppTracing, OneImportAtATimeAndFailuresKeepTheLayer) {
  const fs::path first = scratch.picture("first.png", 8, 8);
  const fs::path second = scratch.picture("second.png", 16, 4);
  importTracing(app.tracing, first, 1);
  importTracing(app.tracing, second, 1);  // ignored while the first is pending
  collect(app);
  EXPECT_EQ(app.tracing.tracingLayer.name, "first.png");

  // A copy taken before the failures, to compare the layer with afterwards.
  const TracingLayer before = app.tracing.tracingLayer;
  importTracing(app.tracing, scratch.folder / "missing.png", 1);
  collect(app);
  EXPECT_EQ(app.mainWindow.status,
            "Cannot import this floor plan. Try a PNG, JPEG or another PDF page.");
  EXPECT_EQ(app.tracing.tracingLayer.encoded, before.encoded);
  // The pictures are 8 and 16 pixels wide, so the texture's width tells which of them is in place.
  EXPECT_EQ(app.tracing.tracingTexture.width, 8);

  // The label is not cleared again in this test, so the last import can succeed just because the
  // forced failure happens once.
  app.renderer.testFailureLabel = "Tracing image view";  // the texture cannot be made
  importTracing(app.tracing, second, 1);
  collect(app);
  EXPECT_EQ(app.tracing.tracingLayer.name, "first.png");
  EXPECT_EQ(app.tracing.tracingTexture.width, 8);

  importTracing(app.tracing, second, 1);  // the failed import left room for a new one at once
  collect(app);
  EXPECT_EQ(app.tracing.tracingLayer.name, "second.png");
}

TEST_F(GpuAppTracing, RestoreKeepsTheSavedPlacement) {
  const fs::path file = scratch.picture("saved.png", 12, 6);
  // Only the hex text is needed for the decode; pixelsX is filled in from the result. The width,
  // origin and visibility set below differ from those of a fresh import, so a restore that placed
  // the layer anew would be noticed.
  app.tracing.tracingLayer.encoded = encodeHex(fileBytes(file));
  app.tracing.tracingLayer.width = 7.5f;
  app.tracing.tracingLayer.origin = {1.0f, 2.0f};
  app.tracing.tracingLayer.visible = false;
  app.tracing.tracingLayer.name = "kept name";
  restoreTracing(app.tracing);
  collect(app);
  ASSERT_TRUE(app.tracing.tracingTexture);
  EXPECT_EQ(app.tracing.tracingLayer.pixelsX, 12u);
  EXPECT_EQ(app.tracing.tracingLayer.width, 7.5f);
  EXPECT_EQ(app.tracing.tracingLayer.origin, glm::vec2(1.0f, 2.0f));
  EXPECT_FALSE(app.tracing.tracingLayer.visible);
  EXPECT_EQ(app.tracing.tracingLayer.name, "kept name");
  // Bringing back a saved image is not an edit, unlike a fresh import, which marks the document
  // modified.
  EXPECT_FALSE(app.document.modified);
}

// A fresh import of an 8 x 8 picture whose decode waits at the gate of `held`; `ended` is set
// when the decode has run, `fails` makes it throw instead.
void startHeldImport(App& app, test::HeldWorkers& held, std::atomic<bool>& ended, bool fails) {
  // A packaged_task cannot be copied, so the shared pointer lets the submitted lambda be copied
  // and keeps the task alive until a worker has run it. What the decode throws is stored in the
  // future. The task holds `ended` by reference, so the caller must keep that flag alive until the
  // decode has run.
  auto decode = std::make_shared<std::packaged_task<TracingImage()>>([&ended, fails] {
    // Set before the throw, so that a failing decode counts as run too.
    ended = true;
    if (fails) throw std::runtime_error("unreadable");
    return decodeTracingImage(fixtures::encodedPicture(8, 8, "png"));
  });
  // These fields are set by hand in place of importTracing, which would not put the decode behind
  // the gate. On collection tracingSource becomes the layer's name.
  app.tracing.tracingImport = decode->get_future();
  app.tracing.tracingFreshImport = true;
  app.tracing.tracingSource = "old plan.png";
  app.tracing.tracingLayer.windowOpen = true;
  held.pool.submit([decode] { (*decode)(); });
}

TEST_F(GpuAppTracing, ReplacingTheProjectDropsAnImportStillDecoding) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing decode" : "decoded image");
    App a;  // the renderer's device comes after the replacement, for the image to be shown
    a.mainWindow.viewMode = ViewMode::split;
    test::HeldWorkers held(1);
    std::atomic<bool> ended = false;
    startHeldImport(a, held, ended, fails);
    // A wait of zero seconds just asks for the state: the decode must still be held when the
    // replacement begins.
    ASSERT_NE(a.tracing.tracingImport.wait_for(std::chrono::seconds(0)),
              std::future_status::ready);
    // Waiting with the gate shut would never end: it opens beside the replacement.
    std::jthread opener([&held] { held.open(); });
    resetProject(a, blankProject(), false);
    EXPECT_TRUE(ended);  // the replacement waited for the decode
    opener.join();
    // Should an import survive the replacement, it is finished before the single tick below, which
    // would then show its effect.
    if (a.tracing.tracingImport.valid()) a.tracing.tracingImport.wait();
    // With a device present, a missing texture can only mean that the import was dropped, not that
    // it could not be drawn.
    a.renderer.context = &sharedHeadlessGlContext();
    tickTracing(a);
    EXPECT_FALSE(a.tracing.tracingImport.valid());
    EXPECT_FALSE(a.tracing.tracingTexture);
    EXPECT_TRUE(a.tracing.tracingLayer.encoded.empty());
    EXPECT_TRUE(a.tracing.tracingLayer.name.empty());
    EXPECT_FALSE(a.document.modified);
    EXPECT_EQ(a.mainWindow.viewMode, ViewMode::split);
    // The replacement's own message is still there, so the dropped import, even a failing one,
    // reported nothing.
    EXPECT_EQ(a.mainWindow.status, "New project ready.");
  }
}

TEST_F(GpuAppTracing, KeepingTheWorkspaceKeepsTheImportRunning) {
  App a;
  test::HeldWorkers held(1);
  std::atomic<bool> ended = false;
  startHeldImport(a, held, ended, false);
  resetProject(a, blankProject(), true);  // with the gate shut: waiting would never return
  EXPECT_FALSE(ended);
  held.open();
  a.renderer.context = &sharedHeadlessGlContext();
  collect(a);
  ASSERT_TRUE(a.tracing.tracingTexture);
  EXPECT_EQ(a.tracing.tracingLayer.name, "old plan.png");
  EXPECT_EQ(a.tracing.tracingLayer.pixelsX, 8u);
}

TEST(AppTracing, RestoreOfInvalidTextAndNoDevice) {
  App app;
  app.tracing.tracingCalibration = 2;
  app.tracing.tracingLayer.encoded = "abc";  // odd length
  // Bad text throws from the call itself, and no future is left behind to collect.
  EXPECT_THROW(restoreTracing(app.tracing), std::runtime_error);
  EXPECT_FALSE(app.tracing.tracingImport.valid());
  EXPECT_EQ(app.tracing.tracingCalibration, 0);  // the scale capture ends first in every case
  // Set again because the call before has already cleared it; this time the empty text returns
  // without starting an import.
  app.tracing.tracingCalibration = 3;
  app.tracing.tracingLayer.encoded.clear();
  restoreTracing(app.tracing);
  EXPECT_FALSE(app.tracing.tracingImport.valid());
  EXPECT_EQ(app.tracing.tracingCalibration, 0);

  TracingScratch scratch;
  importTracing(app.tracing, scratch.picture("p.png", 4, 4), 1);
  collect(app);  // no graphics device in this test: reported, not a crash
  EXPECT_EQ(app.mainWindow.status,
            "Cannot import this floor plan. Try a PNG, JPEG or another PDF page.");
}

TEST(AppTracing, DialogsImportTheChosenFile) {
  App app;
  FileDialogRequest asked;
  TracingScratch scratch;
  const fs::path chosen = scratch.picture("chosen.png", 4, 4);
  // Stands in for the system's file dialog: it records what was asked for and answers with a fixed
  // path.
  app.dialogs.fileDialog = [&](const FileDialogRequest& request) {
    asked = request;
    return chosen;
  };
  floorPlanDialog(app);
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].pattern, "*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.pdf");
  EXPECT_TRUE(app.tracing.tracingImport.valid());
  EXPECT_EQ(app.tracing.tracingPage, 1);
  // This App has no graphics context, so the import ends in a failure; collecting it just leaves
  // nothing pending for the next part.
  collect(app);

  // The chosen file does not exist, so the pattern import has to end in a status text.
  app.dialogs.fileDialog = [&](const FileDialogRequest& request) {
    asked = request;
    return scratch.folder / "missing.json";
  };
  importPatternDialog(app);
  EXPECT_EQ(asked.filters[0].pattern, "*.json");
  EXPECT_NE(app.mainWindow.status.find("antenna"), std::string::npos) << app.mainWindow.status;
}

}  // namespace
}  // namespace pelk
