/*
 * Opens sample projects through openSample on an App and checks what a success, a refusal or a
 * failure leaves behind. The fixture loads the test plan and replaces the save question with a
 * callback that counts its calls and returns a preset answer. Samples come either from the
 * showcase catalogue or from add, which appends a variant with its own mode and options.
 * openSample takes the position of a sample in the library, so entries are only appended and the
 * positions stay valid. The first test expects a full replacement of the project; the second
 * mostly expects the three-wall test plan to survive.
 */
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/app_samples.hpp"
#include "app/document_file.hpp"
#include "app/guided_field_commands.hpp"
#include "app_fixtures.hpp"
#include "files/sample_catalog.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kShowcase = fs::path(PELK_SOURCE_DIR) / "examples" / "showcase";

struct OpenSample : ::testing::Test {
  App app;
  int questions = 0;
  // With no, the open goes on and the changes are dropped; cancel makes openSample return false.
  DialogAnswer answer = DialogAnswer::no;
  void SetUp() override {
    // The callback reads the answer at the time of the call, so a test can change it between two
    // opens.
    app.dialogs.yesNoCancel = [this](const std::string&, const std::string&) {
      ++questions;
      return answer;
    };
    testing::loadTestPlan(app);
  }
  // One catalogue entry of its own: the apartment sample with this mode and these options.
  int32_t add(const std::string& mode, json options) {
    // An empty library takes the first showcase entry from disk as its model; later calls copy the
    // entry already in the library.
    SampleInfo s = app.sampleLibrary.samples.empty() ? loadSampleCatalog(kShowcase)[0]
                                                     : app.sampleLibrary.samples[0];
    // The number is the library size before the append, so the first entry is extra0 and the next
    // extra1, with no id used twice.
    s.id = "extra" + std::to_string(app.sampleLibrary.samples.size());
    s.mode = mode;
    *s.options = std::move(options);
    app.sampleLibrary.samples.push_back(std::move(s));
    return int32_t(app.sampleLibrary.samples.size()) - 1;
  }
};

TEST_F(OpenSample, EveryCatalogueEntryOpensInItsMode) {
  app.sampleLibrary.samples = loadSampleCatalog(kShowcase);
  for (int32_t i = 0; i < int32_t(app.sampleLibrary.samples.size()); ++i) {
    const SampleInfo& s = app.sampleLibrary.samples[size_t(i)];
    SCOPED_TRACE(s.id);
    // The name, the flag and the undo step are made wrong on purpose before each open, so a sample
    // that leaves one of them alone fails below.
    app.document.project.name = "changed";
    app.document.modified = true;
    app.document.undoStack.push_back(app.document.project);
    app.sampleLibrary.samplesOpen = true;
    // A failed open ends the test here, because the checks below would then look at the previous
    // project.
    ASSERT_TRUE(openSample(app, i)) << app.sampleLibrary.sampleError;
    EXPECT_EQ(app.document.project.name, s.title);
    EXPECT_TRUE(app.document.file->path.empty());
    EXPECT_FALSE(app.document.modified);
    EXPECT_TRUE(app.document.undoStack.empty());
    EXPECT_FALSE(app.sampleLibrary.samplesOpen);
    EXPECT_EQ(app.mainWindow.status, s.hint);
    // The guide opens on the plan with the sample's study area.
    EXPECT_EQ(app.mainWindow.viewMode, s.mode == "guide" ? ViewMode::plan : ViewMode::split);
    EXPECT_EQ(app.guidedField.open, s.mode == "guide");
    EXPECT_EQ(app.guidedField.hasArea, s.mode == "guide");
    const ViewSettings& v = app.viewSettings;
    EXPECT_EQ(v.field, s.mode == "wave");
    EXPECT_EQ(v.heightSlice, s.mode == "height");
    EXPECT_EQ(v.architecturalVolume, s.mode == "architecture");
    EXPECT_EQ(v.radioMap, s.mode == "radio-map");
    EXPECT_EQ(app.volumetricOpen, s.mode == "local-volume");
    if (s.mode == "height") {
      EXPECT_EQ(v.sliceHeight, 0.1f);
    }
    if (s.mode == "guide") {
      // Ready to run as it opens: two object regions, the "Balanced" detail.
      std::vector<VolumeStudySettings> settings;
      // The inner check runs inside the throw check, so an exception from the preflight is
      // reported as a failure and the loop goes on.
      EXPECT_NO_THROW(EXPECT_EQ(guidedFieldPreflight(app, settings).size(), 2u));
      EXPECT_EQ(settings.size(), 2u);
      EXPECT_EQ(app.guidedField.quality, GuideDetail::balanced);
    }
    if (s.mode == "wave") {
      // A wave sample without a wavelength of its own is expected to open with 1.5.
      EXPECT_EQ(v.fieldSettings.wavelength, float(s.options->value("wavelength", 1.5)));
      EXPECT_TRUE(v.fieldSettings.monochrome);
      EXPECT_EQ(app.waveField.fieldLoop, !s.options->value("pulse", false));
    }
    // Modes missing from this table, such as wave or guide, must leave the exploration panel
    // hidden.
    const std::map<std::string, ExplorationTab> tabs = {{"compare", ExplorationTab::compare},
                                                 {"walk", ExplorationTab::walkthrough},
                                                 {"uncertainty", ExplorationTab::uncertainty},
                                                 {"placement", ExplorationTab::placement},
                                                 {"rooms", ExplorationTab::rooms}};
    const auto tab = tabs.find(s.mode);
    EXPECT_EQ(app.exploration.visible, tab != tabs.end());
    if (tab != tabs.end()) {
      EXPECT_EQ(app.exploration.tab, tab->second);
    }
    if (s.mode == "walk") {
      EXPECT_GE(app.exploration.route.size(), 2u);
    }
    if (s.mode == "placement") {
      EXPECT_EQ(app.exploration.targets.size(), (*s.options)["targets"].size());
    }
    // One App serves the whole loop, so the placement is dropped before the next sample opens.
    app.explorationView.explorationPlacement.reset();
  }
  EXPECT_EQ(questions,
            int(app.sampleLibrary.samples.size()));  // every open found a modified project
}

TEST_F(OpenSample, RefusalsAndFailuresKeepOrReportTheProject) {
  // These values mark the accepted range from both sides: 4 opens, while 4.1 and 0.4 are refused.
  const int32_t wide = add("wave", {{"wavelength", 4}});
  const int32_t tooLong = add("wave", {{"wavelength", 4.1}});
  const int32_t tooShort = add("wave", {{"wavelength", 0.4}});
  const int32_t noMap = add("radio-map", json::object());
  const int32_t far = add("rf", {{"cameraDistance", 200}});

  EXPECT_TRUE(openSample(app, wide));
  EXPECT_EQ(app.viewSettings.fieldSettings.wavelength, 4.0f);
  EXPECT_TRUE(openSample(app, far));
  // The requested distance of 200 is not an error; the camera ends at 80.
  EXPECT_EQ(app.renderer.camera.distance, 80.0f);

  for (int32_t bad : {tooLong, tooShort}) {
    // The successful opens above replaced the project, so the test plan is loaded again; its three
    // walls then show that a refusal kept it.
    testing::loadTestPlan(app);
    EXPECT_FALSE(openSample(app, bad));
    EXPECT_EQ(app.sampleLibrary.sampleError, "Invalid sample wavelength.");
    EXPECT_EQ(app.document.project.walls.size(), 3u);  // the current project stays open
  }
  // Position 99 lies past the five entries added so far and must give false instead of a read out
  // of range.
  EXPECT_FALSE(openSample(app, 99));
  EXPECT_EQ(app.document.project.walls.size(), 3u);

  // A cancelled save question changes nothing.
  app.document.modified = true;
  answer = DialogAnswer::cancel;
  // A marker text shows that cancelling is not reported as an error and does not clear an older
  // message either.
  app.sampleLibrary.sampleError = "kept";
  EXPECT_FALSE(openSample(app, wide));
  EXPECT_EQ(app.document.project.walls.size(), 3u);
  EXPECT_TRUE(app.document.modified);
  EXPECT_EQ(app.sampleLibrary.sampleError, "kept");

  // A recipe that cannot be applied is refused before the question and the reset: the current
  // project stays, with the reader's error reported.
  answer = DialogAnswer::no;
  // Each recipe has one bad part: no map data, a point with two numbers, a volume given as the
  // text none, or a cutaway given as text.
  const int32_t recipes[] = {
      noMap,
      add("placement", {{"searchLow", {1, 2}}}),
      add("guide", {{"studyLow", {1, 2}}, {"studyHigh", {1, 2, 3}}}),
      add("local-volume", {{"volume", "none"}}),
      add("rf", {{"cutaway", "yes"}}),
  };
  // The cancelled open above was counted as well, so the count starts again. The project is still
  // modified here, and zero questions at the end therefore means that the recipe was refused
  // first.
  questions = 0;
  for (int32_t bad : recipes) {
    SCOPED_TRACE(app.sampleLibrary.samples[size_t(bad)].mode);
    app.sampleLibrary.sampleError.clear();
    EXPECT_FALSE(openSample(app, bad));
    EXPECT_EQ(app.document.project.walls.size(), 3u);
    EXPECT_TRUE(app.document.modified);
    EXPECT_FALSE(app.sampleLibrary.sampleError.empty());
  }
  EXPECT_EQ(questions, 0);

  // A running lesson refuses.
  testing::loadTestPlan(app);
  // Lesson 0 counts as running and -1 means none. The wide sample opened without trouble above, so
  // the lesson is the only reason left to refuse it.
  app.lessons.activeLesson = 0;
  EXPECT_FALSE(openSample(app, wide));
  EXPECT_EQ(app.sampleLibrary.sampleError, "Finish the active study or lesson first.");
  EXPECT_EQ(app.document.project.walls.size(), 3u);
  app.lessons.activeLesson = -1;
}

}  // namespace
}  // namespace pelk
