/*
 * Checks an audit that encloses an emitter in spheres, sums the power crossing them and sets it
 * against the power emitted. ExteriorAuditWork samples on the caller's thread: prepare() validates
 * and activates it, sample() is called until active turns false, and figures then holds the
 * outcome. ExteriorAuditJob runs the same audit on a worker thread and publishes its state in a
 * record shared under a lock, so the tests poll status() and can read how a worker ended after its
 * job is gone. Cases start from freeSpace(), where the collected power is known beforehand.
 */
#include "studies/exterior_audit.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "builders.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {


// A 20 dBm (0.1 W) emitter alone in free space, with the coherent polarized path model.
Project freeSpace() {
  Project p;
  p.coherentPaths = true;
  p.polarizedAntennas = true;
  p.primarySource.pos = {2.0f, 2.0f};
  // Together with the position this fixes the 2.5 m of screen(): sqrt(2^2 + 1.5^2) = 2.5 for the
  // corner on the floor. Moving the emitter shifts the two sphere-edge cases.
  p.primarySource.height = 1.5f;
  p.primarySource.power = 20.0f;
  return p;
}

constexpr double kEmittedW = 0.1;

// An RF screen from (4, 2) to (3, 2), 2.5 m high: its corner (4, 2, 0) lies exactly 2.5 m from
// the emitter, every other corner nearer.
Wall screen() {
  // The top of the far end is at sqrt(4 + 1) = 2.24 m and the near floor corner at sqrt(1 + 2.25)
  // = 1.80 m. The thickness is not counted, or the sphere of 2.5000001 m would be refused.
  return test::wall("screen", {4.0f, 2.0f}, {3.0f, 2.0f},
                    {.thickness = 0.03f, .height = 2.5f, .screen = true});
}

// Polls once a millisecond and returns the first snapshot that is not running. It may directly
// follow begin(), which must therefore set the running state before it returns.
ExteriorAuditStatus waitWhileRunning(const ExteriorAuditJob& job) {
  for (;;) {
    const ExteriorAuditStatus s = job.status();
    if (s.state != ExteriorAuditState::running) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ExteriorAudit, PassesSampleTwoNSquaredThenEightNSquaredPointsEach) {
  ExteriorAuditWork work;
  work.prepare(freeSpace(), 1.0, 16, std::nullopt);
  // With order 16 the first pass has 2 * 16^2 = 512 points and the other two 8 * 16^2 = 2048 each:
  // 512 + 2048 + 2048 = 4608.
  EXPECT_EQ(work.samplesTotal, 4608u);
  EXPECT_EQ(work.project.currentReceiver.position, Receiver{}.position);
  struct Step {
    uint32_t count;
    uint32_t pass;  // after the step
    uint64_t done;
    bool active;
  };
  // The steps stop one point short of a pass boundary and then land on it: pass moves on at 512,
  // 2560 and 4608 samples, not before. The fifth asks for 16384 with one point left and takes just
  // that one; the sixth finds the work finished and changes nothing.
  const Step steps[] = {
      {511, 0, 511, true},   {1, 1, 512, true},       {2048, 2, 2560, true},
      {2047, 2, 4607, true}, {16384, 3, 4608, false}, {64, 3, 4608, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.done);
    work.sample(s.count);
    EXPECT_EQ(work.pass, s.pass);
    EXPECT_EQ(work.samplesDone, s.done);
    EXPECT_EQ(work.active, s.active);
  }
  EXPECT_TRUE(work.figures.hasResult);
  // The budget is checked even on finished work, where a valid count such as 64 does nothing. The
  // accepted range is 1 to 16384.
  EXPECT_EQ(messageOf([&] { work.sample(0); }), "Invalid exterior audit sample budget");
  EXPECT_EQ(messageOf([&] { work.sample(16385); }), "Invalid exterior audit sample budget");
}

// In free space the only path is the direct one, so the three spheres must each collect the
// emitted power, and ever closer at the finer order.
TEST(ExteriorAudit, FreeSpaceSpheresCollectTheEmittedPower) {
  ExteriorAuditWork work;
  work.prepare(freeSpace(), 1.0, 16, kEmittedW);
  while (work.active) work.sample(kExteriorAuditBatch);
  const ExteriorAuditResult& r = work.figures;
  EXPECT_NEAR(r.firstPassPower, kEmittedW, 0.005 * kEmittedW);
  EXPECT_NEAR(r.refinedPower, kEmittedW, 0.001 * kEmittedW);
  EXPECT_NEAR(r.outerPower, r.refinedPower, 1e-6 * kEmittedW);  // 1/r^2 exactly
  EXPECT_LT(std::fabs(r.refinedPower - kEmittedW), std::fabs(r.firstPassPower - kEmittedW));
  EXPECT_TRUE(r.samplingPassed);
  EXPECT_TRUE(r.energyAvailable);
  EXPECT_NEAR(r.energyImbalance, std::fabs(r.outerPower - kEmittedW) / kEmittedW, 1e-15);

  ExteriorAuditWork unexpected;
  unexpected.prepare(freeSpace(), 1.0, 16, std::nullopt);
  while (unexpected.active) unexpected.sample(16384);
  EXPECT_FALSE(unexpected.figures.energyAvailable);
  EXPECT_EQ(unexpected.figures.energyImbalance, 0.0);
  // Compared exactly: neither the batch size nor the expected power may enter the sum.
  EXPECT_EQ(unexpected.figures.outerPower, r.outerPower);
}

TEST(ExteriorAudit, PreparationRefusesWhatTheAuditCannotQualify) {
  struct Case {
    const char* name;
    std::function<void(Project&)> edit;
    double radius;
    uint32_t order;
    std::optional<double> expected;
    const char* refusal;  // "" accepted
  };
  const char* settings = "Exterior audit needs radius 0.2..10000 m and angular order 16..512";
  const char* source =
      "Exterior audit needs a continuous coherent polarized source, no empirical clutter or "
      "infinite floor/ceiling";
  const auto none = [](Project&) {};
  // Both ends of each range belong to it: 0.2 and 10000 m, order 16 and 512. An absent expected
  // power is accepted while 0.0 is refused, since the imbalance is divided by it.
  const Case cases[] = {
      {"smallest radius and order", none, 0.2, 16, std::nullopt, ""},
      {"largest radius and order", none, 10000.0, 512, 1e12, ""},
      {"radius 0.19", none, 0.19, 16, std::nullopt, settings},
      {"radius 10001", none, 10001.0, 16, std::nullopt, settings},
      {"order 15", none, 1.0, 15, std::nullopt, settings},
      {"order 513", none, 1.0, 513, std::nullopt, settings},
      {"no expected power", none, 1.0, 16, 0.0,
       "Expected radiated power must be finite and positive"},
      {"clutter", [](Project& p) { p.rfClutter = true; }, 1.0, 16, std::nullopt, source},
      {"pulsed", [](Project& p) { p.primarySource.fieldPulseCycles = 3.0f; }, 1.0, 16, std::nullopt,
       source},
      {"second emitter",
       [](Project& p) {
         Source second;
         second.id = "second";
         p.extraSources.push_back(second);
       },
       1.0, 16, std::nullopt,
       "Capture coherent source groups as one effective source before the exterior audit"},
      {"exterior furniture",
       [](Project& p) {
         // The table is more than 3 m from the emitter and the sphere has a radius of 1 m, so
         // furniture is refused even where the sphere does not reach it.
         FurnitureObject table;
         table.id = "table";
         table.pos = {5.0f, 5.0f};
         table.size = {1.0f, 1.0f};
         p.furniture.push_back(table);
       },
       1.0, 16, std::nullopt, "Exterior furniture needs a separate absorption/scattering audit"},
      {"one window",
       [](Project& p) {
         // The radius of 3 m clears the 2.5 m corner, so the window is what gets refused; the
         // plain wall below is tested the same way.
         Wall w = screen();
         p.walls.push_back(w);
         Opening o;
         o.id = "o";
         o.wall = w.id;
         o.width = 0.2f;
         o.height = 0.5f;
         o.bottom = 1.0f;
         o.window = true;
         p.openings.push_back(o);
       },
       3.0, 16, std::nullopt, "Exterior aperture-edge energy is not qualified"},
      {"plain exterior wall",
       [](Project& p) {
         Wall w = screen();
         w.rfOpaqueScreen = false;
         w.thickness = 0.2f;
         p.walls.push_back(w);
       },
       3.0, 16, std::nullopt, "Exterior audit currently requires enabled PEC screen paths"},
      {"screen corner on the sphere", [](Project& p) { p.walls.push_back(screen()); }, 2.5, 16,
       std::nullopt, "Audit sphere must strictly enclose every exterior screen"},
      {"screen just inside the sphere", [](Project& p) { p.walls.push_back(screen()); }, 2.5000001,
       16, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = freeSpace();
    c.edit(p);
    ExteriorAuditWork work;
    EXPECT_EQ(messageOf([&] { work.prepare(p, c.radius, c.order, c.expected); }), c.refusal);
    // A refused prepare() must leave the work inactive, so that a loop on active never samples a
    // project that did not pass.
    EXPECT_EQ(work.active, *c.refusal == '\0');
  }
}

TEST(ExteriorAudit, JobRunsOnItsWorkerAndKeepsItsResultUntilTheNextBegin) {
  ExteriorAuditWork direct;
  direct.prepare(freeSpace(), 1.0, 16, kEmittedW);
  while (direct.active) direct.sample(kExteriorAuditBatch);

  ExteriorAuditJob job;
  EXPECT_EQ(job.status().state, ExteriorAuditState::idle);
  job.begin(freeSpace(), 1.0, 16, kEmittedW);
  const ExteriorAuditStatus done = waitWhileRunning(job);
  ASSERT_EQ(done.state, ExteriorAuditState::done) << done.message;
  EXPECT_EQ(done.progress, 1.0);
  EXPECT_TRUE(done.result.hasResult);
  EXPECT_EQ(done.result.outerPower, direct.figures.outerPower);
  EXPECT_EQ(done.message, "");

  // A begin() with bad settings throws on the calling thread, yet also replaces the finished
  // state: the old result is dropped and the message is kept for status().
  EXPECT_THROW(job.begin(freeSpace(), 0.1, 16, std::nullopt), std::invalid_argument);
  const ExteriorAuditStatus refused = job.status();
  EXPECT_EQ(refused.state, ExteriorAuditState::failed);
  EXPECT_FALSE(refused.result.hasResult);
  EXPECT_EQ(refused.message, "Exterior audit needs radius 0.2..10000 m and angular order 16..512");
}

// Order 512 is 4.7 million samples: seconds of work that a stop ends part way, before the
// cancel, the reset or the destruction returns.
TEST(ExteriorAudit, StopsPartWayWhenCancelledResetOrMoved) {
  // The state the worker left: cancelled, not done, once the job record is gone.
  const auto endState = [](const std::shared_ptr<ExteriorAuditShared>& shared) {
    const std::lock_guard guard(shared->lock);
    return shared->status.state;
  };
  const auto started = [](ExteriorAuditJob& job) {
    job.begin(freeSpace(), 1.0, 512, std::nullopt);
    // The pause lets the worker finish some samples, which the later check for progress above zero
    // needs, out of 18 * 512^2 = 4,718,592.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(job.status().state, ExteriorAuditState::running);
  };

  ExteriorAuditJob job;
  started(job);
  // A second begin() is refused without touching the run, unlike bad settings given to a job at
  // rest, which mark it failed.
  EXPECT_EQ(messageOf([&] { job.begin(freeSpace(), 1.0, 16, std::nullopt); }),
            "Cancel or finish the active exterior audit first");
  EXPECT_EQ(job.status().state, ExteriorAuditState::running);
  job.cancel();
  const ExteriorAuditStatus cancelled = waitWhileRunning(job);
  EXPECT_EQ(cancelled.state, ExteriorAuditState::cancelled);
  EXPECT_EQ(cancelled.message, "Exterior audit cancelled");
  EXPECT_FALSE(cancelled.result.hasResult);
  EXPECT_GT(cancelled.progress, 0.0);
  EXPECT_LT(cancelled.progress, 1.0);

  // A begin after a cancel starts afresh.
  job.begin(freeSpace(), 1.0, 16, std::nullopt);
  const ExteriorAuditStatus fresh = waitWhileRunning(job);
  EXPECT_EQ(fresh.state, ExteriorAuditState::done);
  EXPECT_TRUE(fresh.result.hasResult);

  // Moved into another record and then reset there: the worker is stopped and joined first.
  started(job);
  ExteriorAuditJob moved = std::move(job);
  EXPECT_EQ(moved.status().state, ExteriorAuditState::running);
  // Keeps the old record alive: the assignment below gives moved another one, and the state the
  // stopped worker left would be out of reach.
  const std::shared_ptr<ExteriorAuditShared> reset = moved.shared;
  moved = ExteriorAuditJob{};
  EXPECT_EQ(endState(reset), ExteriorAuditState::cancelled);
  EXPECT_FALSE(moved.worker.joinable());
  EXPECT_EQ(moved.status().state, ExteriorAuditState::idle);

  // Destroyed while running.
  std::shared_ptr<ExteriorAuditShared> dropped;
  {
    ExteriorAuditJob running;
    started(running);
    dropped = running.shared;
  }
  EXPECT_EQ(endState(dropped), ExteriorAuditState::cancelled);
}

}  // namespace
}  // namespace pelk
