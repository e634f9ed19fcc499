#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "app/app_fixtures.hpp"
#include "app/app_volume_ports.hpp"
#include "app/app_volume_receive.hpp"
#include "app/study_batch.hpp"
#include "local_volume_fixture.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kWindow = "Local 3D electric field";

// The test plan's emitter in a 48-cell local volume of 0.3 m, inside the receiving study's
// incident-wave box.
void buildVolume(GpuUiHarness& ui) {
  loadTestPlan(ui.app());
  buildCpuVolume(ui, 48, 0.3f);
  ui.frame();
}

// A study's running batch holds the field it steps: as the window does now and then, the test
// asks for the record, and the window draws that field once the batch stopped after its tick
// and the next frame collected it.
void frameAfterStudyBatch(GpuUiHarness& ui) {
  StudyBatch& batch = *ui.app().localVolume.studyBatch;
  askStudyRecord(batch, 0.0);
  while (batch.runner.busy() && !batch.runner.finished()) std::this_thread::yield();
  ui.frame();
}

TEST(GpuLocalVolume, TheFieldImageShowsTheStudyThatPreviewsItself) {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  buildVolume(ui);
  LocalVolumeState& v = app.localVolume;
  ASSERT_TRUE(v.ready) << v.status;
  ReceivingState& r = v.receiving;
  CurrentModeMeasurement& modes = v.coupling.currentModes;
  EXPECT_EQ(v.shownField, &v.liveStepper);

  // The coupling measurement shows its own driven field until playback takes the live one back.
  beginVolumePorts(app);
  ASSERT_TRUE(volumePortsRunning(app.localVolume)) << v.coupling.currentModeStatus;
  tickVolumePorts(app.localVolume);
  ui.frame();
  EXPECT_EQ(v.shownField, &modes.stepper);
  stopStudyBatch(v);
  EXPECT_GT(modes.stepper.stepCount, 0u);
  cancelVolumePorts(app.localVolume, "Coupling measurement cancelled.");
  ui.frame();
  EXPECT_EQ(v.shownField, &modes.stepper);
  ui.clickItem("Play", kWindow);
  ui.frame();
  EXPECT_FALSE(v.coupling.preview);
  EXPECT_EQ(v.shownField, &v.liveStepper);
  ui.clickItem("Pause", kWindow);

  // The receiving measurement shows its incident-wave view, total or scattered.
  beginVolumeReceive(app);
  ASSERT_TRUE(volumeReceiveRunning(app.localVolume)) << r.receiveStatus;
  for (int k = 0; k < 4; ++k) tickVolumeReceive(app.localVolume);
  frameAfterStudyBatch(ui);
  EXPECT_EQ(v.shownField, &r.receive.stepper);
  const std::vector<uint8_t> total = r.receive.stepper.imageBgra();
  ui.clickItem("Field representation", kWindow);
  ui.clickItem("Scattered field");
  frameAfterStudyBatch(ui);
  EXPECT_EQ(v.receiving.incomingRepresentation, VolumeFieldView::scattered);
  EXPECT_NE(r.receive.stepper.imageBgra(), total);  // the incident wave is taken out

  // Once measured, playback steps the receiving field and its own step total, not the live
  // field, and "Reset field" restarts that preview. The measurement is cut short here and marked
  // done, which is what the preview needs of it.
  cancelVolumeReceive(app.localVolume, "Receive measurement cancelled.");
  r.receive.complete = true;
  const uint64_t liveSteps = v.liveStepper.stepCount;
  const uint64_t measured = r.receive.windows.step;
  ui.clickItem("Play", kWindow);
  EXPECT_TRUE(v.receiving.incomingWaveView);
  // Playback paces its steps by the measured cost of a step: on a loaded machine a few frames may
  // take none. A fresh pacer takes one step on the next frame.
  v.pacer = {};
  ui.frames(3);
  EXPECT_GT(r.receive.windows.step, measured);
  EXPECT_EQ(r.receive.stepper.stepCount, r.receive.windows.step);
  EXPECT_EQ(v.liveStepper.stepCount, liveSteps);
  EXPECT_EQ(v.shownField, &r.receive.stepper);
  ui.clickItem("Pause", kWindow);
  ui.writeScreenshot("local-3d-incoming-wave-preview");
  ui.clickItem("Reset field", kWindow);
  EXPECT_EQ(r.receive.windows.step, 0u);
  EXPECT_TRUE(v.receiving.incomingWaveView);
  EXPECT_EQ(v.liveStepper.stepCount, liveSteps);

  // Without a preview to keep, playback leaves the incoming-wave view for the live field.
  r.receive.complete = false;
  ui.frame();
  ui.clickItem("Play", kWindow);
  v.pacer = {};
  ui.frame();
  EXPECT_FALSE(v.receiving.incomingWaveView);
  EXPECT_EQ(v.shownField, &v.liveStepper);
  // The live field steps in batches off the frame: its count moves when one is collected.
  for (int frame = 0; frame < 5000 && v.liveStepper.stepCount == liveSteps; ++frame) ui.frame();
  EXPECT_GT(v.liveStepper.stepCount, liveSteps);
}

}  // namespace
}  // namespace pelk::testing
