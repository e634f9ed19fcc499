/*
 * Drives the sample library, the activity chooser and the sample preview with simulated clicks and
 * typing, then checks the application state they leave behind. openLibrary loads a plan and the
 * catalogue, opens the library and installs a callback that draws both windows; the tests then
 * find items by their English labels. Frames are run between an input and the next step so that
 * the windows can react and record their items again. Other tests cover the clamped selection, the
 * translations of the catalogue texts and the centring of the preview.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app_fixtures.hpp"
#include "files/sample_catalog.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "i18n/translation_table.hpp"
#include "ui/floating_windows.hpp"
#include "ui/sample_library.hpp"
#include "ui/ui_harness.hpp"

namespace pelk {
namespace {

using testing::GpuUiHarness;
using testing::UiHarness;

const std::filesystem::path kShowcase =
    std::filesystem::path(PELK_SOURCE_DIR) / "examples" / "showcase";

// A template so that the plain and the graphics harness share one set-up; it needs only app(),
// draw and frames() from either.
template <typename Harness>
void openLibrary(Harness& ui) {
  App& app = ui.app();
  testing::loadTestPlan(app);
  app.sampleLibrary.samples = loadSampleCatalog(kShowcase);
  // Answers the prompt with "no" at once, so a test that opens a sample does not wait for a
  // person.
  app.dialogs.yesNoCancel = [](const std::string&, const std::string&) {
    return DialogAnswer::no;
  };
  // The catalogue has to be loaded first: this call clamps the selection to the list and loads the
  // preview of the selected sample.
  showSamples(app.sampleLibrary);
  // Captures nothing and takes the app as its argument, because the callback outlives this
  // function.
  ui.draw = [](App& a) {
    sampleWindow(a.sampleLibrary, sampleWindowCommands(a));
    activityChooser(a.mainWindow, a.document, a.sampleLibrary, activityChooserCommands(a));
  };
  ui.frames(2);
}

TEST(SampleLibrary, ListsSearchesSelectsAndOpens) {
  testing::InterfaceLanguage english{testing::kEnglish};
  UiHarness ui{ImVec2(1400, 800)};
  openLibrary(ui);
  App& app = ui.app();
  ASSERT_TRUE(app.sampleLibrary.samplePreviewProject);
  EXPECT_TRUE(app.sampleLibrary.sampleError.empty());
  EXPECT_NE(ui.findItem("Apartment study", "Samples"), nullptr);
  EXPECT_NE(ui.findItem("Glass office", "Samples"), nullptr);

  // The search keeps matching titles, categories and descriptions only.
  ui.clickItem("Search", "Samples");
  // Lower case on purpose: the titles found below include "Glass office", so the search ignores
  // case.
  ui.typeText("glass");
  ui.frames(2);
  EXPECT_NE(ui.findItem("Glass office", "Samples"), nullptr);
  EXPECT_NE(ui.findItem("How sure is the glass?", "Samples"), nullptr);
  EXPECT_EQ(ui.findItem("Apartment study", "Samples"), nullptr);

  ui.clickItem("Glass office", "Samples");
  ui.frames(1);
  // The selection indexes the whole catalogue, not the filtered list, so this lookup holds while
  // the search text is still in place.
  EXPECT_EQ(app.sampleLibrary.samples[size_t(app.sampleLibrary.selectedSample)].id,
            "04-glass-office");
  ASSERT_TRUE(app.sampleLibrary.samplePreviewProject);
  EXPECT_EQ(app.sampleLibrary.samplePreviewProject->name, "Glass office");

  // Disabled while a lesson runs: the click does nothing.
  app.lessons.activeLesson = 0;
  ui.frames(1);
  ui.clickItem("Open sample", "Samples");
  EXPECT_TRUE(app.sampleLibrary.samplesOpen);
  // The test plan has three walls; the same count shows that the document was not replaced.
  EXPECT_EQ(app.document.project.walls.size(), 3u);
  app.lessons.activeLesson = -1;
  // Draws the button enabled again before it is clicked.
  ui.frames(1);
  ui.clickItem("Open sample", "Samples");
  EXPECT_FALSE(app.sampleLibrary.samplesOpen);
  EXPECT_EQ(app.document.project.name, "Glass office");
  EXPECT_TRUE(app.exploration.visible);
}

TEST(SampleLibrary, SelectionIsClampedAndUnlistedCategoriesStayHidden) {
  testing::InterfaceLanguage english{testing::kEnglish};
  UiHarness ui;
  App& app = ui.app();
  app.sampleLibrary.samples = loadSampleCatalog(kShowcase);
  app.sampleLibrary.samples[1].category = "Elsewhere";
  app.sampleLibrary.selectedSample = 500;
  showSamples(app.sampleLibrary);
  // The catalogue holds 60 samples, so 500 is clamped to the last index, 59. Adding or removing a
  // sample changes this number.
  EXPECT_EQ(app.sampleLibrary.selectedSample, 59);
  app.sampleLibrary.selectedSample = -3;
  showSamples(app.sampleLibrary);
  EXPECT_EQ(app.sampleLibrary.selectedSample, 0);
  ui.draw = [](App& a) {
    sampleWindow(a.sampleLibrary, sampleWindowCommands(a));
  };
  ui.frames(2);
  // The sample moved to an unlisted category is gone, while the next one in the catalogue is still
  // shown.
  EXPECT_EQ(ui.findItem(app.sampleLibrary.samples[1].title, "Samples"), nullptr);
  EXPECT_NE(ui.findItem(app.sampleLibrary.samples[2].title, "Samples"), nullptr);

  // A missing sample file leaves no preview and says why.
  app.sampleLibrary.samples[0].file = kShowcase / "gone.pelk";
  // The selection was clamped to 0 above, so the sample with the missing file is the one whose
  // preview gets loaded.
  showSamples(app.sampleLibrary);
  EXPECT_FALSE(app.sampleLibrary.samplePreviewProject);
  EXPECT_FALSE(app.sampleLibrary.sampleError.empty());
}

TEST(SampleLibrary, EveryShippedSampleTextHasAFrenchRow) {
  for (const SampleInfo& s : loadSampleCatalog(kShowcase)) {
    SCOPED_TRACE(s.id);
    // The table is keyed by the text itself, so rewording a sample without updating its row fails
    // here.
    for (const std::string* text : {&s.title, &s.description, &s.hint, &s.category})
      EXPECT_EQ(translationTable().count(*text), 1u) << *text;
  }
}

TEST(ActivityChooser, StartsFromASampleOrAnActivity) {
  testing::InterfaceLanguage english{testing::kEnglish};
  UiHarness ui{ImVec2(1400, 800)};
  openLibrary(ui);
  App& app = ui.app();
  app.sampleLibrary.samplesOpen = false;
  app.mainWindow.activityChooserOpen = true;
  // ImGui ignores a resize by name until the window exists, so the chooser is drawn once first.
  ui.frames(1);
  // Taller than at first use, so that every button is in view.
  ImGui::SetWindowSize(translateLabel("Choose an activity"), ImVec2(600.0f, 560.0f));
  ui.frames(2);
  ui.clickItem("Advanced controls", "Choose an activity");
  EXPECT_TRUE(app.mainWindow.advancedMode);
  EXPECT_TRUE(app.document.modified);
  // Still the same chooser window: switching to the advanced controls left it open, while starting
  // from a sample closes it.
  ui.clickItem("Start from a sample", "Choose an activity");
  EXPECT_FALSE(app.mainWindow.activityChooserOpen);
  EXPECT_TRUE(app.sampleLibrary.samplesOpen);

  app.sampleLibrary.samplesOpen = false;
  app.mainWindow.activityChooserOpen = true;
  ui.frames(2);
  ui.clickItem("Wave propagation", "Choose an activity");
  EXPECT_FALSE(app.mainWindow.activityChooserOpen);
  EXPECT_TRUE(app.viewSettings.field);
}

// The preview of a project with nothing but its emitter is a 1 m box around the emitter: the
// emitter's dot lies in the middle of the drawing.
TEST(SamplePreview, CentresAnEmptyProjectOnItsEmitter) {
  UiHarness ui;
  Project empty = blankProject();
  empty.hasEmitter = true;
  empty.hasReceiver = false;
  // Far from the origin, so a preview centred on (0, 0) instead of on the emitter would fail.
  empty.primarySource.pos = {30.0f, -12.0f};
  ui.draw = [&](App&) {
    testing::TestWindow window("Preview", ImVec2(500, 300));
    samplePreview(empty);
  };
  ui.frames(2);
  const auto dots = ui.verticesOfColour(IM_COL32(77, 224, 190, 255));
  ASSERT_FALSE(dots.empty());
  ImVec2 sum(0, 0);
  for (ImVec2 v : dots) sum = ImVec2(sum.x + v.x, sum.y + v.y);
  // The mean of the dot's vertices stands for its centre, since they are spread evenly around it,
  // and is compared with the middle of the recorded preview area.
  const RecordedItem& area = ui.item("sample_preview");
  EXPECT_NEAR(sum.x / float(dots.size()), (area.min.x + area.max.x) / 2.0f, 1.5f);
  EXPECT_NEAR(sum.y / float(dots.size()), (area.min.y + area.max.y) / 2.0f, 1.5f);
}

TEST(GpuSampleLibrary, Screenshots) {
  testing::InterfaceLanguage english{testing::kEnglish};
  GpuUiHarness ui{ImVec2(1400, 800)};
  openLibrary(ui);
  ui.clickItem("Busy office", "Samples");
  ui.frames(2);
  ui.writeScreenshot("sample-library");
  // Closes the library so that the second picture shows the chooser uncovered.
  ui.app().sampleLibrary.samplesOpen = false;
  ui.app().mainWindow.activityChooserOpen = true;
  ui.frames(2);
  ui.writeScreenshot("activity-chooser");
  EXPECT_NE(ui.findItem("Coverage", "Choose an activity"), nullptr);
}

}  // namespace
}  // namespace pelk
