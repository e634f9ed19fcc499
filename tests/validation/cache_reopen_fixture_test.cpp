// A project of the kind the cache-reopen run opens: two coupled regions around the curved-study
// absorber, their converged exchange, and the combined field over both sampled by the slice job,
// saved with the workspace into a temporary folder, or where PELK_COUPLED_FIXTURE names (a
// cache-reopen run by hand can then open it without solving the coupled sample first). Either
// way the file must open again with its field current.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/app.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_volume_exchange.hpp"
#include "studies/exchange_jobs.hpp"
#include "temp_folder.hpp"
#include "ui/exchange_region_fixture.hpp"

namespace pelk::testing {
namespace {

namespace fs = std::filesystem;

void sampleCombinedField(App& app) {
  ExchangeSliceSettings& s = app.localVolume.sliceSettings;
  s.center = {3.6f, 1.75f};
  s.width = 0.8f;
  s.height = 1.1f;
  s.side = 8;
  s.layers = 1;
  beginExchangeSlice(app);
  ASSERT_TRUE(app.localVolume.sliceJob->active()) << s.status;
  while (app.localVolume.sliceJob->active()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    tickExchangeSlice(app);
  }
  tickExchangeSlice(app);
  ASSERT_TRUE(app.localVolume.slice) << s.status;
}

std::size_t availableSamples(const ExchangeSlice& slice) {
  std::size_t n = 0;
  for (const auto valid : slice.valid) n += valid ? 1 : 0;
  return n;
}

class CacheReopenFixture : public InTemporaryFolder {};

TEST_F(CacheReopenFixture, ACoupledProjectReopensWithItsCombinedFieldCurrent) {
  const char* wanted = std::getenv("PELK_COUPLED_FIXTURE");
  const fs::path file = wanted ? fs::path(wanted) : fs::path("coupled-saved.pelk");
  if (file.has_parent_path()) fs::create_directories(file.parent_path());

  App app;
  loadTestPlan(app);
  const std::string id = app.document.project.primarySource.id;
  app.document.project.primarySource = test::curvedEmitter();
  app.document.project.primarySource.id = id;
  const glm::dvec3 a = test::kCurvedOrigin, b = test::kCurvedOrigin - glm::dvec3(0.0, 0.5, 0.0);
  for (const glm::dvec3& origin : {a, b}) {
    installBuiltVolume(app, origin, test::kCurvedCellM);
    keepExchangeRegion(app);
  }
  ASSERT_EQ(app.localVolume.exchangeStudy.regions.size(), 2u)
      << app.localVolume.exchangeStudy.status;
  installConvergedExchange(app, a, b);
  sampleCombinedField(app);
  ASSERT_GT(availableSamples(*app.localVolume.slice), 0u);
  saveProjectTo(app, file);

  App reopened;
  openWorkspace(reopened, file);
  const LocalVolumeState& v = reopened.localVolume;
  ASSERT_TRUE(v.slice);
  EXPECT_EQ(v.exchangeStudy.regions.size(), 2u);
  EXPECT_EQ(availableSamples(*v.slice), availableSamples(*app.localVolume.slice));
  EXPECT_TRUE(v.sliceSettings.visible) << v.sliceSettings.status;
}

}  // namespace
}  // namespace pelk::testing
