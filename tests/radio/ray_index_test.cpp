#include "radio/ray_index.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "radio/radio_fixtures.hpp"
#include "radio/ray_paths.hpp"
#include "radio/segment_losses.hpp"

namespace pelk {
namespace {

using namespace radio_fixtures;

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool sameBits(const glm::vec3& a, const glm::vec3& b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}
bool sameBits(const RadioField& a, const RadioField& b) {
  for (int k = 0; k < 3; ++k) {
    if (!sameBits(a[k].real(), b[k].real()) || !sameBits(a[k].imag(), b[k].imag())) return false;
  }
  return true;
}

bool samePaths(const std::vector<RadioPath>& a, const std::vector<RadioPath>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const RadioPath& p = a[i];
    const RadioPath& q = b[i];
    if (p.index != q.index || p.diffracted != q.diffracted || p.phaseValid != q.phaseValid ||
        !sameBits(p.point, q.point) || !sameBits(p.length, q.length) ||
        !sameBits(p.power, q.power) || !sameBits(p.phase, q.phase)) {
      return false;
    }
  }
  return true;
}

struct Case {
  std::string name;
  Project project;
};

// The slice fixtures, and the random plan in every mode the ray model has.
std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Fixture& f : fixtures()) out.push_back({f.name, f.project});
  out.push_back({"random 128-wall plan", randomPlan(7, 128)});
  Project polarized = randomPlan(11, 128);
  polarized.polarizedAntennas = true;
  polarized.coherentPaths = true;
  polarized.primarySource.antennaElevation = 50.0f;
  polarized.currentReceiver.azimuth = 20.0f;
  out.push_back({"random plan, coherent polarized paths", polarized});
  out.push_back({"random plan with furniture clutter", randomPlan(13, 96, 40)});
  // A local region that owns some walls and objects: they drop out of the emitter's paths.
  Project region = randomPlan(17, 128, 20);
  auto owned = std::make_shared<HybridRegion>();
  owned->low = {region.primarySource.pos.x - 1.0, region.primarySource.pos.y - 1.0, 0.0};
  owned->high = {region.primarySource.pos.x + 1.0, region.primarySource.pos.y + 1.0, 2.0};
  for (int i = 0; i < 128; i += 9) owned->walls.push_back(region.walls[std::size_t(i)].id);
  owned->furniture = {region.furniture[2].id, region.furniture[5].id};
  region.primarySource.localRegion = owned;
  region.primarySource.radiationPattern = testPattern(region.primarySource.frequency);
  out.push_back({"random plan, emitter with a local region", region});
  return out;
}

// Every emitter of each case on a grid over its plan at three heights: paths and powers with the
// index equal those without, bit for bit. One index per project serves every emitter, as in the
// coverage slice; the cases with two emitters check that it is never taken for the wrong one.
TEST(RayModelIndex, PathsAndPowersAreTheSameToTheBit) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const RayModelIndex index = buildRayModelIndex(c.project);
    int differing = 0;
    int valid = 0;
    for (int32_t e : transmittingEmitters(c.project, true)) {
      const Project single = singleEmitterProject(c.project, e);
      for (float height : {0.3f, 1.2f, 2.5f}) {
        for (int r = 0; r < 24; ++r) {
          for (int col = 0; col < 24; ++col) {
            const PlanPoint p{-1.0f + 32.0f * (float(col) + 0.37f) / 24.0f,
                              -1.0f + 22.0f * (float(r) + 0.61f) / 24.0f};
            const std::vector<RadioPath> plain = tracePaths(single, p, height);
            const std::vector<RadioPath> indexed = tracePaths(single, p, height, &index);
            const float a = receivedPower(single, p, height);
            const float b = receivedPower(single, p, height, &index);
            if (!samePaths(plain, indexed) || !sameBits(a, b)) {
              if (++differing <= 3) {
                ADD_FAILURE() << "emitter " << e << " at " << p.x << ", " << p.y << ", "
                              << height << ": " << a << " dBm, indexed " << b << " dBm";
              }
            }
            valid += a > -150.0f;
          }
        }
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(valid, 0);
  }
}

// Legs chosen to sit where an index could go wrong: along walls, through their end points, a
// fraction of a millimetre beside them, nearly parallel to them, along cell borders, outside the
// plan and not finite; each leg's losses and field through the walls are the same to the bit.
void expectSameLegLosses(Project plan) {
  plan.polarizedAntennas = true;
  const RayModelIndex index = buildRayModelIndex(plan);
  std::mt19937 random(5);
  const auto uniform = [&](float low, float high) {
    return low + (high - low) * float(random() % 1000001) / 1000000.0f;
  };
  struct Leg {
    glm::vec3 from, to;
  };
  std::vector<Leg> legs;
  for (int i = 0; i < 4000; ++i) {
    legs.push_back({{uniform(-2.0f, 32.0f), uniform(-2.0f, 22.0f), uniform(0.0f, 3.0f)},
                    {uniform(-2.0f, 32.0f), uniform(-2.0f, 22.0f), uniform(0.0f, 3.0f)}});
  }
  for (const Wall& w : plan.walls) {
    const glm::vec2 a = w.a;
    const glm::vec2 b = w.b;
    const glm::vec2 along = b - a;
    const glm::vec2 normal = glm::length(along) > 0.0f
                                 ? glm::vec2(-along.y, along.x) / glm::length(along)
                                 : glm::vec2(0.0f, 1.0f);
    const auto at = [](glm::vec2 p, float z) { return glm::vec3(p.x, p.y, z); };
    for (float offset : {0.0f, 1e-6f, 3e-4f, -9e-4f, 2e-3f}) {
      const glm::vec2 shift = normal * offset;
      legs.push_back({at(a + shift, 1.0f), at(b + shift, 1.1f)});                     // along
      legs.push_back({at(a - 0.5f * along + shift, 1.0f), at(a + shift, 1.0f)});      // to an end
      legs.push_back({at(b + shift, 1.0f), at(b + 2.0f * along + shift, 1.5f)});      // beyond
      legs.push_back({at(a + 0.5f * along - 3.0f * normal + shift, 1.2f),
                      at(a + 0.5f * along + 3.0f * normal + shift, 1.2f)});            // across
      // Nearly parallel, drifting across the wall's line over its length.
      legs.push_back({at(a - along + 2e-4f * normal, 1.0f), at(b + along - 2e-4f * normal, 1.0f)});
      legs.push_back({at(a + normal * 0.01f + shift, 0.5f),
                      at(b + glm::vec2(1e-3f, -1e-3f) + shift, 2.5f)});
    }
  }
  for (float x = index.lowX; x < index.lowX + index.cellM * float(index.columns); x += index.cellM) {
    legs.push_back({{x, -5.0f, 1.0f}, {x, 25.0f, 1.0f}});  // along a cell border
    legs.push_back({{-5.0f, x - 10.0f, 1.0f}, {35.0f, x - 10.0f, 1.0f}});
  }
  legs.push_back({{-50.0f, -50.0f, 1.0f}, {-40.0f, 60.0f, 1.0f}});  // outside the plan
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  legs.push_back({{nan, 3.0f, 1.0f}, {10.0f, 3.0f, 1.0f}});
  legs.push_back({{3.0f, 3.0f, 1.0f}, {10.0f, inf, 1.0f}});

  const RadioField field = {std::complex<float>(0.3f, 0.1f), std::complex<float>(-0.2f, 0.5f),
                            std::complex<float>(0.7f, -0.4f)};
  int differing = 0;
  int crossed = 0;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const Leg& leg = legs[i];
    const int32_t skipped = int32_t(i % 130) - 1;
    const bool same =
        sameBits(pathLoss(plan, leg.from, leg.to, skipped, true),
                 pathLoss(plan, leg.from, leg.to, skipped, true, &index)) &&
        sameBits(clutterLoss(plan, leg.from, leg.to), clutterLoss(plan, leg.from, leg.to, &index)) &&
        sameBits(fieldThroughWalls(plan, field, leg.from, leg.to, skipped),
                 fieldThroughWalls(plan, field, leg.from, leg.to, skipped, &index));
    if (!same && ++differing <= 3) {
      ADD_FAILURE() << "leg " << i << ": " << leg.from.x << ", " << leg.from.y << " to "
                    << leg.to.x << ", " << leg.to.y;
    }
    crossed += pathLoss(plan, leg.from, leg.to, skipped, true) > 0.0f;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(crossed, int(legs.size()) / 4);
}

// A random plan in which some walls reach infinity or have coordinates that are not numbers.
Project planWithUnboundedWalls() {
  Project plan = randomPlan(31, 128, 10);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  plan.walls[3].a.x = nan;
  plan.walls[17].b = {inf, 4.0f};
  plan.walls[40].a = {-inf, -inf};
  plan.walls[41].b.y = nan;
  plan.walls[90].a = {1e30f, 5.0f};
  return plan;
}

// In plans of every size, and where walls are not finite, which the index passes over in groups.
TEST(RayModelIndex, LegLossesAndFieldsAreTheSameToTheBit) {
  const Case plans[] = {{"random plan with furniture clutter", randomPlan(23, 128, 40)},
                        {"300 walls", randomPlan(29, 300)},
                        {"walls that are not finite", planWithUnboundedWalls()}};
  for (const Case& c : plans) {
    SCOPED_TRACE(c.name);
    expectSameLegLosses(c.project);
  }
}

// The lanes are worth having only if a leg passes over most walls without testing them: in a grid
// of rooms the walls of a group are neighbours, so a short leg from one room into the next meets
// the boxes of a few of the 16 groups, and among their walls the one it crosses.
TEST(RayModelIndex, AShortLegMeetsFewWallGroups) {
  Project grid;
  for (int line = 0; line < 8; ++line) {
    for (int k = 0; k < 8; ++k) {
      for (int dir = 0; dir < 2; ++dir) {
        Wall w;
        w.id = "w" + std::to_string(grid.walls.size());
        const float s = 2.5f;
        w.a = dir == 0 ? PlanPoint{k * s, line * s} : PlanPoint{line * s, k * s};
        w.b = dir == 0 ? PlanPoint{(k + 1) * s, line * s} : PlanPoint{line * s, (k + 1) * s};
        grid.walls.push_back(w);
      }
    }
  }
  const WallLanes lanes = wallLanes(grid.walls);
  ASSERT_EQ(lanes.groups.size(), 16u);
  const glm::vec3 from{6.0f, 6.0f, 1.0f};
  const glm::vec3 to{8.0f, 6.9f, 1.0f};
  int met = 0;
  for (std::size_t g = 0; g < lanes.groups.size(); ++g) {
    met += to.x >= lanes.lowX[g] && from.x <= lanes.highX[g] && to.y >= lanes.lowY[g] &&
           from.y <= lanes.highY[g];
  }
  EXPECT_LE(met, 3);
  std::vector<LegCrossing> found(lanes.groups.size() * kWallLanes);
  found.resize(legCrossings(lanes, from, to, found.data()));
  ASSERT_EQ(found.size(), 1u);
  const Wall& crossed = grid.walls[std::size_t(found[0].wall)];
  EXPECT_TRUE(wallCrossing(crossed.a, crossed.b, crossed.height, from, to).found);
  EXPECT_EQ(crossed.a.x, 7.5f);
}

}  // namespace
}  // namespace pelk
