/*
 * Checks that the records of a coupled local study survive saving, reopening and recovery, and
 * that bad or outdated ones are handled. holdCoupledResults fills an App with regions, a slice and
 * its view settings, then turns them into the kept section, savedLocal, from which the workspace's
 * "local" part is written. The tests save that section, open it in a second App or in the same
 * one, and compare the two states. The section must be rebuilt after the records change, either at
 * once with keptLocalRecords or on a worker with writeLocalRecordsLater.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/app.hpp"
#include "app/app_coupled_regions.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/app_workspace.hpp"
#include "app/local_records.hpp"
#include "files/local_regions_fixture.hpp"
#include "files/project_json.hpp"
#include "message_of.hpp"
#include "studies/building_feedback.hpp"
#include "studies/exchange_regions.hpp"

namespace pelk {
namespace {

using nlohmann::json;

// Reads in binary mode, so that comparisons see the exact bytes on every platform. A file that
// cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two saved regions (of `side` cells along each axis), a combined field over them and a view of
// it away from the defaults.
void holdCoupledResults(App& app, int32_t side = 4) {
  LocalVolumeState& lv = app.localVolume;
  lv.exchangeStudy.regions.clear();
  lv.exchangeStudy.regionKeys.clear();
  for (const glm::dvec3 origin : {glm::dvec3(1.0, 2.0, 0.5), glm::dvec3(3.0, 2.0, 0.5)}) {
    VolumeExchangeDomain domain = testing::smallDomainAt(origin);
    domain.grid = makeVolumeGrid({side, side, side}, {0.25f, 0.25f, 0.25f}, 1.0f, false, 0);
    lv.exchangeStudy.regions.push_back(shareExchangeDomain(std::move(domain)));
    HybridRegion key = testing::smallRegionAt(origin);
    // The high corner is the last cell's position, not one spacing beyond it: with side 4 the box
    // spans 0.25 * 3 = 0.75 m, so the first region ends at (1.75, 2.75, 1.25).
    key.high = origin + glm::dvec3(0.25 * (side - 1));
    lv.exchangeStudy.regionKeys.push_back(key);
  }
  lv.exchangeStudy.sourceId = "primary";
  lv.exchangeStudy.sourceState = "primary 2 2";
  ExchangeSlice s;
  s.low = {1.0, 1.0, 1.2};
  s.high = {4.0, 3.0, 1.2};
  s.side = 2;
  s.wavelength = 0.125;
  // A side of 2 gives 2 x 2 = 4 samples, and the validity flags and reasons need one entry for
  // each.
  s.fields.resize(4);
  // One third has no exact binary or short decimal form, so the exact comparison after reopening
  // fails if the file drops digits.
  s.fields[2].electric[2] = {0.25, -1.0 / 3.0};
  s.valid = {1, 1, 1, 0};
  s.unavailableReasons = {"", "", "", "Unavailable receiver"};
  s.sourceId = "primary";
  // Derives the counts from the flags set above, so it must follow them: {1, 1, 1, 0} gives the 3
  // resolved samples expected after reopening.
  recountExchangeSlice(s);
  lv.slice = s;
  lv.sliceSettings.mode = SliceMode::waveOscillation;
  lv.sliceSettings.component = FieldComponent::ex;
  lv.sliceSettings.side = 48;
  lv.sliceSettings.width = 3.0f;
  lv.sliceSettings.center = {2.5f, 2.0f};
  lv.sliceSettings.visible = true;
  lv.sliceSettings.active = true;
  // Done last, because the section is made from the state at this moment; a record changed
  // afterwards needs a new section before it can be saved.
  app.savedLocal = keptLocalRecords(lv, app.document.project);
}

class LocalRecords : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    testing::loadTestPlan(app);
  }
  App app;
};

TEST_F(LocalRecords, SavedAndOpenedAgainWithEveryRecord) {
  holdCoupledResults(app);
  saveProjectTo(app, "coupled.pelk");
  App opened;
  openWorkspace(opened, "coupled.pelk");
  const LocalVolumeState& a = app.localVolume;
  const LocalVolumeState& b = opened.localVolume;
  ASSERT_EQ(b.exchangeStudy.regions.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(b.exchangeStudy.regions[i]->origin, a.exchangeStudy.regions[i]->origin);
    EXPECT_EQ(b.exchangeStudy.regions[i]->grid.cells, a.exchangeStudy.regions[i]->grid.cells);
    // Only the number of regions was asserted above. Using at() on the reopened keys makes a
    // missing key throw instead of reading past the end.
    EXPECT_EQ(b.exchangeStudy.regionKeys.at(i).high, a.exchangeStudy.regionKeys[i].high);
  }
  ASSERT_TRUE(b.slice.has_value());
  EXPECT_EQ(b.slice->fields[2].electric, a.slice->fields[2].electric);
  EXPECT_EQ(b.slice->valid, a.slice->valid);
  EXPECT_EQ(b.slice->resolved, 3u);
  EXPECT_EQ(b.slice->unavailableReasons, a.slice->unavailableReasons);
  EXPECT_EQ(b.exchangeStudy.sourceId, "primary");
  EXPECT_EQ(b.exchangeStudy.sourceState, "primary 2 2");
  EXPECT_EQ(b.sliceSettings.mode, SliceMode::waveOscillation);
  EXPECT_EQ(b.sliceSettings.component, FieldComponent::ex);
  EXPECT_EQ(b.sliceSettings.side, 48);
  EXPECT_EQ(b.sliceSettings.center, glm::vec2(2.5f, 2.0f));
  EXPECT_TRUE(b.sliceSettings.active);
  // Sampled in this session, so written for the plan as saved: current when reopened.
  EXPECT_EQ(b.sliceIdentity, projectToJson(app.document.project));
  EXPECT_TRUE(b.sliceSettings.visible);
  EXPECT_EQ(b.sliceSettings.status,
            "Restored field cache. Rerun the coupled solve before resampling.");

  // Saved again unchanged: the same file.
  saveProjectTo(opened, "again.pelk");
  // Compares the parsed sections and not the whole files, so the check covers the local records
  // alone.
  EXPECT_EQ(json::parse(fileText("again.pelk"))["workspace"]["local"],
            json::parse(fileText("coupled.pelk"))["workspace"]["local"]);
}

// The frozen grids of the saved regions hold a value per cell: a recovery copy leaves them out
// and stays near the size of the plan and the field it restores, which it shows as the saved
// file does.
TEST_F(LocalRecords, ARecoveryCopyKeepsTheFieldWithoutTheFrozenGrids) {
  // With 48 cells per axis the two grids hold 2 x 110592 = 221184 cells. That makes the saved file
  // large enough for the size limits below to tell whether the grids were written.
  holdCoupledResults(app, 48);
  saveProjectTo(app, "coupled.pelk");
  setRecoveryDirectory(app.recovery, "Recovery");
  app.document.modified = true;
  tickRecovery(app, true);
  ASSERT_EQ(app.recovery.recoveryCopies.size(), 1u) << app.recovery.recoveryMessage;
  const std::filesystem::path copy = app.recovery.recoveryCopies[0];
  const auto fileBytes = std::filesystem::file_size("coupled.pelk");
  EXPECT_GT(fileBytes, 400000u);  // the grids: 2 x 48^3 cells
  EXPECT_LT(std::filesystem::file_size(copy), 40000u) << std::filesystem::file_size(copy);

  App restored;
  openWorkspace(restored, copy);
  const LocalVolumeState& a = app.localVolume;
  const LocalVolumeState& b = restored.localVolume;
  EXPECT_TRUE(b.exchangeStudy.regions.empty());
  ASSERT_TRUE(b.slice.has_value());
  EXPECT_EQ(b.slice->fields[2].electric, a.slice->fields[2].electric);
  EXPECT_EQ(b.sliceSettings.width, a.sliceSettings.width);
  EXPECT_EQ(b.sliceSettings.visible, a.sliceSettings.visible);

  // A section without grids is shared as it is: a large one is not copied again for each copy.
  KeptJson plain;
  plain.text = std::make_shared<const std::string>(R"({"domains":[],"history":[0.5],"regions":[]})");
  // Comparing shared pointers tests identity: the result must be the same string object, and an
  // equal copy would fail.
  EXPECT_EQ(withoutFrozenGrids(plain).text, plain.text);
}

TEST_F(LocalRecords, AFieldOfAnotherPlanIsHistoricalAndHidden) {
  holdCoupledResults(app);
  // The field is labelled with a plan whose first piece of furniture stands 0.5 m away, while the
  // document keeps its own plan. The section made by holdCoupledResults predates that label, so it
  // is built again before saving.
  Project earlier = app.document.project;
  earlier.furniture[0].pos.x += 0.5f;
  app.localVolume.sliceIdentity = projectToJson(earlier);
  app.savedLocal = keptLocalRecords(app.localVolume, app.document.project);
  saveProjectTo(app, "historical.pelk");
  App opened;
  openWorkspace(opened, "historical.pelk");
  ASSERT_TRUE(opened.localVolume.slice.has_value());
  EXPECT_FALSE(opened.localVolume.sliceSettings.visible);
  EXPECT_EQ(opened.localVolume.sliceSettings.status,
            "Saved field is historical. Restore its plan or rerun the study.");
  // The field keeps the identity of the plan it was sampled for. Replacing it with the open plan
  // would make an outdated field look current.
  EXPECT_EQ(opened.localVolume.sliceIdentity, projectToJson(earlier));
}

// The section of a new field is written on a worker: a save waits for it, and a workspace opened
// while it is written keeps the opened file's section.
TEST_F(LocalRecords, ASectionWrittenLaterIsSavedAndLosesToAnOpenedFile) {
  holdCoupledResults(app);
  saveProjectTo(app, "first.pelk");
  // A copy of the text, since savedLocal is replaced by the later writes.
  const std::string first = *app.savedLocal.text;
  app.localVolume.slice->fields[2].electric[2] = {0.75, 0.5};
  app.writeLocalRecordsLater();
  // Saved without waiting first, so the file can hold 0.75 instead of the earlier 0.25 only if the
  // save itself waits for the worker.
  saveProjectTo(app, "second.pelk");
  App reader;
  openWorkspace(reader, "second.pelk");
  ASSERT_TRUE(reader.localVolume.slice.has_value());
  EXPECT_EQ(reader.localVolume.slice->fields[2].electric[2], std::complex<double>(0.75, 0.5));

  // A third value that is in neither file: if the late section won over the opened one, it would
  // appear in the comparisons below.
  app.localVolume.slice->fields[2].electric[2] = {-2.0, 1.0};
  app.writeLocalRecordsLater();
  openWorkspace(app, "first.pelk");
  EXPECT_EQ(workspaceToJson(app)["local"], json::parse(first));
  ASSERT_TRUE(app.savedLocal.text);
  EXPECT_EQ(*app.savedLocal.text, first);
}

// Each case spoils one value of a valid file. Opening it must throw the given message and leave
// the project, section, regions and slice already held by the App as they were.
TEST_F(LocalRecords, AHostileSectionChangesNothing) {
  holdCoupledResults(app);
  const std::string projectBefore = projectToJson(app.document.project);
  const std::string localBefore = *app.savedLocal.text;
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"a region at 1001 m", [](json& l) { l["regions"][1]["high"][0] = 1001.0; },
       "Saved local region lies beyond 1000 m."},
      {"a grid at 1e300 m", [](json& l) { l["domains"][0]["origin"][0] = 1e300; },
       "Saved local region lies beyond 1000 m."},
      {"a grid of 2048 cells per axis", [](json& l) { l["domains"][0]["size"] = {2048, 2048, 2048}; },
       "Saved volume exceeds budget."},
      {"a field sample of 13 numbers", [](json& l) { l["field"]["fields"][0].push_back(0.0); },
       "Invalid saved field vector."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new writer for each case, so that one case's damage does not carry into the next and hide
    // its message.
    App writer;
    testing::loadTestPlan(writer);
    holdCoupledResults(writer);
    json doc = json::parse(projectToJson(writer.document.project));
    doc["workspace"] = workspaceToJson(writer);
    c.change(doc["workspace"]["local"]);
    const std::string text = doc.dump();
    { std::ofstream("hostile.pelk", std::ios::binary) << text; }
    EXPECT_EQ(messageOf([&] { openWorkspace(app, "hostile.pelk"); }), c.message);
    EXPECT_EQ(projectToJson(app.document.project), projectBefore);
    EXPECT_EQ(*app.savedLocal.text, localBefore);
    EXPECT_EQ(app.localVolume.exchangeStudy.regions.size(), 2u);
    EXPECT_TRUE(app.localVolume.slice.has_value());
    // A refused open must not rewrite the user's file either.
    EXPECT_EQ(fileText("hostile.pelk"), text);
  }
}

TEST_F(LocalRecords, RestoredRegionsAreCheckedAgainstThePlanAndTransmitter) {
  LocalVolumeState& lv = app.localVolume;
  // The key and the transmitter state are taken from the plan as it stands, so the first
  // validation passes and each later failure comes from the one change made before it.
  lv.exchangeStudy.regionKeys = {
      describeLocalRegion(app.document.project, {1.0, 2.0, -0.5}, {3.0, 3.0, 3.0})};
  lv.exchangeStudy.sourceId = app.document.project.primarySource.id;
  lv.exchangeStudy.sourceState = transmitterFingerprint(app.document.project.primarySource);
  EXPECT_NO_THROW(validateExchangeRegions(app.localVolume, app.document, true));
  // The power stays changed for the rest of the test. With the last argument true the transmitter
  // is compared and this is refused; with false it is ignored, which lets the geometry be tested
  // alone below.
  app.document.project.primarySource.power += 1.0f;
  EXPECT_EQ(messageOf([&] { validateExchangeRegions(app.localVolume, app.document, true); }),
            "Transmitter settings changed. Solve the coupled regions again.");
  EXPECT_NO_THROW(validateExchangeRegions(app.localVolume, app.document, false));
  app.document.project.furniture[0].pos = {1.5f, 2.25f};  // the sofa moves into the box
  app.document.project.furniture[0].size = {0.5f, 0.5f};
  EXPECT_EQ(messageOf([&] { validateExchangeRegions(app.localVolume, app.document, false); }),
            "Saved geometry changed. Clear the regions and save rebuilt volumes.");
}

}  // namespace
}  // namespace pelk
