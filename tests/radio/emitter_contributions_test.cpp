/*
 * Checks how received power is split between emitters. The first test feeds hand-made dBm values
 * to shareContributions, which cleans the powers and fills in the shares in place, and then reads
 * the total from the same list. The second runs a whole project through emitterContributions and
 * compares each entry with the power of a project reduced to that one emitter.
 */
#include "radio/emitter_contributions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "radio/radio_fixtures.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {
namespace {

TEST(EmitterContributions, SharesAndTotalFollowTheLinearSum) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<float> powers;
    std::vector<double> shares;
    float totalDbm;
  };
  // Shares are ratios of linear power: -60 dBm is 1e-6 mW and -63 dBm is 5.01e-7 mW, so the first
  // gets 1 / 1.501 = 0.666. Unusable powers become -300 dBm, and two of those add up to -300 +
  // 3.01 = -296.99.
  const Case cases[] = {
      {"two emitters 3 dB apart", {-60.0f, -63.0f}, {0.666, 0.334}, -58.24f},
      {"no signal next to a real one", {-300.0f, -50.0f}, {0.0, 1.0}, -50.0f},
      {"not a number counts as no signal", {kNan, -70.0f}, {0.0, 1.0}, -70.0f},
      {"infinite powers count as no signal", {kInf, -kInf}, {0.5, 0.5}, -296.99f},
      {"none transmits", {}, {}, -300.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EmitterContribution> list;
    for (float p : c.powers) list.push_back({int32_t(list.size()), p, 0.0});
    shareContributions(list);
    ASSERT_EQ(list.size(), c.shares.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_TRUE(std::isfinite(list[i].powerDbm));
      EXPECT_NEAR(list[i].share, c.shares[i], 1e-3);
    }
    EXPECT_NEAR(contributionsTotalDbm(list), c.totalDbm, 0.01f);
  }
}

TEST(EmitterContributions, OneEntryPerEnabledEmitterWithItsOwnPower) {
  Project p = radio_fixtures::walledRoom();
  for (PlanPoint at : {PlanPoint{6.0f, 3.0f}, PlanPoint{2.0f, 6.0f}}) {
    p.extraSources.push_back(p.primarySource);
    p.extraSources.back().id = "extra-" + std::to_string(p.extraSources.size());
    p.extraSources.back().pos = at;
  }
  // Emitter 0 is the primary source and extra source i is emitter i + 1, so a disabled entry
  // leaves a gap: 0 and 2 remain.
  p.extraSources[0].enabled = false;
  const std::vector<EmitterContribution> list = emitterContributions(p);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].emitter, 0);
  EXPECT_EQ(list[1].emitter, 2);
  const glm::vec3 r = p.currentReceiver.position;
  double sum = 0.0;
  for (const EmitterContribution& c : list) {
    EXPECT_FLOAT_EQ(c.powerDbm,
                    receivedPower(singleEmitterProject(p, c.emitter), {r.x, r.y}, r.z));
    sum += c.share;
  }
  EXPECT_NEAR(sum, 1.0, 1e-9);

  p.hasEmitter = false;
  EXPECT_TRUE(emitterContributions(p).empty());
}

}  // namespace
}  // namespace pelk
