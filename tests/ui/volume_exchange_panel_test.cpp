#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/app_busy.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/app_workspace.hpp"
#include "held_workers.hpp"
#include "studies/exchange_fixtures.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/exchange_regions.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/radiation_settings.hpp"
#include "ui/exchange_region_fixture.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/ui_harness.hpp"
#include "ui/volume_exchange_panel.hpp"
#include "volume/volume_grid.hpp"

namespace pelk::testing {
namespace {

constexpr double kSide = 47.0 * 0.0078125;

const char* kSaved = "Region saved for this session. Rebuild around the next object.";

TEST(VolumeExchangeCommands, SavingARegionRefusesWhatCannotJoinTheExchange) {
  App app;
  loadTestPlan(app);
  LocalVolumeState& v = app.localVolume;
  keepExchangeRegion(app);
  EXPECT_TRUE(v.exchangeStudy.regions.empty());
  EXPECT_EQ(v.exchangeStudy.status, "");

  const glm::dvec3 a(3.5, 2.0, 1.0);
  installBuiltVolume(app, a);
  keepExchangeRegion(app);
  ASSERT_EQ(v.exchangeStudy.regions.size(), 1u);
  EXPECT_EQ(v.exchangeStudy.status, kSaved);
  const VolumeExchangeDomain& saved = *v.exchangeStudy.regions[0];
  EXPECT_EQ(saved.origin, a);
  EXPECT_TRUE(saved.grid.sources.empty());
  EXPECT_EQ(v.scene.grid.sources.size(), 1u);
  ASSERT_EQ(v.exchangeStudy.regionKeys.size(), 1u);
  EXPECT_EQ(v.exchangeStudy.regionKeys[0].high, exchangeDomainHigh(saved));

  struct Case {
    const char* name;
    glm::dvec3 origin;
    std::function<void(App&)> edit;  // after the build
    const char* status;
  };
  const auto noEdit = [](App&) {};
  const Case cases[] = {
      {"the same box", a, noEdit, "Saved local volumes must not overlap."},
      {"a box sharing a face", a - glm::dvec3(0.0, kSide, 0.0), noEdit,
       "Saved local volumes must not overlap."},
      {"an object placed in the box since the build", {3.5, 1.0, 1.0},
       [](App& app) {
         FurnitureObject o;
         o.id = "f2";
         o.pos = {3.7f, 1.2f};
         o.size = {0.1f, 0.1f};
         o.elevation = 1.1f;
         o.height = 0.1f;
         app.document.project.furniture.push_back(o);
       },
       "Rebuild the local volume after geometry edits."},
      {"the floor material changed since the build", {3.5, 1.0, 1.0},
       [](App& app) { app.document.project.floorMaterial = 4; },
       "Rebuild the local volume after geometry edits."},
      {"too little memory for the copy", {3.5, 1.0, 1.0},
       [](App& app) { app.localVolume.availableMemory = [] { return uint64_t(1000); }; },
       "Saving this region needs more working memory than is currently available. Clear the "
       "coupled regions or reduce Grid resolution."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Project before = app.document.project;
    app.document.project.horizontalSurfaces = true;
    installBuiltVolume(app, c.origin);
    c.edit(app);
    v.exchangeStudy.status.clear();
    keepExchangeRegion(app);
    EXPECT_EQ(v.exchangeStudy.regions.size(), 1u);
    EXPECT_EQ(v.exchangeStudy.status, c.status);
    app.document.project = before;
    v.availableMemory = availableHostBytes;
  }
  // A box a hair beside the saved one joins it.
  installBuiltVolume(app, a - glm::dvec3(0.0, kSide + 0.0078125, 0.0));
  keepExchangeRegion(app);
  EXPECT_EQ(v.exchangeStudy.regions.size(), 2u);
  for (const double x : {2.0, 1.0}) {
    installBuiltVolume(app, {x, 2.0, 1.0});
    keepExchangeRegion(app);
  }
  EXPECT_EQ(v.exchangeStudy.regions.size(), 4u);
  installBuiltVolume(app, {4.5, 2.0, 1.0});
  keepExchangeRegion(app);
  EXPECT_EQ(v.exchangeStudy.regions.size(), 4u);
  EXPECT_EQ(v.exchangeStudy.status, "Use two to four regions within the combined voxel budget.");

  // An edit inside a saved box stops the solve before anything starts.
  FurnitureObject added;
  added.id = "f9";
  added.pos = {3.7f, 2.2f};
  added.size = {0.1f, 0.1f};
  added.elevation = 1.1f;
  added.height = 0.1f;
  app.document.project.furniture.push_back(added);
  beginVolumeExchange(app);
  EXPECT_FALSE(exchangeBusy(app));
  EXPECT_EQ(v.exchangeStudy.status,
            "Saved geometry changed. Clear the regions and save rebuilt volumes.");

  clearExchangeRegions(app);
  EXPECT_TRUE(v.exchangeStudy.regions.empty());
  EXPECT_TRUE(v.exchangeStudy.regionKeys.empty());
  EXPECT_EQ(v.exchangeStudy.status, "");
}

TEST(VolumeExchangeCommands, TheFrameBudgetFollowsTheBuiltGrid) {
  struct Case {
    uint64_t cells;
    uint32_t steps;
  };
  for (const Case c : {Case{0, 32}, Case{65536, 32}, Case{1048576, 2}, Case{4194304, 1},
                       Case{56623104, 1}})
    EXPECT_EQ(exchangeStepBudget(c.cells), c.steps) << c.cells;
  const RadiationSettings s = exchangeRegionSettings();
  EXPECT_EQ(s.warmupPeriods, 32u);
  EXPECT_EQ(s.tolerance, 0.0002);
  EXPECT_FALSE(s.surfaceCheck || s.sourceWorkAudit || s.lossAudit);
}

// A region of 129^3 cells on the CPU engine: the start shares the saved grids and the ticks
// only look at the worker while it sets the region solve up and steps it; a cancel, and a
// workspace load during a run, stop it within a few steps.
TEST(VolumeExchangeCommands, ALargeCpuRegionStartsAndStepsOnTheWorkerWhileTheTicksReturn) {
  App app;
  loadTestPlan(app);
  GlContext device;
  app.renderer.context = &device;
  app.renderer.computeEngine = ComputeEngine::cpu;
  LocalVolumeState& v = app.localVolume;
  const std::string id = app.document.project.primarySource.id;
  app.document.project.primarySource = test::curvedEmitter();
  app.document.project.primarySource.id = id;
  installBuiltVolume(app, {3.0, 1.4, 1.0}, 0.0025f, 129);
  keepExchangeRegion(app);
  installBuiltVolume(app, test::kCurvedOrigin, test::kCurvedCellM);
  keepExchangeRegion(app);
  ASSERT_EQ(v.exchangeStudy.regions.size(), 2u) << v.exchangeStudy.status;
  v.scene = VolumeScene{};
  v.ready = false;

  // Cancelled as soon as the worker sets up the first region's solve: the set-up of a 129^3
  // region takes longer than a prompt stop allows, so the stop ends it between its stages.
  beginVolumeExchange(app);
  ASSERT_TRUE(exchangeBusy(app)) << v.exchangeStudy.status;
  while (exchangeBusy(app) && !v.exchangeStudy.exchange->regionStudy) {
    tickVolumeExchange(app.localVolume);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(v.exchangeStudy.exchange->preparing()) << v.exchangeStudy.status;
  cancelExchangeStudies(app);

  EXPECT_FALSE(v.exchangeStudy.exchange->worker.joinable());
  EXPECT_EQ(v.exchangeStudy.status, "Coupled study cancelled.");

  beginVolumeExchange(app);
  ASSERT_TRUE(exchangeBusy(app)) << v.exchangeStudy.status;
  int ticks = 0;
  // Until the solve has stepped a while on the worker.
  while (exchangeBusy(app) && v.exchangeStudy.exchange->regionProgress() < 0.002) {
    tickVolumeExchange(app.localVolume);
    ++ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(v.exchangeStudy.status, "Solving region 1 of 2, iteration 1");
  EXPECT_GE(v.exchangeStudy.exchange->regionProgress(), 0.002);
  EXPECT_FALSE(v.exchangeStudy.exchange->preparing());
  // The ticks only watch: the solve goes on on the worker, far from its end.
  EXPECT_LT(v.exchangeStudy.exchange->regionProgress(), 0.5) << ticks << " ticks";
  cancelExchangeStudies(app);
  EXPECT_FALSE(exchangeBusy(app));
  EXPECT_FALSE(v.exchangeStudy.exchange->worker.joinable());
  EXPECT_EQ(v.exchangeStudy.status, "Coupled study cancelled.");

  // The "local" section of large regions is written on a worker: the calling thread only takes
  // a snapshot, and a read of the workspace waits for the section.
  app.writeLocalRecordsLater();
  EXPECT_TRUE(app.pendingLocal.valid());
  EXPECT_EQ(workspaceToJson(app)["local"]["domains"][0]["size"][0], 129);

  // Loaded while the worker fits the transmitter's field: the run stops, the regions it read
  // go, the loaded one is saved.
  const std::weak_ptr<const VolumeExchangeDomain> large = v.exchangeStudy.regions[0];
  beginVolumeExchange(app);
  ASSERT_TRUE(exchangeBusy(app)) << v.exchangeStudy.status;
  tickVolumeExchange(app.localVolume);
  WorkspaceState state;
  state.domains = {shareExchangeDomain(
      {makeVolumeGrid({4, 4, 4}, {0.25f, 0.25f, 0.25f}, 1.0f, false, 0), {1.0, 1.0, 0.5}})};
  state.regions = {HybridRegion{}};
  applyWorkspace(app, state);
  EXPECT_FALSE(exchangeBusy(app));
  EXPECT_FALSE(v.exchangeStudy.exchange->worker.joinable());
  EXPECT_TRUE(large.expired());
  ASSERT_EQ(v.exchangeStudy.regions.size(), 1u);
  EXPECT_EQ(v.exchangeStudy.regions[0]->grid.size[0], 4);
}

void framesWhile(UiHarness& ui, const std::function<bool()>& busy) {
  while (busy()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ui.frame();
  }
}

TEST(GpuVolumeExchangePanel, SavesSolvesEvaluatesAuditsAndCancels) {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(900, 700));
  App& app = ui.app();
  loadTestPlan(app);
  app.renderer.setComputeEngine(ComputeEngine::cpu);
  LocalVolumeState& v = app.localVolume;
  const char* window = "Coupled regions";
  std::string shown;
  ui.draw = [window, &shown](App& a) {
    TestWindow w(window, ImVec2(880, 680), ImVec2(10, 10));
    shown = loggedText([&a] {
      tickVolumeExchange(a.localVolume);
      volumeExchangeControls(a.localVolume, exchangeSectionCommands(a));
    });
  };
  v.exchangeStudy.revealControls = true;
  ui.frame();
  EXPECT_FALSE(v.exchangeStudy.revealControls);
  ASSERT_TRUE(ui.findItem("Save local region", window));

  // The emitter half a metre from the first region, as in the exchange tests.
  const std::string id = app.document.project.primarySource.id;
  app.document.project.primarySource = test::curvedEmitter();
  app.document.project.primarySource.id = id;
  const glm::dvec3 a = test::kCurvedOrigin, b = test::kCurvedOrigin - glm::dvec3(0.0, 0.5, 0.0);
  for (const glm::dvec3& origin : {a, b}) {
    installBuiltVolume(app, origin, test::kCurvedCellM);
    ui.clickItem("Save local region", window);
    ui.frame();
  }
  ASSERT_EQ(v.exchangeStudy.regions.size(), 2u);
  EXPECT_TRUE(has(shown, "Region 2: 48 x 48 x 48 cells")) << shown;
  EXPECT_GT(v.exchangeStudy.buttonPoints[0][0], 10.0f);

  ui.clickItem("Solve coupled regions", window);
  ASSERT_TRUE(exchangeBusy(app)) << v.exchangeStudy.status;
  // The worker fits the transmitter's field over both regions while the frames go on.
  while (v.exchangeStudy.status == "Full-field exchange started") {
    ui.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ui.frames(3);
  EXPECT_TRUE(has(shown, "Iteration 1")) << shown;
  EXPECT_EQ(v.exchangeStudy.status, "Solving region 1 of 2, iteration 1");
  EXPECT_EQ(v.exchangeStudy.sourceId, app.document.project.emitter(0).id);
  ui.writeScreenshot("coupled-regions-solving");
  ui.clickItem("Cancel coupled study", window);
  ui.frame();
  EXPECT_FALSE(exchangeBusy(app));
  EXPECT_EQ(v.exchangeStudy.status, "Coupled study cancelled.");
  EXPECT_FALSE(ui.findItem("Cancel coupled study", window));

  installConvergedExchange(app, a, b);
  ui.frame();
  EXPECT_TRUE(has(shown, "4 iterations | field update 0.02000% | absorbed 0.0003 W")) << shown;
  ui.clickItem("Evaluate coupled receiver", window);
  ASSERT_TRUE(v.exchangeStudy.receiverField) << v.exchangeStudy.status;
  EXPECT_EQ(v.exchangeStudy.receiverPoint[0], 7.0);

  // A renamed emitter still belongs to the solution; a louder one does not.
  app.document.project.primarySource.name = "Hall router";
  ui.clickItem("Evaluate coupled receiver", window);
  EXPECT_TRUE(v.exchangeStudy.receiverField) << v.exchangeStudy.status;
  app.document.project.primarySource.power *= 2.0f;
  ui.clickItem("Evaluate coupled receiver", window);
  EXPECT_FALSE(v.exchangeStudy.receiverField);
  EXPECT_EQ(v.exchangeStudy.status,
            "Transmitter settings changed. Solve the coupled regions again.");
  app.document.project.primarySource.power /= 2.0f;
  ui.clickItem("Evaluate coupled receiver", window);
  ui.frame();

  ui.clickItem("Audit coupled energy", window);
  ASSERT_TRUE(v.exchangeStudy.audit->active()) << v.exchangeStudy.status;
  const std::shared_ptr<VolumeExchangeAuditJob::State> state = v.exchangeStudy.audit->state;
  EXPECT_EQ(state->total, 13824u);
  EXPECT_EQ(v.exchangeStudy.status,
            "Auditing total outward power, material loss and transmitter reaction.");
  ui.frame();
  EXPECT_TRUE(has(shown, "Energy audit")) << shown;
  framesWhile(ui, [&] { return v.exchangeStudy.audit->active(); });
  EXPECT_EQ(state->progress.load(), 13824u);
  ASSERT_TRUE(v.exchangeStudy.energy) << v.exchangeStudy.status;
  EXPECT_TRUE(v.exchangeStudy.status == "Sampled global energy balance resolved." ||
              v.exchangeStudy.status ==
                  "Energy audit needs refinement. Increase grid resolution, surface sampling or "
                  "clearance.")
      << v.exchangeStudy.status;
  ui.frame();
  ui.writeScreenshot("coupled-regions-audited");

  ui.clickItem("Audit coupled energy", window);
  ASSERT_TRUE(v.exchangeStudy.audit->active());
  ui.frame();
  ui.clickItem("Cancel coupled study", window);
  EXPECT_FALSE(v.exchangeStudy.audit->active());
  EXPECT_FALSE(v.exchangeStudy.energy);
  EXPECT_EQ(v.exchangeStudy.status, "Coupled study cancelled.");
}

// The curved-study emitter, keeping the plan emitter's id, with the exchange of two regions
// converged around it; the combined field asked of a 0.4 m square at 0.8 m between them.
void convergedSliceFixture(App& app, int32_t side, int32_t layers) {
  Source& emitter = app.document.project.primarySource;
  const std::string id = emitter.id;
  emitter = test::curvedEmitter();
  emitter.id = id;
  installConvergedExchange(app, test::kCurvedOrigin,
                           test::kCurvedOrigin - glm::dvec3(0.0, 0.5, 0.0));
  ExchangeSliceSettings& s = app.localVolume.sliceSettings;
  s.center = {3.6f, 1.6f};
  s.width = 0.4f;
  s.height = 0.8f;
  s.side = side;
  s.layers = layers;
}

// The combined-field controls inside the coupled-regions section: a refused request keeps the
// slice on screen, a good one samples on the worker while frames go on, and the result is shown.
// The runs wait at a gate, so that each is seen running whatever the worker's speed.
TEST(GpuExchangeSlicePanel, BuildsShowsRefusesAndClearsTheCombinedField) {
  InterfaceLanguage english{kEnglish};
  test::HeldGate sampled, cancelled;  // outlive the App, whose job's thread waits at them
  GpuUiHarness ui(ImVec2(900, 1000));
  App& app = ui.app();
  loadTestPlan(app);
  LocalVolumeState& v = app.localVolume;
  const auto holdRunsAt = [&v](test::HeldGate& gate) {
    v.sliceJob->beforeSampling = [&gate](std::stop_token stop) { gate.wait(stop); };
  };
  ExchangeSliceSettings& s = v.sliceSettings;
  const char* window = "Coupled regions";
  std::string shown;
  ui.draw = [window, &shown](App& a) {
    TestWindow w(window, ImVec2(880, 980), ImVec2(10, 10));
    shown = loggedText([&a] {
      tickExchangeSlice(a);
      volumeExchangeControls(a.localVolume, exchangeSectionCommands(a));
    });
  };
  v.exchangeStudy.revealControls = true;
  ui.frame();
  // Nothing to sample before a converged solve.
  ASSERT_TRUE(ui.findItem("Build combined field", window));
  ui.clickItem("Build combined field", window);
  EXPECT_FALSE(v.sliceJob->active());
  EXPECT_TRUE(has(shown, "1024 / 32768 samples")) << shown;

  const std::string id = app.document.project.primarySource.id;
  convergedSliceFixture(app, 96, 4);
  ui.frame();
  EXPECT_TRUE(has(shown, "36864 / 32768 samples")) << shown;
  EXPECT_TRUE(has(shown, "Reduce samples per side or height layers to fit the budget.")) << shown;
  ui.clickItem("Build combined field", window);
  EXPECT_FALSE(v.sliceJob->active());

  s.side = 8;
  s.layers = 1;
  ui.frame();
  holdRunsAt(sampled);
  ui.clickItem("Build combined field", window);
  ASSERT_TRUE(v.sliceJob->active()) << s.status;
  EXPECT_TRUE(sliceJobPending(app.localVolume));
  EXPECT_EQ(s.status, "Sampling the coherent incident + scattered field...");
  ui.frame();
  EXPECT_TRUE(has(shown, "the previous slice has been cleared.")) << shown;
  sampled.open();
  framesWhile(ui, [&] { return v.sliceJob->active(); });
  ASSERT_TRUE(v.slice) << s.status;
  EXPECT_EQ(s.status, "Combined field cache ready.");
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(v.slice->regions.size(), 0u);
  EXPECT_EQ(v.slice->sourceId, id);
  EXPECT_EQ(v.slice->fields.size(), 64u);
  EXPECT_TRUE(app.document.modified);
  ui.frame();
  EXPECT_TRUE(has(shown, "XY / height 0.800 m | ")) << shown;
  EXPECT_TRUE(has(shown, "Colour scale:")) << shown;
  ui.clickItem("Result details", window);
  ui.frame();
  EXPECT_TRUE(has(shown, "Cached height range 0.800 to 0.800 m | 1 layer")) << shown;
  EXPECT_TRUE(has(shown, "Energy balance has not been audited for this solve.")) << shown;
  ui.writeScreenshot("combined-field-ready");

  // A stack of no depth is refused by the job; the slice on screen stays.
  const ExchangeSlice before = *v.slice;
  ui.clickItem("Sampling setup", window);
  ui.frame();
  s.layers = 2;
  s.depth = 0.0f;
  ui.frame();
  EXPECT_TRUE(has(shown, "Settings changed: build the slice to apply them.")) << shown;
  ui.clickItem("Build combined field", window);
  EXPECT_FALSE(v.sliceJob->active());
  ASSERT_TRUE(v.slice);
  EXPECT_EQ(v.slice->fields.size(), before.fields.size());
  EXPECT_EQ(v.slice->low, before.low);
  EXPECT_TRUE(has(s.status,
                  "Field bounds must have positive width and match the requested height layers"))
      << s.status;

  // A louder transmitter no longer belongs to the slice: the next frame drops it.
  app.document.project.primarySource.power *= 2.0f;
  ui.frame();
  EXPECT_FALSE(v.slice);
  EXPECT_FALSE(s.visible);
  EXPECT_EQ(s.status, "Transmitter settings changed. Solve the coupled regions again.");
  app.document.project.primarySource.power /= 2.0f;

  // Cancelling a run leaves nothing behind.
  s.layers = 1;
  ui.frame();
  holdRunsAt(cancelled);
  ui.clickItem("Build combined field", window);
  ASSERT_TRUE(v.sliceJob->active()) << s.status;
  ui.frame();
  ui.clickItem("Cancel field slice", window);
  EXPECT_FALSE(v.sliceJob->active());
  EXPECT_FALSE(v.slice);
  EXPECT_EQ(s.status, "Slice cancelled.");
}

// With the Local 3D window closed, the combined field is sampled only for the combined-field
// window or the guide: once neither is left, the job stops at the next frame.
TEST(ExchangeSliceClose, SamplingStopsWhenNoWindowNorTheGuideWaitsForIt) {
  InterfaceLanguage english{kEnglish};
  UiHarness ui;
  App& app = ui.app();
  loadTestPlan(app);
  LocalVolumeState& v = app.localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  convergedSliceFixture(app, 8, 1);
  ui.draw = [](App& a) { volumeWindow(volumeWindowRecords(a)); };
  struct Case {
    const char* name;
    bool local3D, combinedField, guide;
    bool cancelled;
  };
  const Case cases[] = {
      {"the Local 3D window open", true, false, false, false},
      {"the combined-field window open", false, true, false, false},
      {"the guide running", false, false, true, false},
      {"everything closed", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.local3DOpen = c.local3D;
    app.waveField.combinedFieldOpen = c.combinedField;
    app.guidedField.stage = c.guide ? GuideStage::preparingObjects : GuideStage::idle;
    beginExchangeSlice(app);
    ASSERT_TRUE(v.sliceJob->active()) << s.status;
    ui.frame();
    app.guidedField.stage = GuideStage::idle;
    EXPECT_EQ(!v.sliceJob->active(), c.cancelled);
    EXPECT_EQ(s.status == "Field sampling cancelled on close.", c.cancelled) << s.status;
    if (c.cancelled) { EXPECT_FALSE(v.slice); }
    clearExchangeSlice(app);
  }
}

}  // namespace
}  // namespace pelk::testing
