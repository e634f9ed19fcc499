/*
 * Checks how a set of exchange captures is accepted, evaluated at points, fitted to a receiving
 * grid and audited for energy, using fixture captures of a small absorber lit by the emitter.
 * Apart from the thread-count test, each test builds its set with makeExchangeCaptureSet, and the
 * point fields, the fit and the audit then read that set. Refusals are compared as text: a kind
 * prefix followed by the message, with an empty string standing for acceptance. Geometric limits
 * are probed on the exact boundary, and several also one representable double beyond it, so
 * swapping a strict comparison for a non-strict one makes a test fail.
 */
#include "studies/field_exchange.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <glm/common.hpp>
#include <limits>

#include "exchange_fixtures.hpp"
#include "message_of.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

using test::vectorDistance;
using test::vectorNorm;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Seven capture origins in a row along x, each box 0.145 m wide with a gap.
std::vector<VolumeExchangeCapture> capturesInARow(int count) {
  // Origins step by -0.3 m in x, so neighbouring 0.145 m boxes leave about 0.155 m free. The count
  // is the caller's: seven must be accepted, so the boxes have to stay disjoint, and eight must
  // fail on the count alone.
  std::vector<VolumeExchangeCapture> out;
  const VolumeExchangeCapture one = test::absorberCapture(test::kCurvedOrigin, 4);
  for (int i = 0; i < count; ++i) {
    out.push_back(one);
    out.back().origin = test::kCurvedOrigin + glm::dvec3(-0.3 * i, -0.6, 0.0);
  }
  return out;
}

TEST(FieldExchange, RefusesCaptureSetsAtTheirEdges) {
  const Source tx = test::curvedEmitter();
  const VolumeExchangeCapture c = test::absorberCapture(test::kCurvedOrigin, 4);
  const auto [low, high] = exchangeCaptureBox(c);
  // Wraps an edit into a deferred call. The inner lambda copies the good capture and the emitter,
  // and each run edits its own fresh list and source, so a case differs from an acceptable set
  // only by its edit and cannot affect the next one.
  const auto with = [&](std::function<void(std::vector<VolumeExchangeCapture>&, Source&)> edit) {
    return [=] {
      std::vector<VolumeExchangeCapture> list{c};
      Source s = tx;
      edit(list, s);
      makeExchangeCaptureSet(s, list);
    };
  };
  // An empty refusal means that the set must be accepted. The accepted cases sit next to refused
  // ones and pin the limit from the other side.
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* refusal;
  };
  const Case cases[] = {
      {"no capture", [&] { makeExchangeCaptureSet(tx, {}); },
       "invalid: Field exchange requires one to seven other captures"},
      {"eight captures", [&] { makeExchangeCaptureSet(tx, capturesInARow(8)); },
       "invalid: Field exchange requires one to seven other captures"},
      {"seven captures", [&] { makeExchangeCaptureSet(tx, capturesInARow(7)); }, ""},
      {"carrier one bit off",
       with([](auto& l, Source&) {
         // The emitter keeps its own carrier, so the smallest possible step in the capture's
         // frequency already counts as a mismatch; the comparison has no tolerance.
         l[0].frequency = std::nextafter(l[0].frequency, 3.0);
       }),
       "invalid: Field exchange carrier mismatch"},
      {"non-finite origin", with([](auto& l, Source&) { l[0].origin.y = kNan; }),
       "invalid: Nonfinite field exchange position"},
      {"a missing sample", with([](auto& l, Source&) { l[0].fields.channel1[2].pop_back(); }),
       "invalid: Incomplete field exchange capture"},
      {"a non-finite sample",
       with([](auto& l, Source&) { l[0].fields.channel0[1][7].magnetic[1] = kNan; }),
       "invalid: Nonfinite field exchange phasor"},
      {"two boxes sharing a face",
       with([&](auto& l, Source&) {
         // The second box is shifted by exactly one box width, so the two share a face and no
         // volume. Touching counts as overlapping.
         l.push_back(l[0]);
         l[1].origin.x += high.x - low.x;
       }),
       "invalid: Duplicate or overlapping exchange captures"},
      {"two boxes a hair apart",
       with([&](auto& l, Source&) {
         // One representable step more than the shared-face case, which is enough to be accepted:
         // no minimum gap is required.
         l.push_back(l[0]);
         l[1].origin.x = std::nextafter(l[1].origin.x + (high.x - low.x), 10.0);
       }),
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(refusalOf(k.make), k.refusal);
  }
}

TEST(FieldExchange, ATransmitterOnACaptureBoxIsEnclosed) {
  VolumeExchangeCapture c = test::absorberCapture(test::kCurvedOrigin, 4);
  Source tx = test::curvedEmitter();
  // Move the capture so that its low x face passes exactly through the emitter.
  const glm::dvec3 p{double(tx.pos.x), double(tx.pos.y), double(tx.height)};
  // Subtracting 0.05 in y and z puts the emitter 5 cm above the box's low edges on those axes, so
  // only x decides whether it is enclosed.
  c.origin = p - c.fields.surfaces[1].low - glm::dvec3(0.0, 0.05, 0.05);
  c.origin.x = p.x - c.fields.surfaces[1].low.x;
  const auto [low, high] = exchangeCaptureBox(c);
  ASSERT_LE(low.x, p.x);
  // The origin comes from a subtraction and the box adds the corner back, and each step rounds. If
  // the face misses the emitter by even one bit, the boundary case does not exist and the
  // expectations below would test something else.
  if (low.x != p.x) GTEST_SKIP() << "the box face does not land exactly on the emitter";
  EXPECT_EQ(refusalOf([&] { makeExchangeCaptureSet(tx, {c}); }),
            "invalid: External source is enclosed by an exchange capture");
  // One step up in x takes the low face past the emitter, which then lies just outside and is
  // accepted.
  c.origin.x = std::nextafter(c.origin.x, 10.0);
  EXPECT_EQ(refusalOf([&] { makeExchangeCaptureSet(tx, {c}); }), "");
}

TEST(FieldExchange, TheCoupledFieldIsTheEmitterPlusEachCapturedScatterer) {
  const Source tx = test::curvedEmitter();
  const glm::dvec3 a = test::kCurvedOrigin, b = test::kCurvedOrigin + glm::dvec3(0.0, -0.5, 0.0);
  const VolumeFieldExchange x =
      makeExchangeCaptureSet(tx, {test::absorberCapture(a), test::absorberCapture(b)});
  const glm::dvec3 receiver(3.6, 1.9, 1.1);
  // The expected field is built by superposition: the emitter's field first, then one dipole per
  // capture. Each dipole is driven by the emitter alone, because a capture set adds recorded
  // fields and does not work out how the absorbers act on each other.
  VolumePhasor want = idealDipolePhasor(tx, receiver);
  for (const glm::dvec3& origin : {a, b}) {
    test::Dipole p =
        test::absorberDriven(idealDipolePhasor(tx, origin + test::absorberCentre()).electric);
    // The driven dipole's position is relative to its region, so the region's origin has to be
    // added before it is evaluated at a world point.
    p.position += origin;
    for (int c = 0; c < 3; ++c) want.electric[c] += p.at(receiver).electric[c];
  }
  const VolumePhasor got = exchangeFieldAt(x, receiver);
  EXPECT_LT(vectorDistance(got.electric, want.electric), 1e-3 * vectorNorm(want.electric));
  EXPECT_EQ(refusalOf([&] { interRegionField(x, {3.0, 2.0, kNan}); }),
            "invalid: Nonfinite field exchange position");
  // Inside a capture's surfaces the projection refuses.
  EXPECT_NE(refusalOf([&] { exchangeFieldAt(x, a + test::absorberCentre()); }), "");
}

// A capture whose inner surface disagrees with the others by 2 % may add its weak field to the
// transmitter's, whose 0.5 % tolerance its error stays within; on its own it is unresolved.
TEST(FieldExchange, ACapturesSamplingErrorCountsAgainstTheCoupledField) {
  Source tx = test::curvedEmitter();
  VolumeExchangeCapture c = test::absorberCapture(test::kCurvedOrigin);
  for (VolumePhasor& p : c.fields.channel0[2])
    for (int k = 0; k < 3; ++k) {
      // Electric and magnetic samples are scaled together, so this surface predicts a field 2 %
      // larger than the unscaled one while keeping the ratio between the two fields.
      p.electric[k] *= 1.02;
      p.magnetic[k] *= 1.02;
    }
  const glm::dvec3 receiver(3.6, 1.9, 1.1);
  // Weights of 1 and 0 select channel 0 alone. The capture's surfaces are stored relative to its
  // origin, so the receiver is shifted into that frame. This confirms that the capture fails by
  // itself before the coupled field is shown to accept it.
  const ExteriorPlacementAudit own = exteriorPlacementAudit(
      c.fields, kSpeedOfLightMPerNs / c.frequency, 1.0, 0.0, receiver - c.origin);
  ASSERT_FALSE(own.passed);
  EXPECT_GT(own.placementErrors[0], 0.015);
  EXPECT_EQ(refusalOf([&] { exchangeFieldAt(makeExchangeCaptureSet(tx, {c}), receiver); }), "");
  // With the emitter off, the capture's error has no larger field to be measured against, and the
  // same samples are refused.
  tx.enabled = false;
  EXPECT_EQ(refusalOf([&] { interRegionField(makeExchangeCaptureSet(tx, {c}), receiver); }),
            "runtime: Inter-region E/H surface sampling is unresolved");
}

// The field of each capture projected afresh at every point, as before the currents were kept.
VolumePhasor freshInterRegionField(const std::vector<VolumeExchangeCapture>& captures,
                                   const glm::dvec3& w) {
  VolumePhasor total;
  // The sum runs in capture order from a zero total. Floating-point addition depends on order, so
  // another order could differ in the last bits and break the exact comparison below.
  for (const VolumeExchangeCapture& c : captures)
    total = addPhasors(total, exteriorPlacementAudit(c.fields, kSpeedOfLightMPerNs / c.frequency,
                                                     c.channelWeights[0], c.channelWeights[1],
                                                     w - c.origin)
                                  .field);
  return total;
}

void expectSameBits(const VolumePhasor& got, const VolumePhasor& want) {
  // Equality here has no tolerance, and a NaN on either side fails because it compares unequal
  // even to itself.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(got.electric[c], want.electric[c]) << "electric " << c;
    EXPECT_EQ(got.magnetic[c], want.magnetic[c]) << "magnetic " << c;
  }
}

TEST(FieldExchange, KeptCurrentsGiveEveryPointTheFreshProjectionUntilACaptureChanges) {
  const Source tx = test::curvedEmitter();
  // 16 subdivisions: the coarsest at which the projection to these points resolves.
  std::vector<VolumeExchangeCapture> captures{
      test::absorberCapture(test::kCurvedOrigin, 16),
      test::absorberCapture(test::kCurvedOrigin + glm::dvec3(0.0, -0.5, 0.0), 16)};
  // Both channels and weights matter, and differ between the captures.
  captures[1].fields.channel1 = captures[0].fields.channel0;
  // Complex weights that differ between the channels expose a swapped channel, a dropped imaginary
  // part or one capture's weights being used for the other.
  captures[1].channelWeights = {std::complex<double>(0.5, 0.25), std::complex<double>(-0.1, 0.3)};
  const VolumeFieldExchange x = makeExchangeCaptureSet(tx, captures);
  // Eighteen points, with x from 3.4 to 3.8, y from 1.4 to 1.8 and z at 0.8 and 1.2, are all
  // served by the one set, so evaluating one point must not disturb the currents used for the
  // next.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 2; ++k) {
        const glm::dvec3 w(3.4 + 0.2 * i, 1.4 + 0.2 * j, 0.8 + 0.4 * k);
        SCOPED_TRACE(testing::Message() << w.x << ", " << w.y << ", " << w.z);
        expectSameBits(interRegionField(x, w), freshInterRegionField(captures, w));
      }

  // A region's next capture: the set made from it projects the new fields, not the kept ones.
  const glm::dvec3 w(3.6, 1.9, 1.1);
  // Kept from the old set, so that the last check can show that the weight change really alters
  // the field; without it, a set that ignored the new weight could go unnoticed.
  const VolumePhasor before = interRegionField(x, w);
  captures[1].channelWeights[1] = std::complex<double>(0.4, -0.2);
  const VolumeFieldExchange next = makeExchangeCaptureSet(tx, captures);
  expectSameBits(interRegionField(next, w), freshInterRegionField(captures, w));
  EXPECT_NE(interRegionField(next, w).electric[0], before.electric[0]);

  // Captures added without their currents are refused rather than projected from stale ones.
  VolumeFieldExchange grown = x;
  // The set now has three captures but currents for two. The lists are public, so the evaluation
  // itself has to notice the mismatch.
  grown.captures.push_back(captures[0]);
  grown.captures.back().origin.x -= 0.6;
  EXPECT_EQ(refusalOf([&] { interRegionField(grown, w); }),
            "other: Field exchange currents do not match its captures");
}

TEST(FieldExchange, TheIncomingFitRefusesAReceivingGridItCannotLight) {
  const Source tx = test::curvedEmitter();
  const VolumeExchangeCapture c = test::absorberCapture(test::kCurvedOrigin, 4);
  const VolumeFieldExchange x = makeExchangeCaptureSet(tx, {c});
  const VolumeGrid grid = test::blockGrid();
  // The edge length of the receiving grid in metres, used to place its high x face on the emitter.
  const double side = 47.0 * test::kCurvedCellM;
  const glm::dvec3 tp{double(tx.pos.x), double(tx.pos.y), double(tx.height)};
  const glm::dvec3 support(0.085), supportHigh(0.15);
  const auto [low, high] = exchangeCaptureBox(c);
  struct Case {
    const char* name;
    glm::dvec3 origin;
    const char* refusal;
  };
  // Touching is refused here too: the second origin puts the grid's high x face on the emitter,
  // and the third puts its low x face on the capture's high x face.
  const Case cases[] = {
      {"non-finite origin", {kNan, 0.0, 0.0}, "invalid: Nonfinite field exchange position"},
      {"emitter on the grid's high face", tp - glm::dvec3(side, 0.1, 0.1),
       "invalid: External source lies in the receiving grid"},
      {"grid sharing a face with the capture", glm::dvec3(high.x, low.y, low.z),
       "invalid: Exchange capture overlaps the receiving grid"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(refusalOf([&] { x.fit(grid, k.origin, support, supportHigh, {}); }), k.refusal);
  }
  std::stop_source stop;
  // Stop is requested before the call, and the origin is a usable one, so cancellation is the only
  // reason to refuse.
  stop.request_stop();
  EXPECT_EQ(refusalOf([&] {
              x.fit(grid, test::kCurvedOrigin + glm::dvec3(0.0, -0.5, 0.0), support, supportHigh,
                    stop.get_token());
            }),
            "runtime: Field preparation cancelled");
}

TEST(FieldExchange, AuditTasksFollowTheHardwareThreads) {
  struct Case {
    uint32_t threads, tasks;
  };
  // The count follows the threads between 1 and 4. Zero has to give one task, since the standard
  // library may report zero hardware threads when the number is unknown.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{16, 4}})
    EXPECT_EQ(exchangeAuditTaskCount(c.threads), c.tasks) << c.threads;
}

// A box one wavelength around the emitter and the absorber, as the panel's audit builds it.
std::array<VolumeSurface, 3> auditSurfacesAround(const VolumeExchangeCapture& c, const Source& tx,
                                                 int32_t n) {
  const auto [low, high] = exchangeCaptureBox(c);
  const glm::dvec3 tp{double(tx.pos.x), double(tx.pos.y), double(tx.height)};
  const glm::dvec3 lo = glm::min(low, tp), hi = glm::max(high, tp);
  // Speed of light in metres per nanosecond over a carrier in GHz gives metres; 3 GHz would give
  // about 0.1 m.
  const double lambda = 0.299792458 / double(tx.frequency);
  // The first two surfaces are the same box at n and 2n subdivisions, so they differ only in
  // sampling. The last two share 2n and differ only in position, 1 against 0.9 wavelengths out.
  return {VolumeSurface{lo - lambda, hi + lambda, n}, VolumeSurface{lo - lambda, hi + lambda, 2 * n},
          VolumeSurface{lo - 0.9 * lambda, hi + 0.9 * lambda, 2 * n}};
}

double absorberLoss(const VolumeExchangeCapture& c) {
  const Source tx = test::curvedEmitter();
  const ComplexVector e = idealDipolePhasor(tx, c.origin + test::absorberCentre()).electric;
  // Pi times f is half the angular frequency, so this is the time-averaged power factor for peak
  // amplitudes. The 1e9 turns GHz into Hz.
  const double reaction = 3.141592653589793 * test::kCurvedCarrierGHz * 1e9 * kVacuumPermittivityFPerM;
  const test::Dipole p = test::absorberDriven(e);
  // Power the dipole takes from the emitter's field, less the power it radiates again, leaves what
  // it absorbs. The minus sign makes the first term positive for a polarizability with a negative
  // imaginary part.
  return reaction * -test::absorberPolarizability().imag() *
             (std::norm(e[0]) + std::norm(e[1]) + std::norm(e[2])) -
         p.radiatedPower();
}

TEST(FieldExchange, AuditUncertaintiesShrinkWithFinerCaptures) {
  const Source tx = test::curvedEmitter();
  GlobalEnergyResult previous;
  // Starting values so large that the 8-subdivision pass always improves on them; the real
  // comparison is 16 against 8.
  previous.balance = previous.quadratureSpread = previous.placementSpread = 1e300;
  for (const int32_t n : {8, 16}) {
    SCOPED_TRACE(n);
    const VolumeExchangeCapture c = test::absorberCapture(test::kCurvedOrigin, n);
    const VolumeFieldExchange x = makeExchangeCaptureSet(tx, {c});
    const std::array<VolumeSurface, 3> surfaces = auditSurfacesAround(c, tx, 6);
    // Starts at 77 to show that the audit sets the counter afresh instead of adding to what it
    // finds.
    std::atomic<uint64_t> progress{77};
    const GlobalEnergyResult r = x.audit(surfaces, absorberLoss(c), {}, &progress);
    // Six faces with n by n cells: n is 6, 12 and 12 for the three surfaces, giving 36, 144 and
    // 144 cells a face and 1944 in all.
    EXPECT_EQ(progress.load(), 6u * (36 + 144 + 144));
    EXPECT_LT(r.balance, previous.balance);
    EXPECT_LT(r.quadratureSpread, previous.quadratureSpread);
    EXPECT_LT(r.placementSpread, previous.placementSpread);
    EXPECT_GT(r.powers[1], 0.0);
    previous = r;
  }
}

TEST(FieldExchange, AuditRefusesBadAbsorptionAndStops) {
  const Source tx = test::curvedEmitter();
  const VolumeExchangeCapture c = test::absorberCapture(test::kCurvedOrigin, 4);
  const VolumeFieldExchange x = makeExchangeCaptureSet(tx, {c});
  const std::array<VolumeSurface, 3> surfaces = auditSurfacesAround(c, tx, 4);
  struct Case {
    const char* name;
    double absorption;
    const char* refusal;
  };
  // Zero is a valid absorption for a lossless scene, but there is no allowance below it: even
  // -1e-30 is refused. NaN needs its own case because a plain less-than-zero test would let it
  // through. The null counter shows that progress is optional.
  for (const Case& k : {Case{"zero", 0.0, ""},
                        Case{"slightly negative", -1e-30,
                             "invalid: Invalid independent exchange absorption"},
                        Case{"not a number", kNan, "invalid: Invalid independent exchange absorption"}}) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(refusalOf([&] { x.audit(surfaces, k.absorption, {}, nullptr); }), k.refusal);
  }
  std::stop_source stop;
  stop.request_stop();
  std::atomic<uint64_t> progress{5};
  EXPECT_EQ(refusalOf([&] { x.audit(surfaces, 0.0, stop.get_token(), &progress); }),
            "runtime: Energy audit cancelled");
  // A cancelled audit still clears the caller's counter, so the earlier 5 is not left looking like
  // progress.
  EXPECT_EQ(progress.load(), 0u);
}

}  // namespace
}  // namespace pelk
