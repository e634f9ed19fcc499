#include <gtest/gtest.h>

#include "volume/volume_scene.hpp"

namespace pelk {
namespace {

TEST(BoundaryFaceSummary, CountsOnlyAbsorbingFaces) {
  const VolumeBoundaryFace plain{1, 0, 0, 0, 0, 0};
  const VolumeBoundaryFace uniformMaterial{1, 1, 0, 0, 0, 0};
  const VolumeBoundaryFace changingMetal{1, 1, 1, 0, 0, 1};
  const VolumeBoundaryFace lossyCrystal{1, 1, 0, 1, 1, 0};
  const VolumeBoundaryFace periodic{0, 1, 1, 1, 1, 1};  // not absorbing: never counted
  struct Case {
    const char* name;
    std::array<VolumeBoundaryFace, 6> faces;
    BoundaryFaceSummary summary;
    bool hasFeatures;
  };
  const Case cases[] = {
      {"no absorber", {}, {0, 0, 0, 0, 0}, false},
      {"air on every face", {plain, plain, plain, plain, plain, plain}, {6, 0, 0, 0, 0}, false},
      {"uniform material through a face",
       {plain, uniformMaterial, plain, plain, plain, plain},
       {6, 0, 0, 0, 0},
       false},
      {"mixed faces",
       {changingMetal, lossyCrystal, periodic, periodic, changingMetal, plain},
       {4, 2, 1, 1, 2},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundaryFaceSummary s = summarizeBoundaryFaces(c.faces);
    EXPECT_EQ(s.absorbing, c.summary.absorbing);
    EXPECT_EQ(s.changing, c.summary.changing);
    EXPECT_EQ(s.directional, c.summary.directional);
    EXPECT_EQ(s.dispersive, c.summary.dispersive);
    EXPECT_EQ(s.metal, c.summary.metal);
    EXPECT_EQ(s.hasFeatures(), c.hasFeatures);
  }
}

}  // namespace
}  // namespace pelk
