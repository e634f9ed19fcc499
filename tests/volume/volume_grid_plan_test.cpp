#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

TEST(VolumeGridPlan, ProportionsRoundHalfAwayFromZeroWithTheAutomaticAbsorber) {
  VolumeStudySettings s;
  s.proportions = {1.0f, 0.5f, 0.25f};
  const VolumeGridPlan plan = planVolumeGrid(s);
  EXPECT_EQ(plan.cells[0], 96);
  EXPECT_EQ(plan.cells[1], 49);
  EXPECT_EQ(plan.cells[2], 25);
  EXPECT_FLOAT_EQ(plan.spacing, 0.4f / 95.0f);
  EXPECT_EQ(plan.absorberCells, 4);
  EXPECT_EQ(plan.points, 96u * 49u * 25u);
  EXPECT_EQ(plan.gpuBytes, 96u * plan.points);
}

TEST(VolumeGridPlan, RefusalsTellWhatToChange) {
  struct Case {
    const char* name;
    VolumeStudySettings settings;
    std::string message;
  };
  auto with = [](auto change) {
    VolumeStudySettings s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"resolution 15", with([](auto& s) { s.resolution = 15; }),
       "Choose a region up to 100 m and a grid resolution between 16 and 512."},
      {"span 101 m", with([](auto& s) { s.span = 101.0f; }),
       "Choose a region up to 100 m and a grid resolution between 16 and 512."},
      {"all halves", with([](auto& s) { s.proportions = {0.5f, 0.5f, 0.5f}; }),
       "Keep one region dimension at its full size."},
      {"a thirty-second", with([](auto& s) { s.proportions = {1.0f, 1.0f, 1.0f / 32.0f}; }),
       "Each region dimension must be between one sixteenth and the full region size."},
      {"a sixteenth at 200",
       with([](auto& s) {
         s.resolution = 200;
         s.proportions = {1.0f, 1.0f, 0.0625f};
       }),
       "This region dimension needs Grid resolution of at least 241. Increase it or widen the "
       "region."},
      {"too many points", with([](auto& s) { s.resolution = 512; }),
       "This region contains too many grid points. Reduce Grid resolution or shorten one region "
       "dimension."},
      {"extended absorber on 16 cells",
       with([](auto& s) {
         s.resolution = 16;
         s.extendedAbsorber = true;
       }),
       "The absorbing border leaves too little usable space. Increase the shortest region "
       "dimension or reduce the border width."},
      {"fixed 7 cells on 16",
       with([](auto& s) {
         s.resolution = 16;
         s.fixedAbsorberCells = 7;
       }),
       "The absorbing border leaves too little usable space. Increase the shortest region "
       "dimension or reduce the border width."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      planVolumeGrid(c.settings);
      ADD_FAILURE() << "planned";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace pelk
