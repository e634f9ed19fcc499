// The scattering section of the Local 3D window on a small built volume: a cube captured from a
// far emitter, kept as an object, evaluated at the receiver and through the link, with the
// figures of the engine's own functions; and the section's refusals.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "app/app_busy.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_scattering.hpp"
#include "app/app_volume_scattering_evaluations.hpp"
#include "app/study_figures.hpp"
#include "studies/curved_fixtures.hpp"
#include "studies/scattering_network.hpp"
#include "local_volume_fixture.hpp"
#include "studies/scattering_study.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/ui_harness.hpp"
#include "ui/volume_scattering_panel.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kWindow = "Local 3D electric field";

// A dielectric cube in free space with an emitter in it to build the volume around, a second
// emitter 6 m away and a receiver 10 m away, beyond the far-field shell; the volume is centred on
// the cube.
void cubeScene(App& app, bool cpml) {
  Project p = blankProject();
  p.hasEmitter = true;
  p.primarySource = Source{};
  p.primarySource.name = "Far router";
  p.primarySource.pos = {1.0f, 2.0f};
  p.primarySource.height = 1.2f;
  Source near = p.primarySource;
  near.id = "near";
  near.name = "Near router";
  near.pos = {7.0f, 2.0f};  // its field is no part of the capture
  p.extraSources = {near};
  FurnitureObject cube;
  cube.id = "cube";
  cube.name = "Cube";
  cube.pos = {6.975f, 1.975f};
  cube.size = {0.05f, 0.05f};
  cube.height = 0.05f;
  cube.elevation = 1.175f;
  cube.epsilon = 4.0f;
  cube.sigma = 0.01f;
  p.furniture = {cube};
  p.hasReceiver = true;
  p.currentReceiver.position = {7.0f, 12.0f, 1.2f};
  app.document.project = p;
  discardEdit(app.document);
  VolumeStudySettings& s = app.volumeSettings;
  s.resolution = 64;
  s.span = 0.28f;  // 4.4 mm cells: 28 per wavelength in air, 14 in the cube
  s.cpml = cpml;
  s.requireResolvedStructures = false;
  s.customCenter = true;
  s.center = {7.0f, 2.0f, 1.2f};
}

struct ScatteringWindow : GpuUiHarness {
  ScatteringWindow() : GpuUiHarness(ImVec2(1600, 1000)) {
    draw = [](App& a) {
      ImGui::SetWindowPos("Local 3D electric field###Local 3D electric field", ImVec2(700, 4));
      ImGui::SetWindowSize("Local 3D electric field###Local 3D electric field", ImVec2(890, 990));
      volumeWindow(volumeWindowRecords(a));
    };
  }
};

// Builds the cube's volume on the CPU engine and opens the scattering section with the study
// setup folded, so that the section fits the window; whether the volume is ready.
bool buildCubeVolume(UiHarness& ui, bool cpml) {
  App& app = ui.app();
  app.renderer.setComputeEngine(ComputeEngine::cpu);
  cubeScene(app, cpml);
  app.local3DOpen = true;
  beginVolumeStudy(app);
  framesUntilBuilt(ui);
  if (!app.localVolume.ready) return false;
  ui.clickItem("Study setup", kWindow);
  app.localVolume.scatteringStudy.openSection = true;
  ui.frame();
  scrollIntoView(ui, "Capture from plan transmitter", kWindow);
  return true;
}

TEST(GpuVolumeScattering, ACubeIsCapturedKeptAndEvaluatedAtTheReceiver) {
  InterfaceLanguage english{kEnglish};
  ScatteringWindow ui;
  App& app = ui.app();
  ASSERT_TRUE(buildCubeVolume(ui, true)) << app.localVolume.status;
  LocalVolumeState& v = app.localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  ASSERT_TRUE(ui.findItem("Capture from plan transmitter", kWindow));

  ui.clickItem("Capture from plan transmitter", kWindow);
  ASSERT_TRUE(v.scattering->active()) << v.scatteringStudy.status;
  EXPECT_TRUE(localVolumeStudyRunning(app));
  // The incoming direction is the far router's, written back into the sliders.
  EXPECT_NEAR(p.azimuth, 0.0f, 0.01f);
  EXPECT_NEAR(p.elevation, 0.0f, 0.01f);
  ui.frame();
  EXPECT_TRUE(ui.findItem("Cancel scattered-wave capture", kWindow));
  // The window's image shows the illuminated grid while the capture runs.
  ASSERT_TRUE(p.measurement);
  EXPECT_EQ(v.shownField, &p.measurement->stepper);
  // Its batch steps it between the frames, and draws the image the window shows.
  EXPECT_TRUE(studyBatchHolds(*v.studyBatch, v.scattering.get()));
  stopStudyBatch(v);
  EXPECT_GT(p.measurement->stepper.stepCount, 0u);
  // The study's own tick, as each frame calls it, until the batch has done.
  while (volumeScatteringRunning(v)) {
    tickVolumeScattering(app, 0);
    std::this_thread::yield();
  }
  ASSERT_TRUE(v.scattering->complete) << v.scatteringStudy.status;
  ASSERT_TRUE(v.scattering->resolved) << v.scattering->status;
  EXPECT_EQ(v.scatteringStudy.status,
            "Captured. Polarization and amplitude now update without rerunning the solver.");
  ASSERT_TRUE(p.patternSet && p.response && p.previewResult);
  EXPECT_EQ(p.angularOrder, 48);
  EXPECT_GT(p.previewResult->power, 0.0);
  ui.frames(2);
  EXPECT_EQ(v.shownField, &v.liveStepper);
  EXPECT_TRUE(ui.findItem("##scattering-preview", kWindow));
  ui.writeScreenshot("local-3d-scattering-shell");

  // Kept as the one object of the session.
  p.openObjects = true;
  ui.frame();
  ui.clickItem("Keep this capture", kWindow);
  ASSERT_EQ(p.objects.size(), 1u) << v.scatteringStudy.status;
  EXPECT_EQ(p.objects[0].responses.size(), 1u);
  EXPECT_EQ(p.objects[0].captures.size(), 1u);
  ui.clickItem("Keep this capture", kWindow);  // the same incidence replaces itself
  EXPECT_EQ(p.objects[0].responses.size(), 1u);

  // The receiver and the link, against the engine called directly.
  const glm::dvec3 receiver(glm::vec3(7.0f, 12.0f, 1.2f));  // as stored
  ui.clickItem("Evaluate at plan receiver", kWindow);
  ASSERT_TRUE(p.receiverResult) << p.receiverStatus;
  const ScatteringIncidence incidence = scatteringPreviewIncidence(
      *p.response, v.scattering->direction, v.scattering->polarizations, p.mix, p.relativePhase,
      p.amplitude);
  const ScatteredReceiverField engine =
      p.response->farReceiverField(app.document.project, incidence, receiver);
  EXPECT_EQ(p.receiverResult->field.electric, engine.field.electric);
  ui.clickItem("Evaluate transmitter + scattered field", kWindow);
  ASSERT_TRUE(p.linkResult) << p.linkStatus;
  const ScatteringLinkResult link =
      scatteringLink(app.document.project, 0, *p.response, receiver,
                     ScatteringBackground::freeSpace);
  EXPECT_EQ(p.linkResult->total.electric, link.total.electric);
  EXPECT_GT(std::abs(link.scattered.electric[2]), 0.0);
  ui.frames(2);
  ui.writeScreenshot("local-3d-scattering-results");

  // A refinement re-projects the same fields at twice the polar intervals.
  ui.clickItem("Refine angular sampling", kWindow);
  EXPECT_EQ(p.angularOrder, 96);
  EXPECT_EQ(v.scatteringStudy.status,
            "Angular sampling refined using the captured fields; no new time-domain solve.");
  ASSERT_TRUE(p.previewResult);
  EXPECT_EQ(p.previewResult->pattern.polarIntervals, 192u);  // 193 x 384 directions

  // The horizontal slice.
  p.shell = false;
  ui.frames(2);
  ui.writeScreenshot("local-3d-scattering-slice");

  // Turning the incoming direction drops the capture's products; the kept object stays.
  p.scrollToCapture = true;
  ui.frames(2);
  const ImVec2 knob = UiHarness::centre(ui.item("Incoming azimuth", kWindow));
  ui.drag(knob, ImVec2(knob.x + 80.0f, knob.y));
  EXPECT_FALSE(p.response || p.patternSet || p.previewResult || p.linkResult || p.receiverResult);
  EXPECT_FALSE(v.scattering->complete);
  EXPECT_EQ(v.scatteringStudy.status,
            "Incoming direction changed. Capture the new response to update the preview.");
  EXPECT_EQ(p.objects.size(), 1u);
}

TEST(GpuVolumeScattering, WithoutAnEmitterOrCpmlTheCaptureButtonsAreDisabled) {
  InterfaceLanguage english{kEnglish};
  ScatteringWindow ui;
  App& app = ui.app();
  ASSERT_TRUE(buildCubeVolume(ui, false)) << app.localVolume.status;
  LocalVolumeState& v = app.localVolume;
  ui.clickItem("Capture scattered waves", kWindow);
  EXPECT_FALSE(v.scattering->active());
  EXPECT_EQ(v.scatteringStudy.status, "");
  // A direct start says what to change.
  beginVolumeScattering(app, false, -1);
  EXPECT_NE(v.scatteringStudy.status.find(kScatteringNeedsCpml), std::string::npos);

  Project& project = app.document.project;
  project.hasEmitter = project.primarySource.enabled = project.primarySource.visible = false;
  project.extraSources.clear();
  ui.frame();
  EXPECT_FALSE(ui.findItem("Plan transmitter", kWindow));
  ui.clickItem("Capture from plan transmitter", kWindow);
  EXPECT_FALSE(v.scattering->active());
  ui.writeScreenshot("local-3d-scattering-no-emitter");
}

// Before a capture is asked for, the section lists every need that the plan and the built volume
// do not meet, all at once (each may cost a rebuild), and the capture stays idle.
TEST(ScatteringStudyState, ListsEveryNeedBeforeTheCapture) {
  InterfaceLanguage english{kEnglish};
  UiHarness ui;
  App& app = ui.app();
  app.document.project = blankProject();
  discardEdit(app.document);
  ASSERT_EQ(app.document.project.emitterCount(), 0);
  LocalVolumeState& v = app.localVolume;
  v.scene.grid = test::blockGrid();
  v.scene.grid.cpml = false;
  v.scene.hasMaterial = false;
  v.ready = true;
  v.scatteringStudy.openSection = true;
  std::string text;
  ui.draw = [&text](App& a) {
    text = loggedText([&] {
      TestWindow window("Scattering", ImVec2(700, 700));
      volumeScatteringControls(a.localVolume, a.document, scatteringSectionCommands(a));
    });
  };
  ui.frame();
  for (const char* need : {kPlaceEmitterFirst, kScatteringNeedsCpml, kScatteringNeedsMaterial})
    EXPECT_TRUE(has(text, need)) << text;
  for (const char* button : {"Capture scattered waves", "Capture from plan transmitter"}) {
    ui.clickItem(button);
    EXPECT_FALSE(v.scattering->active());
    EXPECT_EQ(v.scatteringStudy.status, "");
  }
}

}  // namespace
}  // namespace pelk::testing
