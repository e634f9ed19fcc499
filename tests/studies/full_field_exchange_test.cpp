/*
 * Runs the iterative exchange between two absorbing regions and checks its answer, refusals,
 * cancellation and end states. begin validates the input and starts the transmitter fits on a
 * worker; the caller then ticks until active turns false, while each iteration solves the regions
 * in turn and later iterations first fit each region's incoming field. Fields, captures and
 * absorbed power are served only after convergence, and reset withdraws them. Loops that tick also
 * sleep while preparing is true, because progress then depends on the worker. The converged field
 * is compared with two point dipoles coupled directly.
 */
#include "studies/full_field_exchange.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stop_token>
#include <thread>

#include "exchange_fixtures.hpp"
#include "message_of.hpp"
#include "platform/gl/gl_context.hpp"

namespace pelk {
namespace {

using test::Complex;
using test::vectorDistance;
using test::vectorNorm;

ExchangeSettings quickSettings() {
  ExchangeSettings s;
  // Exactly a fifth of the exchange tolerance below, the largest local accuracy that begin
  // accepts. Lowering the tolerance alone would make these settings invalid.
  s.measurement.tolerance = 0.0002;
  s.iterationLimit = 12;
  s.tolerance = 0.001;
  return s;
}

glm::dvec3 worldCentre(const VolumeExchangeDomain& d) { return d.origin + test::absorberCentre(); }

// The two absorbers solved together directly: each is driven by the emitter and the other.
std::array<test::Dipole, 2> coupledAbsorbers(const Source& tx,
                                             const std::vector<VolumeExchangeDomain>& regions) {
  const std::array<glm::dvec3, 2> c{worldCentre(regions[0]), worldCentre(regions[1])};
  std::array<test::Dipole, 2> p;
  for (int i = 0; i < 2; ++i) {
    // Round zero: each absorber responds to the emitter alone.
    p[i] = test::absorberDriven(idealDipolePhasor(tx, c[i]).electric);
    p[i].position = c[i];
  }
  // Fixed-point iteration on the mutual drive. Each round adds one more back-and-forth scattering,
  // and with weak coupling the additions shrink quickly, so 40 rounds leave a reference far closer
  // than the exchange's own tolerance.
  for (int round = 0; round < 40; ++round) {
    // Both dipoles of a round are computed from the previous round. Writing straight into p would
    // drive the second by an already updated first.
    std::array<test::Dipole, 2> next = p;
    for (int i = 0; i < 2; ++i) {
      const VolumePhasor e = idealDipolePhasor(tx, c[i]), other = p[1 - i].at(c[i]);
      // The drive at one absorber is the emitter's field plus the other absorber's, never its own,
      // which is singular at its centre.
      ComplexVector sum;
      for (int a = 0; a < 3; ++a) sum[a] = e.electric[a] + other.electric[a];
      next[i] = test::absorberDriven(sum);
      next[i].position = c[i];
    }
    p = next;
  }
  return p;
}

ComplexVector scatteredAt(const std::array<test::Dipole, 2>& p, const glm::dvec3& x) {
  ComplexVector s;
  for (const test::Dipole& d : p)
    for (int a = 0; a < 3; ++a) s[a] += d.at(x).electric[a];
  return s;
}

struct ExchangeRun {
  std::vector<std::string> statuses;
  int ticks = 0;
};

// Ticks until the exchange ends, keeping every new status line.
ExchangeRun runToEnd(FullFieldExchange& x) {
  ExchangeRun run;
  // The tick cap turns an exchange that never ends into a failed expectation instead of a hang.
  while (x.active() && run.ticks < 100000) {
    x.tick(32);
    ++run.ticks;
    // Only changes are recorded, so a status that lasts many ticks appears once. One that is set
    // and replaced within a single tick is not seen.
    if (run.statuses.empty() || run.statuses.back() != x.status) run.statuses.push_back(x.status);
    // Yields to the worker, so that waiting for a fit does not use up the tick cap in an empty
    // spin.
    if (x.preparing()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return run;
}

// The fixture's solves, stepped in the ticks or (any thread) on the worker.
struct AbsorberSolvesOn {
  // A pointer, so that however the callable is copied, the solves are counted in the test's own
  // record, which has to outlive the exchange.
  test::AbsorberSolves* solves;
  bool anyThread;
  HarmonicSolve operator()(const CurvedIllumination& study) const {
    HarmonicSolve solve = (*solves)(study);
    // Overrides the fixture's choice, leaving everything else about the solve the same for both
    // runs.
    solve.anyThread = anyThread;
    return solve;
  }
};

// The same exchange whether the solves step in the ticks or on the worker.
void convergesToTheDirectlyCoupledAnswer(bool anyThread) {
  const Source tx = test::curvedEmitter();
  const std::vector<VolumeExchangeDomain> regions = test::twoAbsorberRegions();
  GlContext device;
  test::AbsorberSolves solves;
  FullFieldExchange x;
  x.begin(&device, AbsorberSolvesOn{&solves, anyThread}, tx, test::shared(regions),
          quickSettings());
  EXPECT_EQ(x.status, "Full-field exchange started");
  ASSERT_TRUE(x.active());
  // Results are refused while the exchange is still running, not only after a failure.
  EXPECT_EQ(refusalOf([&] { x.fieldAt({3.6, 1.9, 1.1}); }),
            "other: Field exchange has not converged");
  const ExchangeRun run = runToEnd(x);

  ASSERT_TRUE(x.complete) << x.status;
  EXPECT_TRUE(x.converged);
  EXPECT_EQ(x.status, "Full-field iterations converged; global energy still requires an audit");
  EXPECT_GE(x.iteration, 3u);
  EXPECT_LE(x.fieldUpdate, 0.001);
  // One solve per region per iteration: none is repeated and none is skipped.
  EXPECT_EQ(solves.begins, int(2 * x.iteration));
  // The first iteration solves from the emitter's own fits (the ticks before the worker has them
  // keep the starting status); every later region first waits for its incoming field.
  std::vector<std::string> statuses = run.statuses;
  // Whether the starting status is seen depends on how soon the worker finishes the fits, so it is
  // removed before the fixed opening is compared.
  if (statuses.front() == "Full-field exchange started") statuses.erase(statuses.begin());
  const std::vector<std::string> opening(statuses.begin(), statuses.begin() + 4);
  EXPECT_EQ(opening, (std::vector<std::string>{
                         "Solving region 1 of 2, iteration 1", "Solving region 2 of 2, iteration 1",
                         "Full-field iteration 1 complete", "Preparing incoming field for region 1"}));
  EXPECT_NE(std::find(run.statuses.begin(), run.statuses.end(),
                      "Preparing incoming field for region 2"),
            run.statuses.end());

  // The coupled field at a receiver between the regions against the direct solution; the mutual
  // coupling is well above the tolerance, so an exchange that ignored it would fail.
  const std::array<test::Dipole, 2> coupled = coupledAbsorbers(tx, regions);
  std::array<test::Dipole, 2> alone;
  for (int i = 0; i < 2; ++i) {
    alone[i] = test::absorberDriven(idealDipolePhasor(tx, worldCentre(regions[i])).electric);
    alone[i].position = worldCentre(regions[i]);
  }
  for (const glm::dvec3& receiver : {glm::dvec3(3.6, 1.9, 1.1), glm::dvec3(2.7, 1.6, 1.4)}) {
    SCOPED_TRACE(receiver.x);
    const VolumePhasor got = x.fieldAt(receiver);
    // The emitter's field is removed from the result first. Left in, it would count towards both
    // sides of the comparison and could hide an error in the much smaller coupling.
    const VolumePhasor direct = idealDipolePhasor(tx, receiver);
    ComplexVector scattered;
    for (int a = 0; a < 3; ++a) scattered[a] = got.electric[a] - direct.electric[a];
    const ComplexVector want = scatteredAt(coupled, receiver);
    const double coupling = vectorDistance(want, scatteredAt(alone, receiver));
    // Guards the test itself: if the mutual coupling were negligible, the next check would say
    // nothing about it.
    EXPECT_GT(coupling, 0.005 * vectorNorm(want));
    // The error is measured against the coupling and not the whole field. With a scattered field
    // of 1 and a coupling of 0.01, the error must stay below 0.002, whereas ignoring the coupling
    // would give an error of 0.01.
    EXPECT_LT(vectorDistance(scattered, want), 0.2 * coupling);
  }
  const VolumeFieldExchange set = x.captures();
  EXPECT_EQ(set.captures.size(), 2u);
  // Captures come back in the order in which the regions were given.
  EXPECT_EQ(set.captures[1].origin, regions[1].origin);
  EXPECT_GT(x.absorbedPower(), 0.0);

  // Reset discards a converged result as well: the absorbed power served just before is refused
  // afterwards.
  x.reset();
  EXPECT_FALSE(x.active());
  EXPECT_EQ(refusalOf([&] { x.absorbedPower(); }), "other: Field exchange has not converged");
}

TEST(FullFieldExchange, TwoRegionsConvergeToTheDirectlyCoupledAnswer) {
  for (const bool anyThread : {false, true}) {
    SCOPED_TRACE(anyThread ? "solves on the worker" : "solves in the ticks");
    convergesToTheDirectlyCoupledAnswer(anyThread);
  }
}


TEST(FullFieldExchange, RefusesSettingsOutsideTheirRanges) {
  const Source tx = test::curvedEmitter();
  const std::vector<VolumeExchangeDomain> two = test::twoAbsorberRegions();
  GlContext device;
  const char* invalid = "invalid: Invalid iterative exchange settings or local accuracy";
  struct Case {
    const char* name;
    // The device pointer is passed by reference so that a case can null it; the other edits change
    // the settings or the region list in place.
    std::function<void(ExchangeSettings&, std::vector<SharedExchangeDomain>&, GlContext*&)> edit;
  };
  const Case cases[] = {
      {"no device", [](auto&, auto&, GlContext*& d) { d = nullptr; }},
      {"one region", [](auto&, auto& r, auto&) { r.pop_back(); }},
      {"a missing region", [](auto&, auto& r, auto&) { r[1] = nullptr; }},
      {"five regions",
       [](auto&, auto& r, auto&) {
         // Five regions in all. The copies also overlap region 0, yet the settings message is
         // expected, so the count has to be checked before the boxes are compared.
         for (int i = 0; i < 3; ++i) r.push_back(r[0]);
       }},
      {"limit 2", [](auto& s, auto&, auto&) { s.iterationLimit = 2; }},
      {"limit 33", [](auto& s, auto&, auto&) { s.iterationLimit = 33; }},
      {"tolerance 0", [](auto& s, auto&, auto&) { s.tolerance = 0.0; }},
      {"tolerance above 0.005",
       [](auto& s, auto&, auto&) {
         // One step above the largest accepted tolerance. The local accuracy stays far below a
         // fifth of it, so the upper limit alone causes the refusal.
         s.tolerance = std::nextafter(0.005, 1.0);
         s.measurement.tolerance = 0.0002;
       }},
      {"tolerance not a number",
       [](auto& s, auto&, auto&) { s.tolerance = std::numeric_limits<double>::quiet_NaN(); }},
      {"local accuracy above a fifth",
       [](auto& s, auto&, auto&) { s.measurement.tolerance = std::nextafter(0.0002, 1.0); }},
      {"local accuracy 0", [](auto& s, auto&, auto&) { s.measurement.tolerance = 0.0; }},
  };
  // Each case edits fresh copies of settings that begin accepts elsewhere, so the named change is
  // the only fault.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeSettings settings = quickSettings();
    std::vector<SharedExchangeDomain> regions = test::shared(two);
    GlContext* d = &device;
    c.edit(settings, regions, d);
    FullFieldExchange x;
    // A leftover status shows that a refused begin also replaces the text, so a message from an
    // earlier run does not linger.
    x.status = "earlier";
    EXPECT_EQ(refusalOf([&] { x.begin(d, test::AbsorberSolves{}, tx, regions, settings); }),
              invalid);
    EXPECT_FALSE(x.active());
    // Skips the nine characters of "invalid: ", since the status holds the message without its
    // kind.
    EXPECT_EQ(x.status, invalid + 9);
  }
  // The loosest tolerance with a local accuracy of exactly a fifth of it is accepted.
  ExchangeSettings loosest = quickSettings();
  loosest.tolerance = 0.005;
  // Together with the case one step above a fifth, this shows that the limit itself is included.
  loosest.measurement.tolerance = 0.005 / 5.0;
  FullFieldExchange x;
  EXPECT_EQ(
      refusalOf([&] { x.begin(&device, test::AbsorberSolves{}, tx, test::shared(two), loosest); }),
      "");
  EXPECT_TRUE(x.active());
}

TEST(FullFieldExchange, RegionBoxesMustBeApartAndWithinTheVoxelBudget) {
  const Source tx = test::curvedEmitter();
  GlContext device;
  std::vector<VolumeExchangeDomain> regions = test::twoAbsorberRegions();
  // Region 1 directly below region 0 on y, its high face on region 0's low face.
  const double side = 47.0 * double(test::kCurvedCellM);
  regions[1].origin = regions[0].origin - glm::dvec3(0.0, side, 0.0);
  // The origin was found by subtracting the side and the high face adds it back. If rounding kept
  // the faces from meeting exactly, the refusal below would not be testing contact.
  ASSERT_EQ(exchangeDomainHigh(regions[1]).y, regions[0].origin.y);
  FullFieldExchange x;
  EXPECT_EQ(refusalOf([&] {
              x.begin(&device, test::AbsorberSolves{}, tx, test::shared(regions), quickSettings());
            }),
            "invalid: Iterative exchange grids must be disjoint");
  EXPECT_EQ(x.status, "Iterative exchange grids must be disjoint");
  // One step further down separates the boxes, and that is accepted. The same object is used
  // again, so a refused begin must leave it able to start.
  regions[1].origin.y = std::nextafter(regions[1].origin.y, -10.0);
  EXPECT_EQ(refusalOf([&] {
              x.begin(&device, test::AbsorberSolves{}, tx, test::shared(regions), quickSettings());
            }),
            "");

  // The budget is inclusive: the limit passes and one voxel more does not.
  EXPECT_TRUE(withinExchangeVoxelBudget(56623104));
  EXPECT_FALSE(withinExchangeVoxelBudget(56623105));
}

// Solves that end their measurement without settling. The fixture's solves count into the
// record that made them, which must outlive them.
struct UnsettledSolves {
  test::AbsorberSolves solves;
  HarmonicSolve operator()(const CurvedIllumination& study) {
    HarmonicSolve solve = solves(study);
    // The original readout is kept and called by the replacement. Only the settled flag changes,
    // so the solve's other figures still reach the refusal message.
    const auto settled = solve.readout;
    solve.readout = [settled] {
      CurvedMeasurementReadout r = settled();
      r.settled = false;
      return r;
    };
    return solve;
  }
};

TEST(FullFieldExchange, AFailedRegionSolveResetsTheExchangeWithItsFigures) {
  GlContext device;
  FullFieldExchange x;
  x.begin(&device, UnsettledSolves{}, test::curvedEmitter(),
          test::shared(test::twoAbsorberRegions()), quickSettings());
  // A bad budget is refused and changes nothing.
  for (const uint32_t budget : {0u, 4097u}) {
    EXPECT_EQ(refusalOf([&] { x.tick(budget); }), "invalid: Invalid exchange GPU step budget");
    EXPECT_TRUE(x.active());
    EXPECT_EQ(x.status, "Full-field exchange started");
  }
  std::string refusal;
  while (x.active()) {
    // Ticks that refuse nothing leave this empty. The tick that fails also ends the exchange and
    // so the loop, which leaves its message here.
    refusal = refusalOf([&] { x.tick(32); });
    if (x.preparing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // rfind from position 0 tests for a prefix. The closure figure that follows is a computed
  // number, so its value is not fixed here.
  EXPECT_EQ(refusal.rfind("runtime: Curved illumination unresolved; refine the grid, padding or "
                          "settling [region 1, iteration 1, closure ",
                          0),
            0u)
      << refusal;
  EXPECT_NE(refusal.find(", surface field 0.001000]"), std::string::npos) << refusal;
  EXPECT_FALSE(x.active());
  EXPECT_FALSE(x.complete);
  // The nine characters removed are "runtime: "; the panel's status carries the same text and
  // figures without the kind.
  EXPECT_EQ(x.status, refusal.substr(9));
  EXPECT_EQ(x.regionStudy, nullptr);
  EXPECT_EQ(refusalOf([&] { x.fieldAt({3.6, 1.9, 1.1}); }),
            "other: Field exchange has not converged");
  // An idle exchange's tick does nothing, whatever its budget.
  EXPECT_EQ(refusalOf([&] { x.tick(0); }), "");
}

TEST(FullFieldExchange, CancellingWhileAFieldIsPreparedStopsTheWorkerAtOnce) {
  GlContext device;
  FullFieldExchange x;
  x.begin(&device, test::AbsorberSolves{}, test::curvedEmitter(),
          test::shared(test::twoAbsorberRegions()), quickSettings());
  // A valid pendingFit marks the wait for an incoming field, which first occurs after iteration 1,
  // since that iteration uses the transmitter's own fits.
  while (x.active() && !x.pendingFit.valid()) {
    x.tick(32);
    if (x.preparing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(x.pendingFit.valid());
  EXPECT_EQ(x.status, "Preparing incoming field for region 1");
  EXPECT_EQ(x.iteration, 1u);
  // Gives the worker time to get into the fit, so that the cancel interrupts running work and not
  // a task about to start.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  x.reset();
  // A thread that is no longer joinable has been joined, so reset returned only after the worker
  // had stopped using the exchange's data.
  EXPECT_FALSE(x.worker.joinable());
  EXPECT_FALSE(x.preparing());
  EXPECT_FALSE(x.active());
  EXPECT_EQ(x.iteration, 0u);
  EXPECT_TRUE(x.previousCaptures.empty());
  // The status stays for the panel.
  EXPECT_EQ(x.status, "Preparing incoming field for region 1");
}

// Solves on the worker whose set-up lasts until it is asked to stop, as a large region's does:
// a cancel that does not stop it never returns, which the test's timeout reports.
struct LongSetUpSolves {
  test::AbsorberSolves solves;
  // Shared because the callable is moved into the exchange while the test still has to watch the
  // flag.
  std::shared_ptr<std::atomic<bool>> settingUp = std::make_shared<std::atomic<bool>>(false);
  HarmonicSolve operator()(const CurvedIllumination& study) {
    HarmonicSolve solve = solves(study);
    // Needed for the set-up to run on the worker. In a tick, the endless wait below would block
    // the very thread that is meant to cancel it.
    solve.anyThread = true;
    solve.begin = [settingUp = settingUp](VolumeGrid, const RadiationSettings&,
                                          const std::vector<std::array<float, 3>>&,
                                          std::stop_token stop) {
      settingUp->store(true);
      // Leaves only through the stop token, so the token handed to begin must be the one that
      // reset triggers.
      while (!stop.stop_requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      throw std::runtime_error("Solve set-up cancelled");
    };
    return solve;
  }
};

TEST(FullFieldExchange, CancellingWhileARegionSolveIsSetUpStopsItsSetUp) {
  GlContext device;
  LongSetUpSolves solves;
  // Copied before the callable is moved away; afterwards the moved-from object's pointer would be
  // null.
  const std::shared_ptr<std::atomic<bool>> settingUp = solves.settingUp;
  FullFieldExchange x;
  x.begin(&device, std::move(solves), test::curvedEmitter(),
          test::shared(test::twoAbsorberRegions()), quickSettings());
  // Waits until the worker is really inside the set-up; cancelling earlier would not show that a
  // running set-up can be stopped.
  while (x.active() && !settingUp->load()) {
    x.tick(32);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(settingUp->load()) << x.status;
  EXPECT_TRUE(x.preparing());
  x.reset();
  EXPECT_FALSE(x.worker.joinable());
  EXPECT_FALSE(x.active());
  EXPECT_EQ(x.regionStudy, nullptr);
}

TEST(FullFieldExchange, TheTransmitterIsFittedOnTheWorkerWhileTheTicksReturn) {
  GlContext device;
  const std::vector<VolumeExchangeDomain> regions = test::twoAbsorberRegions();
  FullFieldExchange x;
  // The caller's regions are replaced as soon as the exchange has begun, as a workspace load
  // replaces the App's: the exchange goes on with its own.
  std::vector<SharedExchangeDomain> owned = test::shared(regions);
  // A weak pointer watches region 0 without keeping it alive, so it shows who still owns the
  // region.
  const std::weak_ptr<const VolumeExchangeDomain> first = owned[0];
  x.begin(&device, test::AbsorberSolves{}, test::curvedEmitter(), owned, quickSettings());
  // Drops the caller's last reference to region 0. From here the exchange's own shared pointer is
  // all that keeps it.
  owned = test::shared({regions[1]});
  EXPECT_TRUE(x.active());
  EXPECT_TRUE(x.preparing());
  // Empty straight after begin: the fits are published by a later tick and not computed in the
  // call.
  EXPECT_TRUE(x.initialFits.empty());
  while (!x.regionStudy && x.active()) {
    x.tick(32);
    if (x.preparing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(x.regionStudy, nullptr) << x.status;
  EXPECT_EQ(x.status, "Solving region 1 of 2, iteration 1");
  // Both regions are fitted before the first solve starts, not each just before its own.
  ASSERT_EQ(x.initialFits.size(), 2u);
  EXPECT_EQ(x.supports[1][0], x.initialFits[1].supportMin);
  // The same object as the caller handed in, so the grid is shared and not copied.
  EXPECT_EQ(x.domains[0], first.lock());
  EXPECT_EQ(x.domains[0]->origin, regions[0].origin);
  x.reset();
  // Reset released the last owner, so a finished exchange does not hold on to large grids.
  EXPECT_TRUE(first.expired());

  // Cancelled while it fits: the worker stops and nothing is kept.
  x.begin(&device, test::AbsorberSolves{}, test::curvedEmitter(), test::shared(regions),
          quickSettings());
  x.reset();
  EXPECT_FALSE(x.worker.joinable());
  EXPECT_FALSE(x.preparing());
  EXPECT_TRUE(x.initialFits.empty());

  // A region the worker cannot fit ends the exchange at the tick that takes its refusal.
  std::vector<VolumeExchangeDomain> empty = regions;
  // Default cells leave region 1 without a material object while its box stays valid, so begin
  // accepts the region and only the fit can refuse it.
  for (VolumeCellMaterial& cell : empty[1].grid.cells) cell = VolumeCellMaterial{};
  x.begin(&device, test::AbsorberSolves{}, test::curvedEmitter(), test::shared(empty),
          quickSettings());
  std::string refusal;
  while (x.active()) {
    // The worker's refusal surfaces in a tick on the calling thread. Once it is thrown the
    // exchange is inactive, so the loop ends with the message kept.
    refusal = refusalOf([&] { x.tick(32); });
    if (x.preparing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(refusal, "invalid: Curved material study requires a material object");
  EXPECT_FALSE(x.active());
  EXPECT_EQ(x.status, "Curved material study requires a material object");
}

TEST(FullFieldExchange, AnExchangeThatKeepsChangingEndsAtItsLimit) {
  GlContext device;
  ExchangeSettings strict = quickSettings();
  strict.iterationLimit = 3;
  // Out of reach within three iterations. The local accuracy has to drop with it: 1e-10 is below a
  // fifth of 1e-9, so begin still accepts the settings.
  strict.tolerance = 1e-9;
  strict.measurement.tolerance = 1e-10;
  FullFieldExchange x;
  x.begin(&device, test::AbsorberSolves{}, test::curvedEmitter(),
          test::shared(test::twoAbsorberRegions()), strict);
  runToEnd(x);
  // Complete means that the iterations have ended; converged tells whether the result may be used.
  // Callers need to check both.
  EXPECT_TRUE(x.complete);
  EXPECT_FALSE(x.converged);
  EXPECT_EQ(x.iteration, 3u);
  EXPECT_GT(x.fieldUpdate, 1e-9);
  EXPECT_EQ(x.status, "Full-field iteration limit reached without convergence");
  // The last captures are still held, but every accessor below refuses them, so an unconverged
  // field cannot be taken for an answer.
  EXPECT_EQ(x.previousCaptures.size(), 2u);
  for (const std::function<void()>& served :
       {std::function<void()>([&] { x.fieldAt({3.6, 1.9, 1.1}); }),
        std::function<void()>([&] { x.captures(); }),
        std::function<void()>([&] { x.absorbedPower(); })})
    EXPECT_EQ(refusalOf(served), "other: Field exchange has not converged");
}

TEST(FullFieldExchange, CaptureChangeIsTheLargestRelativeSurfaceChange) {
  VolumeExchangeCapture a;
  for (int s = 0; s < 3; ++s) {
    a.fields.surfaces[s] = VolumeSurface{glm::dvec3(0.0), glm::dvec3(0.1), 4};
    a.fields.channel0[s].assign(3, VolumePhasor{});
    for (VolumePhasor& p : a.fields.channel0[s]) {
      // Three equal samples per surface with squared magnitudes of 25 electric and 1 magnetic. The
      // unequal sizes show whether the two fields are normalised separately.
      p.electric = {Complex(3.0, 0.0), Complex(0.0), Complex(0.0, 4.0)};
      p.magnetic = {Complex(1.0), Complex(0.0), Complex(0.0)};
    }
  }
  struct Case {
    const char* name;
    std::function<void(VolumeExchangeCapture&, VolumeExchangeCapture&)> edit;
    double change;
    const char* refusal;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The second case changes one magnetic sample from 1 to 4/3. The difference is 1/3, the new
  // magnetic norm is sqrt(1 + 1 + 16/9), about 1.944, and the result is about 0.171. Dividing by
  // the old norm would give 0.192, and including the electric field would give far less.
  const Case cases[] = {
      {"unchanged", [](auto&, auto&) {}, 0.0, ""},
      {"one magnetic sample up by a third on surface 2",
       [](auto& now, auto&) { now.fields.channel0[2][1].magnetic[0] = Complex(4.0 / 3.0); },
       (1.0 / 3.0) / std::sqrt(2.0 + 16.0 / 9.0), ""},
      {"channel 1 is not compared",
       [](auto& now, auto&) { now.fields.channel1[0].assign(3, VolumePhasor{}); }, 0.0, ""},
      {"a field from nothing",
       [](auto& now, auto& then) {
         // The new magnetic field on this surface is zero while the old one is not. The divisor is
         // the new norm, so the change is reported as infinite, which can never pass as converged.
         for (VolumePhasor& p : now.fields.channel0[0]) p.magnetic = {};
         then.fields.channel0[0][0].magnetic[1] = Complex(0.5);
       },
       inf, ""},
      {"a surface moved",
       [](auto& now, auto&) { now.fields.surfaces[1].high.z = 0.2; }, 0.0,
       "runtime: Exchange surface changed between iterations"},
      {"a NaN corner",
       [](auto& now, auto& then) {
         // Both captures get the same NaN, yet they count as changed because NaN is unequal to
         // itself. A broken surface therefore cannot slip through as unchanged.
         now.fields.surfaces[0].low.x = then.fields.surfaces[0].low.x =
             std::numeric_limits<double>::quiet_NaN();
       },
       0.0, "runtime: Exchange surface changed between iterations"},
      {"a sample missing", [](auto& now, auto&) { now.fields.channel0[2].pop_back(); }, 0.0,
       "runtime: Exchange field dimensions changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeExchangeCapture now = a, then = a;
    c.edit(now, then);
    double got = -1.0;
    EXPECT_EQ(refusalOf([&] { got = captureChange(now, then); }), c.refusal);
    // The value is compared only where no refusal is expected, because a throwing call leaves got
    // at -1.
    if (!*c.refusal) { EXPECT_DOUBLE_EQ(got, c.change); }
  }
}
}  // namespace
}  // namespace pelk
