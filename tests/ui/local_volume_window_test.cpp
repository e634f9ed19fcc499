/*
 * Drives the local volume's windows through frames of a UI harness and checks both what they show
 * and what they leave in the app's state. The GPU tests load a plan, set a coarse grid and start a
 * build, then run frames until the build has ended before they read its results. From there they
 * click items and watch the shared LocalVolumeState, whose step counter, flags and status texts
 * tell what the last frames did. The tests at the end draw nothing: they take the command records
 * of a bare App and check that each listed command can be called.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_samples.hpp"
#include "app/app_undo.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/edit_commands.hpp"
#include "app/live_field_batch.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_table.hpp"
#include "files/builtin_projects.hpp"
#include "files/sample_catalog.hpp"
#include "local_volume_fixture.hpp"
#include "temp_folder.hpp"
#include "ui/ui_harness.hpp"
#include "ui/volume_accuracy_panel.hpp"
#include "ui/volume_exchange_panel.hpp"
#include "ui/volume_movie_panel.hpp"
#include "ui/volume_panels.hpp"
#include "ui/volume_ports_panel.hpp"
#include "ui/volume_radiation_panel.hpp"
#include "ui/volume_receive_panel.hpp"
#include "ui/volume_scattering_panel.hpp"
#include "ui/volume_wavefront_panel.hpp"

namespace pelk::testing {
namespace {

// Distinct colours of a BGRA image.
std::size_t colours(const std::vector<uint8_t>& bgra) {
  // Each pixel packs into one key with blue in the low byte: b = 1, g = 2, r = 3 gives 0x030201.
  // Alpha is left out, so pixels that differ only in alpha count as one colour.
  std::set<uint32_t> seen;
  // The bound is a sum because size() - 3 would wrap around for an empty vector. An empty image
  // therefore gives 0, and a trailing incomplete pixel is skipped.
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
    seen.insert(uint32_t(bgra[i]) | uint32_t(bgra[i + 1]) << 8 | uint32_t(bgra[i + 2]) << 16);
  return seen.size();
}

// One app goes through all the stages in order, each resting on the state the last one left: view
// opened, field built, plan edited and restored, window opened, window closed.
TEST(GpuLocalVolume, TheApartmentsLocalFieldBuildsPlaysAndShowsItsFigures) {
  // The status texts below are compared word for word in English, so the language is fixed for the
  // test.
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  app.document.project = apartmentSample();
  discardEdit(app.document);
  app.mainWindow.viewMode = ViewMode::scene;
  app.volumeSettings.resolution = 64;  // a small grid keeps the test quick
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(2);

  ui.clickItem("Local field");
  ui.frames(2);
  ASSERT_TRUE(app.liveFieldDisplay.volumetric);
  EXPECT_TRUE(app.volumetricOpen);
  EXPECT_EQ(app.liveFieldDisplay.status, "Build the local field to begin.");
  ui.clickItem("Build field", "Volumetric field");
  // The click only starts the build. The flag must already be set here, since framesUntilBuilt
  // would otherwise run a single frame and return at once.
  EXPECT_TRUE(app.localVolume.constructing);
  framesUntilBuilt(ui);
  LocalVolumeState& v = app.localVolume;
  // framesUntilBuilt gives no sign when its time runs out, so a build that never ended shows up
  // here, with the status as the message.
  ASSERT_TRUE(v.ready) << v.status;
  ASSERT_TRUE(v.liveFieldActive) << app.liveFieldDisplay.status;
  EXPECT_EQ(app.liveFieldDisplay.status, "Live local field");
  EXPECT_FALSE(app.local3DOpen);
  ui.frames(30);
  const uint64_t stepsLive = v.liveStepper.stepCount;
  EXPECT_GT(stepsLive, 0u);  // the live view steps the field
  ui.writeScreenshot("local-field-3d-view");

  // A plan edit makes the live field out of date on the next frame.
  beginEdit(app.document);
  app.document.project.walls[0].b.x += 0.25f;
  changed(app);
  ui.frame();
  EXPECT_FALSE(v.liveFieldActive);
  EXPECT_EQ(app.liveFieldDisplay.status, "Plan or region changed. Rebuild the field.");
  // Puts the wall end back, so that the plan is again the one the field was built from when the
  // window is tested.
  undo(app);

  // The Local 3D window: one owner steps the field while both views are on.
  ui.clickItem("Advanced study");
  EXPECT_TRUE(app.local3DOpen);
  // The flags are set by hand because the edit above switched the live field off. Now the live
  // view and the window both draw on the same liveStepper.
  app.liveFieldDisplay.volumetric = true;
  v.liveFieldActive = true;
  v.playing = true;
  // The checks below compare with this count and not with zero, because the live view has already
  // stepped the field.
  const uint64_t before = v.liveStepper.stepCount;
  if (steppedByBatches(v.liveStepper)) {
    // One batch at a time, started by the window after its image: the field moves on.
    for (int frame = 0; frame < 5000 && v.liveStepper.stepCount == before; ++frame) ui.frame();
  } else {
    ui.frames(4);
    // With 5 steps per frame, four frames may add at most 20. If both views stepped the field, the
    // count could reach 40 and break this limit.
    EXPECT_LE(v.liveStepper.stepCount - before,
              4 * stepsPerFrame(v.scene.grid.cells.size(), 8));
  }
  EXPECT_GT(v.liveStepper.stepCount, before);
  // From here on the window is the only view in play, so the image checked below does not depend
  // on the live view.
  app.liveFieldDisplay.volumetric = false;

  ui.frames(8);
  const char* window = "Local 3D electric field";
  for (const char* shown : {"Study setup", "Rebuild from current plan", "Pause", "Display",
                            "Contrast", "Absorber material audit", "local_field_image",
                            "Movie export"})
    EXPECT_TRUE(ui.findItem(shown, window)) << shown;
  EXPECT_EQ(v.status, "Local field ready.");
  const std::vector<uint8_t> image = v.liveStepper.imageBgra();
  ASSERT_FALSE(image.empty());
  EXPECT_GT(colours(image), 16u);  // a field, not a blank or uniform image
  ui.writeScreenshot("local-3d-window");

  // Closing the window pauses the field.
  app.local3DOpen = false;
  // Clearing local3DOpen does not pause anything by itself; the next frame notices the closed
  // window and stops the field.
  ui.frame();
  EXPECT_FALSE(v.playing);
}

// The live field moves over a scene that stands still: each new field is drawn over the scene
// kept from its last render, which the scene's passes draw again only when it changes.
TEST(GpuLocalVolume, TheLiveFieldOverAStillSceneDrawsOnlyItsSprites) {
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  app.document.project = apartmentSample();
  discardEdit(app.document);
  app.mainWindow.viewMode = ViewMode::scene;
  app.volumeSettings.resolution = 64;
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(2);
  ui.clickItem("Local field");
  ui.frames(2);
  ui.clickItem("Build field", "Volumetric field");
  framesUntilBuilt(ui);
  LocalVolumeState& v = app.localVolume;
  ASSERT_TRUE(v.liveFieldActive) << app.liveFieldDisplay.status;
  ui.frames(2);
  // The number changes when the scene texture gets new content, so two equal readings mean that
  // nothing was drawn into it in between.
  const auto version = [&] {
    return glTextureContentVersion(app.renderer.sceneTexture.handle.name);
  };
  // Two counters are told apart here: the texture's version moves with each new field, while
  // sceneRenders moves only when the scene's own passes run.
  const uint64_t renders = app.sceneView.sceneRenders;
  for (int field = 0; field < 3; ++field) {
    const uint64_t step = v.liveStepper.stepCount, shown = version();
    // A batch may need many frames, so the loop waits for the count to move. The cap turns a stuck
    // field into a failure on the next line instead of an endless loop.
    for (int frame = 0; frame < 5000 && v.liveStepper.stepCount == step; ++frame) ui.frame();
    ASSERT_NE(v.liveStepper.stepCount, step);
    // The steps can arrive after that frame's image was drawn, so one more frame is needed before
    // the new field must be visible.
    ui.frame();
    EXPECT_NE(version(), shown);  // the new field is drawn
  }
  EXPECT_EQ(app.sceneView.sceneRenders, renders);

  // A paused field is a still picture; a turned camera draws the scene again, once.
  v.playing = false;
  // A batch begun before the pause could otherwise arrive during the three still frames and change
  // the picture.
  settleLiveField(v);
  ui.frames(2);
  const uint64_t paused = version();
  ui.frames(3);
  EXPECT_EQ(version(), paused);
  app.renderer.camera.yaw += 0.1f;
  ui.frames(3);
  EXPECT_NE(version(), paused);
  // Three frames ran after the turn, yet the count rises by one only: the first draws the scene
  // and the others reuse it.
  EXPECT_EQ(app.sceneView.sceneRenders, renders + 1);
}

// Looking at a sample's local field is no change of the sample: opening the field, building it
// and letting it play leave the freshly opened project saved.
TEST(GpuLocalVolume, BuildingTheLocalFieldOfAFreshSampleLeavesItSaved) {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  // The path starts from the source tree, so the test does not depend on the folder it is run
  // from.
  app.sampleLibrary.samples =
      loadSampleCatalog(std::filesystem::path(PELK_SOURCE_DIR) / "examples" / "showcase");
  const auto& samples = app.sampleLibrary.samples;
  const auto apartment = std::ranges::find(samples, std::string("01-apartment"), &SampleInfo::id);
  // The position found becomes the index for openSample. Without this check a missing sample would
  // pass an index one past the end of the list.
  ASSERT_NE(apartment, samples.end());
  ASSERT_TRUE(openSample(app, int32_t(apartment - samples.begin())));
  // The later checks mean something only if the project starts out unmodified, so the test stops
  // here otherwise.
  ASSERT_FALSE(app.document.modified);
  app.volumeSettings.resolution = 64;  // a small grid keeps the test quick
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(2);

  ui.clickItem("Local field");
  ui.frames(2);
  // Checked once after opening the view and again after the build and play, so that a failure
  // tells which step touched the project.
  EXPECT_FALSE(app.document.modified);
  ui.clickItem("Build field", "Volumetric field");
  framesUntilBuilt(ui);
  ASSERT_TRUE(app.localVolume.ready) << app.localVolume.status;
  // The middle of the 1600 by 1000 display, so that frames with the pointer over the view are
  // covered too.
  ui.moveMouse(ImVec2(800, 500));
  ui.frames(4);
  EXPECT_TRUE(app.localVolume.liveFieldActive);
  EXPECT_FALSE(app.document.modified);
}

// Lines of a text file.
size_t lineCount(const std::filesystem::path& path) {
  // A file that cannot be opened gives 0. A final line break adds no line: "a\nb\n" and "a\nb"
  // both give 2.
  std::ifstream in(path);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

TEST(GpuLocalVolume, TheRadiationSectionMeasuresShowsItsCutsAndSavesThem) {
  InterfaceLanguage english{kEnglish};
  test::TempFolder folder;
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  loadTestPlan(app);
  app.renderer.setComputeEngine(ComputeEngine::cpu);
  app.volumeSettings.resolution = 32;  // a small grid keeps the measurement short
  app.volumeSettings.span = 0.2f;
  // The window has to be open before the frames run, because a closed one cancels its measurement,
  // as the end of this test shows.
  app.local3DOpen = true;
  ui.draw = drawTallVolumeWindow;
  beginVolumeStudy(app);
  framesUntilBuilt(ui);
  LocalVolumeState& v = app.localVolume;
  ASSERT_TRUE(v.ready) << v.status;
  const char* window = "Local 3D electric field";
  ui.frame();
  ui.clickItem("Study setup", window);  // folded, so that the section fits the window
  // A request for one frame: the next frame opens the section and clears the flag, so the user can
  // fold it again afterwards.
  v.radiationStudy.openHeader = true;
  ui.frame();
  EXPECT_FALSE(v.radiationStudy.openHeader);
  // Without a measurement the saves refuse and write nothing.
  EXPECT_THROW(saveRadiationCutsCsv(app.localVolume, folder.path / "early.csv"),
               std::runtime_error);
  EXPECT_THROW(saveFarFieldCsv(app, folder.path / "early.csv"), std::runtime_error);
  // Both saves were given the same path, so this one check covers them: they must refuse before
  // they create the file.
  EXPECT_FALSE(std::filesystem::exists(folder.path / "early.csv"));

  ui.clickItem("Measure closed-surface radiation", window);
  ASSERT_TRUE(volumeRadiationRunning(app.localVolume)) << v.radiationStudy.status;
  EXPECT_TRUE(anyStudyRunning(app));
  EXPECT_TRUE(v.radiationStudy.preview);
  EXPECT_FALSE(v.playing);
  ui.frame();
  EXPECT_TRUE(ui.findItem("Cancel radiation measurement", window));
  while (volumeRadiationRunning(app.localVolume)) ui.frame();
  // Running also ends when a measurement is cancelled, so the end of the loop alone does not prove
  // a full result.
  ASSERT_TRUE(v.radiationStudy.measurement->complete) << v.radiationStudy.status;
  ui.frames(2);
  EXPECT_EQ(v.radiationStudy.status,
            "Closed-surface radiation projected into uniform air. Outside buildings, sources and "
            "ray interactions are omitted.");
  // A full turn in steps of 2 degrees with both ends kept: 360 / 2 + 1 = 181. The two cuts
  // together give the 362 samples.
  ASSERT_EQ(v.radiationStudy.cutXY.size(), 181u);
  ASSERT_EQ(v.radiationStudy.cutXZ.size(), 181u);
  EXPECT_EQ(v.radiationStudy.cutSamples.size(), 362u);
  EXPECT_EQ(v.radiationStudy.cutXY.front(),
            v.radiationStudy.cutXY.back());  // 0 and 360 degrees are one direction
  // Both cuts are scaled to one common peak, so only the stronger has to reach 0. Maxima of 0 and
  // -3 pass, while -1 and -3 would not.
  const float peak =
      std::max(*std::max_element(v.radiationStudy.cutXY.begin(), v.radiationStudy.cutXY.end()),
               *std::max_element(v.radiationStudy.cutXZ.begin(), v.radiationStudy.cutXZ.end()));
  EXPECT_FLOAT_EQ(peak, 0.0f);
  EXPECT_GE(v.radiationStudy.cutRadius, 1.0);
  for (const char* shown : {"##volume-xy", "##volume-xz", "Build full-sphere complex pattern",
                            "Export finite-distance cuts / CSV", "Export far-field cuts / CSV",
                            "Export full-sphere pattern / CSV"})
    EXPECT_TRUE(ui.findItem(shown, window)) << shown;

  ui.clickItem("Build full-sphere complex pattern", window);
  ui.frame();
  // The pattern is dereferenced on the next line, so a failed build has to end the test here.
  ASSERT_TRUE(v.radiationStudy.pattern) << v.radiationStudy.status;
  EXPECT_GT(v.radiationStudy.pattern->power, 0.0);
  EXPECT_TRUE(ui.findItem("Use pattern for selected RF emitter", window));
  ui.writeScreenshot("local-3d-radiation");

  struct Save {
    std::function<void(App&, const std::filesystem::path&)> save;
    const char* name;
    size_t lines;  // header and rows
  };
  // The first entry needs a lambda because its function takes the local volume and not the App.
  // The line counts include the header: 362 samples give 363 lines, and 97 * 192 = 18,624 rows
  // give 18,625.
  const Save saves[] = {
      {[](App& a, const std::filesystem::path& p) { saveRadiationCutsCsv(a.localVolume, p); },
       "volume-radiation.csv", 363},
      {saveFarFieldCsv, "volume-farfield.csv", 363},
      {saveFullSphereCsv, "volume-full-sphere.csv", 97 * 192 + 1},
  };
  for (const Save& s : saves) {
    const std::filesystem::path path = folder.path / s.name;
    s.save(app, path);
    EXPECT_EQ(lineCount(path), s.lines) << s.name;
  }

  // A new measurement drops the pattern; closing the window cancels it.
  ui.clickItem("Measure closed-surface radiation", window);
  EXPECT_FALSE(v.radiationStudy.pattern);
  app.local3DOpen = false;
  ui.frame();
  EXPECT_FALSE(volumeRadiationRunning(app.localVolume));
  EXPECT_EQ(v.radiationStudy.status, "Radiation measurement cancelled.");
  // The same save succeeded before the second measurement began. The cancelled one leaves no older
  // cuts behind that could be written as if they were current.
  EXPECT_THROW(saveRadiationCutsCsv(app.localVolume, folder.path / "late.csv"),
               std::runtime_error);
}

// Each section of the window is a study of the table, and every command a section calls is bound.
TEST(LocalVolumeWindow, EachSectionIsAStudyWithItsCommandsBound) {
  App app;
  std::set<std::string> keys;
  for (const VolumeSection& section : volumeSections()) {
    SCOPED_TRACE(section.study);
    EXPECT_NE(findStudyRow(section.study), nullptr);
    // insert reports false in .second when the key is already there, which is how a study listed
    // by two sections is found.
    EXPECT_TRUE(keys.insert(section.study).second) << "drawn twice";
    // The next line calls through this pointer, so a null one must stop the test first.
    ASSERT_NE(section.bind, nullptr);
    EXPECT_TRUE(bool(section.bind(app)));
  }
  // The records stay in named locals because the sections table further down keeps pointers into
  // them.
  const AccuracySectionCommands accuracy = accuracySectionCommands(app);
  const TransientSectionCommands transient = transientSectionCommands(app);
  const RadiationSectionCommands radiation = radiationSectionCommands(app);
  const PortsSectionCommands ports = portsSectionCommands(app);
  const ReceiveSectionCommands receive = receiveSectionCommands(app);
  const ScatteringSectionCommands scattering = scatteringSectionCommands(app);
  const WavefrontSectionCommands wavefront = wavefrontSectionCommands(app);
  const ExchangeSectionCommands exchange = exchangeSectionCommands(app);
  const MovieSectionCommands movie = movieSectionCommands(app);
  // Each command is only tested for being set and never called, so no study starts. Nothing lists
  // the fields of these records by itself: a new command is covered only once it is added here by
  // hand.
  std::vector<std::pair<std::string, bool>> bound = {
      {"beginAccuracy", bool(accuracy.beginAccuracy)},
      {"beginTransient", bool(transient.beginTransient)},
      {"beginRadiation", bool(radiation.beginRadiation)},
      {"buildRadiationPattern", bool(radiation.buildRadiationPattern)},
      {"applyRadiationPattern", bool(radiation.applyRadiationPattern)},
      {"saveFarFieldCsv", bool(radiation.saveFarFieldCsv)},
      {"saveFullSphereCsv", bool(radiation.saveFullSphereCsv)},
      {"beginFeedback", bool(radiation.feedback.beginFeedback)},
      {"applyBuildingFeedback", bool(radiation.feedback.applyBuildingFeedback)},
      {"beginFeedbackAudit", bool(radiation.feedback.beginFeedbackAudit)},
      {"beginPorts", bool(ports.beginPorts)},
      {"applyCoupledCurrents", bool(ports.applyCoupledCurrents)},
      {"beginReceive", bool(receive.beginReceive)},
      {"applyReceiveLoads", bool(receive.applyReceiveLoads)},
      {"beginScattering", bool(scattering.beginScattering)},
      {"refineScatteringAngles", bool(scattering.refineScatteringAngles)},
      {"beginWavefront", bool(wavefront.beginWavefront)},
      {"keepExchangeRegion", bool(exchange.keepExchangeRegion)},
      {"clearExchangeRegions", bool(exchange.clearExchangeRegions)},
      {"beginExchange", bool(exchange.beginExchange)},
      {"beginExchangeAudit", bool(exchange.beginExchangeAudit)},
      {"evaluateExchangeReceiver", bool(exchange.evaluateExchangeReceiver)},
      {"cancelExchangeStudies", bool(exchange.cancelExchangeStudies)},
      {"exchangeSliceWindow", bool(exchange.exchangeSliceWindow)},
      {"beginExport", bool(movie.beginExport)},
  };
  // The commands shared by the sections are checked through pointers. Feedback has its own set
  // inside the radiation record, so nine records give ten rows.
  const std::pair<const char*, const VolumePanelCommands*> sections[] = {
      {"accuracy", &accuracy.shared},     {"transient", &transient.shared},
      {"radiation", &radiation.shared},   {"feedback", &radiation.feedback.shared},
      {"ports", &ports.shared},           {"receive", &receive.shared},
      {"scattering", &scattering.shared}, {"wavefront", &wavefront.shared},
      {"exchange", &exchange.shared},     {"movie", &movie.shared},
  };
  // Each row adds three entries to the list, so the 25 commands above grow by 10 * 3 to 55.
  for (const auto& [section, c] : sections) {
    // The name has to be a std::string, since two C strings cannot be joined with +.
    const std::string name = section;
    bound.emplace_back(name + ".studyRunning", bool(c->studyRunning));
    bound.emplace_back(name + ".studyBesideBuild", bool(c->studyBesideBuild));
    bound.emplace_back(name + ".chooseFile", bool(c->chooseFile));
  }
  // EXPECT lets the loop go on, so one run names all the unbound commands and not just the first.
  for (const auto& [name, isBound] : bound) EXPECT_TRUE(isBound) << name;
}

// The two local volume windows and the combined-field controls have every command bound.
TEST(LocalVolumeWindow, TheWindowsHaveEveryCommandBound) {
  App app;
  // Only the commands are copied out; the rest of each record is gone at the end of its statement.
  const LocalVolumeWindowCommands volumetric = localVolumeWindowRecords(app).commands;
  const VolumeWindowCommands window = volumeWindowRecords(app).commands;
  const ExchangeSliceCommands slice = exchangeSliceRecords(app).commands;
  // The prefix tells the three records apart in a failure message, where "build" or "clear" alone
  // would not say whose command is unbound.
  const std::pair<const char*, bool> bound[] = {
      {"volumetric: regionChanged", bool(volumetric.regionChanged)},
      {"window: studyRunning", bool(window.studyRunning)},
      {"window: fieldOutOfDate", bool(window.fieldOutOfDate)},
      {"window: rebuild", bool(window.rebuild)},
      {"window: refineStructures", bool(window.refineStructures)},
      {"window: enlargeBoundary", bool(window.enlargeBoundary)},
      {"window: thickenAbsorber", bool(window.thickenAbsorber)},
      {"window: advanceField", bool(window.advanceField)},
      {"window: launchLiveFieldAfterImage", bool(window.launchLiveFieldAfterImage)},
      {"window: pollConstruction", bool(window.pollConstruction)},
      {"window: tickStudies", bool(window.tickStudies)},
      {"window: endStudiesOfClosedWindow", bool(window.endStudiesOfClosedWindow)},
      {"window: guidedFieldActive", bool(window.guidedFieldActive)},
      {"window: clearExchangeSlice", bool(window.clearExchangeSlice)},
      {"slice: build", bool(slice.build)},
      {"slice: clear", bool(slice.clear)},
  };
  for (const auto& [name, isBound] : bound) EXPECT_TRUE(isBound) << name;
}

}  // namespace
}  // namespace pelk::testing
