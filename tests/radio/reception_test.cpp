#include "radio/reception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "builders.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {
namespace {

Source emitterAt(const char* id, PlanPoint pos) {
  Source s;
  s.id = id;
  s.name = id;
  s.pos = pos;
  s.height = 1.2f;
  return s;
}

Receiver receiverAt(const char* id, PlanPoint pos) {
  Receiver r;
  r.id = id;
  r.name = id;
  r.position = {pos.x, pos.y, 1.2f};
  return r;
}

// Open space, direct paths only: emitter 0 at (1, 5), emitter 1 at (7, 5); receiver 0 at (5, 5)
// is 4 m and 2 m from them.
Project twoEmitters() {
  Project p;
  p.reflections = false;
  p.primarySource = emitterAt("a", {1.0f, 5.0f});
  p.extraSources = {emitterAt("b", {7.0f, 5.0f})};
  p.currentReceiver = receiverAt("r0", {5.0f, 5.0f});
  return p;
}

TEST(ReceiverReception, StrongestEmitterAndEachEmittersPower) {
  const Project p = twoEmitters();
  const ReceiverReception r = receiverReception(p, p.currentReceiver);
  ASSERT_EQ(r.perEmitterDbm.size(), 2u);
  EXPECT_EQ(r.strongestEmitter, 1);
  EXPECT_FLOAT_EQ(r.strongestDbm, r.perEmitterDbm[1]);
  // Half the distance in free space: 6.02 dB more.
  EXPECT_NEAR(r.perEmitterDbm[1] - r.perEmitterDbm[0], 20.0 * std::log10(2.0), 1e-3);
  EXPECT_FLOAT_EQ(r.perEmitterDbm[0], receivedPower(singleEmitterProject(p, 0), {5, 5}, 1.2f));

  // Equal powers: the lower index wins.
  Project tie = p;
  tie.extraSources[0].pos = {9.0f, 5.0f};
  EXPECT_EQ(receiverReception(tie, tie.currentReceiver).strongestEmitter, 0);

  // A disabled emitter gives no signal, whichever slot it holds.
  Project off = p;
  off.extraSources[0].enabled = false;
  const ReceiverReception o = receiverReception(off, off.currentReceiver);
  EXPECT_EQ(o.strongestEmitter, 0);
  EXPECT_EQ(o.perEmitterDbm[1], kNoSignalDbm);
  off.primarySource.enabled = false;
  EXPECT_EQ(receiverReception(off, off.currentReceiver).strongestEmitter, -1);

  // Another receiver of the project is heard in its own place.
  const Receiver near = receiverAt("near", {1.5f, 5.0f});
  EXPECT_EQ(receiverReception(p, near).strongestEmitter, 0);
}

TEST(ReceiverReception, ReceiverInsideAWallHasNoSignal) {
  Project p = twoEmitters();
  p.walls = {test::wall("w", {5.0f, 0.0f}, {5.0f, 10.0f}, {.material = 2})};
  const ReceiverReception r = receiverReception(p, p.currentReceiver);
  EXPECT_EQ(r.strongestEmitter, -1);
  EXPECT_EQ(r.strongestDbm, kNoSignalDbm);
  EXPECT_EQ(r.perEmitterDbm, (std::vector<float>{kNoSignalDbm, kNoSignalDbm}));
  for (bool strongest : {true, false}) {
    const std::vector<ReceiverSignal> rows = receiversReception(p, strongest);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].available);
    EXPECT_EQ(rows[0].powerDbm, kNoSignalDbm);
  }
}

TEST(ReceiversReception, RowsFromTheStrongestOrTheActiveEmitter) {
  Project p = twoEmitters();
  p.extraReceivers = {receiverAt("r1", {2.0f, 5.0f})};
  p.activeEmitter = 1;

  const std::vector<ReceiverSignal> strongest = receiversReception(p, true);
  ASSERT_EQ(strongest.size(), 2u);
  EXPECT_EQ(strongest[0].id, "r0");
  EXPECT_EQ(strongest[1].name, "r1");
  EXPECT_FLOAT_EQ(strongest[1].x, 2.0f);
  EXPECT_FLOAT_EQ(strongest[1].powerDbm, receiverReception(p, p.extraReceivers[0]).strongestDbm);
  EXPECT_TRUE(strongest[1].available);

  // From the active emitter alone, receiver 1 hears emitter 1 at 5 m, not emitter 0 at 1 m.
  const std::vector<ReceiverSignal> active = receiversReception(p, false);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_TRUE(active[1].available);
  EXPECT_FLOAT_EQ(active[1].powerDbm, receiverReception(p, p.extraReceivers[0]).perEmitterDbm[1]);
  EXPECT_LT(active[1].powerDbm, strongest[1].powerDbm);

  p.extraSources[0].enabled = false;
  for (const ReceiverSignal& row : receiversReception(p, false)) {
    EXPECT_FALSE(row.available);
    EXPECT_EQ(row.powerDbm, kNoSignalDbm);
  }
  p.hasReceiver = false;
  EXPECT_TRUE(receiversReception(p, true).empty());
}

TEST(CombinedReceivedPower, SumsTheTransmittingEmitters) {
  Project p = twoEmitters();
  p.extraSources[0].pos = {9.0f, 5.0f};  // both 4 m from the point
  const float one = combinedReceivedPower(p, {5.0f, 5.0f}, 1.2f);
  EXPECT_FLOAT_EQ(one, receivedPower(p, {5.0f, 5.0f}, 1.2f));  // only the active one transmits
  p.emitterView = EmitterView::all;
  EXPECT_NEAR(combinedReceivedPower(p, {5.0f, 5.0f}, 1.2f) - one, 10.0 * std::log10(2.0), 1e-3);

  p.primarySource.enabled = false;
  p.extraSources[0].enabled = false;
  EXPECT_EQ(combinedReceivedPower(p, {5.0f, 5.0f}, 1.2f), kNoSignalDbm);
}

TEST(ObstacleLoss, RiseOfTheDirectPathWithoutTheElement) {
  // A concrete wall with a door between the emitter and the receiver, and a cabinet beside it.
  Project p = twoEmitters();
  p.extraSources.clear();
  p.walls = {test::wall("w", {3.0f, 0.0f}, {3.0f, 10.0f}, {.material = 2}),
             test::wall("far", {9.0f, 0.0f}, {9.0f, 10.0f}, {.material = 2})};
  Opening door;
  door.id = "d";
  door.wall = "w";
  door.center = 0.2f;
  door.open = true;
  p.openings = {door};
  FurnitureObject cabinet;
  cabinet.id = "c";
  cabinet.pos = {4.0f, 4.5f};
  cabinet.size = {0.5f, 1.0f};
  cabinet.height = 2.0f;
  cabinet.epsilon = 6.0f;
  cabinet.sigma = 0.5f;
  p.furniture = {cabinet};
  p.rfClutter = true;  // furniture weakens paths only as clutter
  const float baseline = directPathPower(p, {5.0f, 5.0f}, 1.2f);

  Project free = p;
  free.walls.clear();
  free.openings.clear();
  free.furniture.clear();
  const float open = directPathPower(free, {5.0f, 5.0f}, 1.2f);
  Project withoutWall = free;
  withoutWall.furniture = p.furniture;
  const float wallLoss = obstacleLoss(p, false, 0, baseline);
  EXPECT_GT(wallLoss, 3.0f);
  EXPECT_NEAR(wallLoss, directPathPower(withoutWall, {5.0f, 5.0f}, 1.2f) - baseline, 1e-4);
  EXPECT_NEAR(obstacleLoss(p, false, 1, baseline), 0.0f, 1e-6);  // off the path

  // The wall's door goes with it: open or closed, the wall's removal leaves the same path.
  Project closed = p;
  closed.openings[0].open = false;
  EXPECT_FLOAT_EQ(obstacleLoss(closed, false, 0, 0.0f), obstacleLoss(p, false, 0, 0.0f));

  const float cabinetLoss = obstacleLoss(p, true, 0, baseline);
  EXPECT_GT(cabinetLoss, 0.2f);
  EXPECT_GT(open - baseline, cabinetLoss);
  EXPECT_THROW(obstacleLoss(p, true, 1, baseline), std::invalid_argument);
  EXPECT_THROW(obstacleLoss(p, false, -1, baseline), std::invalid_argument);
}

TEST(ObstacleLoss, CountsAsCounterfactualWork) {
  resetProfileCounters();
  profileCounters().enabled = true;
  Project p = twoEmitters();
  p.walls = {test::wall("w", {3.0f, 0.0f}, {3.0f, 10.0f}, {.material = 2})};
  obstacleLoss(p, false, 0, 0.0f);
  EXPECT_EQ(profileCounters().categories[kProfileCounterfactual].calls, 1u);
  profileCounters().enabled = false;
  resetProfileCounters();
}

TEST(DirectPathTerms, DistanceLossAndAntennaEffectOfTheFreeDirectPath) {
  // Receiver 3 m across and 4 m along from the emitter, 1.2 m lower: 5.14 m between antennas.
  Project scalar;
  scalar.reflections = false;
  scalar.primarySource = emitterAt("a", {1.0f, 1.0f});
  scalar.primarySource.height = 2.4f;
  scalar.primarySource.power = 17.0f;
  scalar.primarySource.feedLossDb = 2.0f;
  scalar.currentReceiver = receiverAt("r", {4.0f, 5.0f});
  const double distance = std::sqrt(9.0 + 16.0 + 1.44);
  const double freeSpaceLoss = 20.0 * std::log10(4.0 * M_PI * distance * 2.4e9 / 299792458.0);
  Project polarized = scalar;
  polarized.polarizedAntennas = true;
  Project crossed = polarized;
  crossed.currentReceiver.elevation = 0.0f;  // a horizontal receiving dipole
  crossed.currentReceiver.azimuth = 90.0f;

  // Short dipoles have a directivity of 1.5 sin^2 from their axis; the crossed receiver takes
  // only the part of the upright field along plan y.
  const double drop = 1.2 / distance;
  struct Case {
    const char* name;
    Project project;
    double gain;
  };
  const Case cases[] = {
      {"scalar antennas", scalar, 1.0},
      {"two upright short dipoles, one above the other", polarized,
       2.25 * std::pow(1.0 - drop * drop, 2.0)},
      {"upright emitter, receiver along plan y", crossed,
       2.25 * std::pow(drop * 4.0 / distance, 2.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Receiver& r = c.project.currentReceiver;
    const float free = directPathPower(freeSpaceProject(c.project), {r.position.x, r.position.y},
                                       r.position.z);
    const DirectPathTerms terms = directPathTerms(c.project, free);
    EXPECT_NEAR(terms.distanceM, distance, 1e-5);
    EXPECT_NEAR(terms.distanceLossDb, freeSpaceLoss, 1e-3);
    EXPECT_FLOAT_EQ(terms.linkBudgetDbm, 15.0f);
    EXPECT_NEAR(terms.antennaEffectDb, 10.0 * std::log10(c.gain), 1e-3);
    // Budget, distance and antennas account for the whole free-space path.
    EXPECT_NEAR(terms.linkBudgetDbm - terms.distanceLossDb + terms.antennaEffectDb, free, 1e-3);
  }

  // Antennas closer than 0.1 m count as 0.1 m apart.
  Project near = scalar;
  near.currentReceiver.position = {1.0f, 1.0f, 2.4f};
  EXPECT_NEAR(directPathTerms(near, 0.0f).distanceLossDb,
              20.0 * std::log10(4.0 * M_PI * 0.1 * 2.4e9 / 299792458.0), 1e-3);
}

TEST(ObstacleItems, WallsFirstThenFurniture) {
  Project p;
  p.walls.resize(2);
  p.furniture.resize(3);
  ASSERT_EQ(obstacleItemCount(p), 5u);
  EXPECT_FALSE(obstacleItem(p, 1).furniture);
  EXPECT_EQ(obstacleItem(p, 1).element, 1);
  EXPECT_TRUE(obstacleItem(p, 2).furniture);
  EXPECT_EQ(obstacleItem(p, 4).element, 2);
}

}  // namespace
}  // namespace pelk
