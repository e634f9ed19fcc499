#include <gtest/gtest.h>

#include "app/app.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

TEST(AppStudyCsv, RefusesWithoutACompletedResultAndWritesNothing) {
  test::TempFolder scratch;
  App app;
  const auto grid = scratch.path / "Pelk-grid-comparison.csv";
  const auto far = scratch.path / "volume-farfield.csv";
  EXPECT_EQ(messageOf([&] { app.saveGridComparisonCsv(grid); }),
            "Complete a two-grid comparison before saving it");
  EXPECT_EQ(messageOf([&] { app.saveFarFieldCsv(far); }),
            "Complete the radiation measurement before exporting far-field cuts");
  EXPECT_FALSE(std::filesystem::exists(grid));
  EXPECT_FALSE(std::filesystem::exists(far));
}

}  // namespace
}  // namespace pelk
