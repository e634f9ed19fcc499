/*
 * Exercises the controls that capture a curved wave from a second router and evaluate its
 * scattered field at the receiver. The first test builds a volume through the app and walks that
 * one state through refusal, capture, evaluation, changed inputs and cancelling, so its steps
 * depend on their order. The other two draw the section alone: one fills in the volume state by
 * hand, the other leaves it unbuilt. In all three a draw callback logs the text of the frame, so a
 * change to the app state shows up in the checked text only after another frame.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <thread>

#include "app/app_busy.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_wavefront.hpp"
#include "app/study_figures.hpp"
#include "local_volume_fixture.hpp"
#include "studies/curved_fixtures.hpp"
#include "studies/curved_illumination.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/ui_harness.hpp"
#include "ui/volume_wavefront_panel.hpp"

namespace pelk::testing {
namespace {

using Clock = std::chrono::steady_clock;
const char* kWindow = "Local 3D electric field";

// The test plan with a small dielectric block around its router and a second router 0.6 m away,
// outside the local volume, on the same carrier.
Project blockAndSecondRouter() {
  Project p = testPlan();
  p.furniture.clear();
  FurnitureObject block;
  block.id = "block";
  block.name = "Block";
  // With the size below, the block spans 1.975 to 2.025 in x and y and, from its elevation, 1.175
  // to 1.225 in height, so its centre is (2.0, 2.0, 1.2).
  block.pos = {1.975f, 1.975f};
  block.size = {0.05f, 0.05f};
  block.height = 0.05f;
  block.elevation = 1.175f;
  block.epsilon = 3.0f;
  block.sigma = 0.0f;
  p.furniture = {block};
  // Copying the primary source keeps its carrier, antenna and power. Only the identity and the
  // plan position differ, so position is what makes this router usable as the outside transmitter.
  Source second = p.primarySource;
  second.id = "second";
  second.name = "Router 2";
  second.pos = {2.6f, 2.0f};
  p.extraSources = {second};
  p.currentReceiver.position = {2.0f, 2.5f, 1.2f};
  return p;
}

// Builds the volume in its constructor and leaves the window open at the curved section. The draw
// callback captures this, so an instance must stay where it was constructed.
struct CurvedSection {
  GpuUiHarness ui{ImVec2(1600, 1000)};
  std::string text;  // what the last frame drew

  CurvedSection() {
    App& app = ui.app();
    app.document.project = blockAndSecondRouter();
    discardEdit(app.document);
    app.renderer.setComputeEngine(ComputeEngine::cpu);
    app.volumeSettings.resolution = 56;
    app.volumeSettings.span = 0.33f;
    app.volumeSettings.cpml = true;
    app.local3DOpen = true;
    ui.draw = [this](App& a) {
      // The calls find the window by name and do nothing until it exists, so they are repeated in
      // each frame. The window ends at x = 760 + 690 = 1450 and y = 4 + 990 = 994, inside the 1600
      // x 1000 display.
      ImGui::SetWindowPos("Local 3D electric field###Local 3D electric field", ImVec2(760, 4));
      ImGui::SetWindowSize("Local 3D electric field###Local 3D electric field", ImVec2(690, 990));
      text = loggedText([&] { volumeWindow(volumeWindowRecords(a)); });
    };
    beginVolumeStudy(app);
    // Construction goes on across frames, so frames are drawn until the flag clears. That says
    // nothing about success, which is why the test asserts ready before it uses the volume.
    while (app.localVolume.constructing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ui.frame();
    }
    ui.frame();
    ui.clickItem("Study setup", kWindow);  // folded, so that the section fits the window
    // The section is opened and scrolled to through request flags that the panel reads while
    // drawing, hence the frames that follow.
    app.localVolume.curvedStudy.panel.curvedOpenRequest = true;
    app.localVolume.curvedStudy.panel.curvedScrollRequest = true;
    ui.frames(2);
  }
};

TEST(GpuWavefrontPanel, CapturesTheSecondRoutersCurvedFieldAndEvaluatesTheReceiver) {
  InterfaceLanguage english{kEnglish};
  CurvedSection s;
  App& app = s.ui.app();
  LocalVolumeState& v = app.localVolume;
  ASSERT_TRUE(v.ready) << v.status;
  CurvedPanelState& p = v.curvedStudy.panel;
  for (const char* shown : {"Curved-wave transmitter", "Capture curved illumination",
                            "Evaluate curved field at receiver"})
    EXPECT_TRUE(s.ui.findItem(shown, kWindow)) << shown;
  // Nothing to evaluate before a resolved capture.
  evaluateWavefrontReceiver(app.localVolume, app.document);
  // This message also serves as a marker: the button click below must leave it unchanged.
  EXPECT_EQ(v.curvedStudy.status, "Complete a resolved curved illumination capture first.");
  EXPECT_FALSE(p.curvedReceiverValid);

  // The router inside the volume cannot light it from outside: the section says what to change
  // before the capture is asked for, and the capture does not start.
  EXPECT_TRUE(has(s.text, "Curved illumination needs a second emitter outside the local volume. "
                          "Place one, then choose it as the curved-wave transmitter."))
      << s.text;
  // With a need unmet the click is ignored and the status keeps the earlier message. Calling
  // beginVolumeWavefront directly, as done next, does write the reason into the status.
  s.ui.clickItem("Capture curved illumination", kWindow);
  EXPECT_FALSE(v.curvedStudy.study->running);
  EXPECT_EQ(v.curvedStudy.status, "Complete a resolved curved illumination capture first.");
  beginVolumeWavefront(app);
  EXPECT_EQ(v.curvedStudy.status,
            "Curved illumination needs a second emitter outside the local volume. Place one, then "
            "choose it as the curved-wave transmitter.");

  // Index 0 is the primary source and the extra sources follow, so 1 selects extraSources[0],
  // whose id "second" is checked after the capture starts.
  p.curvedTransmitter = 1;
  const auto start = Clock::now();
  s.ui.clickItem("Capture curved illumination", kWindow);
  // Assertions rather than expectations here and for the fit, because the lines after them
  // dereference what a failed start would not have set up.
  ASSERT_TRUE(v.curvedStudy.study->running) << v.curvedStudy.status;
  ASSERT_TRUE(v.curvedStudy.fit);
  EXPECT_TRUE(v.curvedStudy.fit->resolved);
  EXPECT_EQ(v.curvedStudy.status, "Measuring material response to fitted curved illumination");
  EXPECT_EQ(p.curvedSourceId, "second");
  EXPECT_TRUE(p.curvedRegion);
  EXPECT_TRUE(anyStudyRunning(app));
  s.ui.frame();
  EXPECT_TRUE(s.ui.findItem("Cancel curved illumination", kWindow));
  EXPECT_TRUE(has(s.text, "Incident fit E / H:")) << s.text;
  // The window's image shows the illuminated grid while it settles, then the live field again.
  ASSERT_TRUE(v.curvedStudy.measurement);
  // Compares addresses: the window has to point at the stepper of the measurement itself, not at a
  // field with equal contents.
  EXPECT_EQ(v.shownField, &v.curvedStudy.measurement->stepper);
  // Its batch steps it between the frames.
  EXPECT_TRUE(studyBatchHolds(*v.studyBatch, v.curvedStudy.study.get()));
  // The batch is stopped before its step count is read. This does not cancel the capture: the
  // frames drawn in the loop below still carry it to completion.
  stopStudyBatch(v);
  EXPECT_GT(v.curvedStudy.measurement->stepper.stepCount, 0u);
  while (volumeWavefrontRunning(v)) s.ui.frame();
  std::printf("Curved capture: %.1f s\n",
              std::chrono::duration<double>(Clock::now() - start).count());
  // Complete and resolved are separate results: the first says that the run finished, the second
  // that its checks passed. Evaluation at the receiver needs a resolved capture.
  ASSERT_TRUE(v.curvedStudy.study->complete) << v.curvedStudy.status;
  ASSERT_TRUE(v.curvedStudy.study->resolved) << v.curvedStudy.status;
  EXPECT_EQ(v.curvedStudy.status,
            "Curved illumination captured; local sampling and energy checks passed");
  EXPECT_FALSE(anyStudyRunning(app));
  // The result lines are looked for in the text of the last frame, so the section is scrolled to
  // and drawn again first.
  p.curvedScrollRequest = true;
  s.ui.frames(2);
  EXPECT_EQ(v.shownField, &v.liveStepper);
  EXPECT_TRUE(has(s.text, "Absorbed ")) << s.text;
  EXPECT_TRUE(has(s.text, "Local energy residual")) << s.text;

  // The material's scattered field at the receiver, half a metre outside the volume.
  s.ui.clickItem("Evaluate curved field at receiver", kWindow);
  ASSERT_TRUE(p.curvedReceiverValid) << v.curvedStudy.status;
  EXPECT_EQ(v.curvedStudy.status, "Receiver snapshot evaluated. Evaluate again after moving it.");
  EXPECT_TRUE(p.curvedReceiver.passed);
  const glm::vec3 receiver = app.document.project.currentReceiver.position;
  // Exact equality is fine here, since widening a float to double loses nothing. The snapshot
  // keeps the position it was evaluated at, so moving the receiver later does not alter it.
  EXPECT_EQ(p.curvedReceiverPosition[0], double(receiver.x));
  s.ui.frames(2);
  EXPECT_TRUE(has(s.text, "Scattered field: ")) << s.text;
  s.ui.writeScreenshot("local-3d-curved");

  // A changed captured router refuses the next evaluation, which first drops the snapshot.
  app.document.project.extraSources[0].power += 3.0f;
  evaluateWavefrontReceiver(app.localVolume, app.document);
  EXPECT_EQ(v.curvedStudy.status, "Source settings changed; recapture curved illumination.");
  EXPECT_FALSE(p.curvedReceiverValid);
  // The power goes back before the block is edited, so that the next refusal can only come from
  // the geometry.
  app.document.project.extraSources[0].power -= 3.0f;
  // A block edited inside the volume's box makes the geometry stale.
  app.document.project.furniture[0].epsilon = 4.0f;
  evaluateWavefrontReceiver(app.localVolume, app.document);
  EXPECT_EQ(v.curvedStudy.status, "Local geometry is stale; rebuild and recapture.");
  // With permittivity and power back at the captured values, a new capture can start without
  // rebuilding the volume.
  app.document.project.furniture[0].epsilon = 3.0f;

  // A new capture cancelled from the section keeps its fit and says so.
  s.ui.clickItem("Capture curved illumination", kWindow);
  ASSERT_TRUE(volumeWavefrontRunning(v)) << v.curvedStudy.status;
  // The cancel button replaces nothing until the section is drawn again with the capture running,
  // so a frame must pass before it can be clicked.
  s.ui.frame();
  s.ui.clickItem("Cancel curved illumination", kWindow);
  EXPECT_FALSE(v.curvedStudy.study->running);
  // The earlier capture had completed, so this also shows that starting a new one discards that
  // result.
  EXPECT_FALSE(v.curvedStudy.study->complete);
  EXPECT_EQ(v.curvedStudy.status, "Curved illumination cancelled.");
  EXPECT_TRUE(v.curvedStudy.fit);
}

// Before a capture is asked for, the section says everything that the built volume or the
// chosen transmitter lacks, all at once (each may cost a rebuild), and the capture stays idle.
TEST(WavefrontPanel, SaysWhatTheSetUpLacksBeforeTheCapture) {
  InterfaceLanguage english{kEnglish};
  const std::string cpml =
      "Curved illumination needs the convolutional absorber (CPML). Switch it on under Study "
      "setup and rebuild the local volume.";
  const std::string object =
      "Curved illumination needs an object inside the local volume. Add one or move the region "
      "around one, then rebuild.";
  const std::string outside =
      "Curved illumination needs a second emitter outside the local volume. Place one, then "
      "choose it as the curved-wave transmitter.";
  // One defect applied to a set-up that otherwise lacks nothing. The missing messages are compared
  // as a whole list, so their order counts and an extra message fails the case.
  struct Case {
    const char* name;
    std::function<void(App&)> edit;
    std::vector<std::string> missing;
  };
  // The absorber and material cases edit the built scene, not the settings, because the needs are
  // judged by the volume as built. Three absorber cells give the same message as CPML switched
  // off.
  const Case cases[] = {
      {"a plain absorber", [](App& a) { a.localVolume.scene.grid.cpml = false; }, {cpml}},
      {"three absorber cells", [](App& a) { a.localVolume.scene.grid.pmlCells = 3; }, {cpml}},
      {"nothing in the volume", [](App& a) { a.localVolume.scene.hasMaterial = false; }, {object}},
      {"the router the volume is built around",
       [](App& a) { a.localVolume.curvedStudy.panel.curvedTransmitter = 0; },
       {outside}},
      {"a switched-off router",
       [](App& a) { a.document.project.extraSources[0].enabled = false; },
       {"Enable the curved-wave transmitter."}},
      {"a half-wave dipole",
       [](App& a) { a.document.project.extraSources[0].halfWaveDipole = true; },
       {"Choose a curved-wave transmitter with an ideal short dipole antenna."}},
      {"another carrier",
       [](App& a) { a.document.project.extraSources[0].frequency = 5.0f; },
       {"Rebuild the volume at the selected transmitter carrier."}},
      {"no absorber, nothing inside, and the router the volume is built around",
       [](App& a) {
         // Three defects at once check that the first one found does not hide the others.
         a.localVolume.scene.grid.cpml = false;
         a.localVolume.scene.hasMaterial = false;
         a.localVolume.curvedStudy.panel.curvedTransmitter = 0;
       },
       {cpml, object, outside}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case keeps one edit from leaking into the next.
    UiHarness ui;
    App& app = ui.app();
    app.document.project = blockAndSecondRouter();
    discardEdit(app.document);
    LocalVolumeState& v = app.localVolume;
    // A built volume of 0.235 m around the first router, the block inside.
    v.scene.grid = test::blockGrid();
    VolumeSource current;
    // The carrier the volume counts as built for. The case that sets the second router to 5.0 no
    // longer matches it and asks for a rebuild.
    current.frequency = 2.4f;
    v.scene.grid.sources = {current};
    v.scene.hasMaterial = true;
    // Half of 0.235 is 0.1175, so the box starts at 2.0 - 0.1175 = 1.8825 in plan and 1.2 - 0.1175
    // = 1.0825 in height. It ends at x = 2.1175, which leaves the second router at 2.6 outside.
    v.scene.origin = {1.8825f, 1.8825f, 1.0825f};
    v.ready = true;
    v.curvedStudy.panel.curvedTransmitter = 1;
    v.curvedStudy.panel.curvedOpenRequest = true;
    std::string text;
    ui.draw = [&text](App& a) {
      text = loggedText([&] {
        TestWindow window("Curved");
        volumeWavefrontControls(a.localVolume, a.document, wavefrontSectionCommands(a));
      });
    };
    // The untouched set-up must lack nothing; otherwise a message found below could not be put
    // down to the edit.
    EXPECT_TRUE(curvedIlluminationNeeds(app.localVolume, app.document).empty());
    c.edit(app);
    ui.frame();
    for (const std::string& need : c.missing) EXPECT_TRUE(has(text, need.c_str())) << text;
    // The text check above finds each expected message but would miss a surplus one; this
    // comparison catches it.
    EXPECT_EQ(curvedIlluminationNeeds(app.localVolume, app.document), c.missing);
    ui.clickItem("Capture curved illumination");
    EXPECT_FALSE(v.curvedStudy.study->running);
    // Still empty as in a new state: the ignored click writes no status, and the reasons appear
    // only in the section's text.
    EXPECT_EQ(v.curvedStudy.status, "");
  }
}

// The section on its own: the emitter choice follows the project's emitters.
TEST(WavefrontPanel, ClampsTheChoiceToTheEmittersAndAsksForOneWithoutAny) {
  InterfaceLanguage english{kEnglish};
  UiHarness ui;
  App& app = ui.app();
  app.document.project = blockAndSecondRouter();
  discardEdit(app.document);
  std::string text;
  ui.draw = [&text](App& a) {
    text = loggedText([&] {
      TestWindow window("Curved");
      volumeWavefrontControls(a.localVolume, a.document, wavefrontSectionCommands(a));
    });
  };
  CurvedPanelState& p = app.localVolume.curvedStudy.panel;
  p.curvedOpenRequest = true;
  // The valid indices are 0 and 1. Drawing the section writes the clamped value back to the panel
  // state, so 2 becomes 1 after one frame.
  p.curvedTransmitter = 2;  // beyond the two routers
  ui.frame();
  EXPECT_EQ(p.curvedTransmitter, 1);
  EXPECT_TRUE(ui.findItem("Capture curved illumination"));
  // Only the primary source is left, so the choice of 1 falls to 0 in the next frame.
  app.document.project.extraSources.clear();
  ui.frame();
  EXPECT_EQ(p.curvedTransmitter, 0);
  // The extra sources are already gone, so clearing this flag leaves no emitter at all, and the
  // section drops its controls for a single hint.
  app.document.project.hasEmitter = false;
  ui.frame();
  EXPECT_TRUE(has(text, "Place an emitter first.")) << text;
  EXPECT_FALSE(ui.findItem("Capture curved illumination"));
  EXPECT_FALSE(ui.findItem("Curved-wave transmitter"));
  // The capture does nothing without a built volume.
  beginVolumeWavefront(app);
  // Unlike the refusal for a router inside a built volume, this one is silent: the status stays
  // empty.
  EXPECT_FALSE(app.localVolume.curvedStudy.study->running);
  EXPECT_EQ(app.localVolume.curvedStudy.status, "");
}

}  // namespace
}  // namespace pelk::testing
