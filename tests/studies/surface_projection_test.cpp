/*
 * Checks projections of fields sampled on a closed box against sources with a known closed form.
 * In the accuracy tests a box supplies the cells, test::sampleOn fills a phasor for each from a
 * dipole or plane wave, and the projected result is compared with the same source evaluated
 * directly at the receiver or direction. Doubling the grid then tests how fast the error falls,
 * not just its size. The refusal tests run tables of inputs and compare complete message texts, so
 * rewording a message or reordering checks shows up here. The wavelength passed to the projections
 * and the wavenumber given to the sources must describe the same wave.
 */
#include "platform/worker_pool.hpp"
#include "studies/surface_projection.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "message_of.hpp"
#include "studies/dipole_fields.hpp"

namespace pelk {
namespace {

using test::Complex;
using test::vectorDistance;
using test::vectorNorm;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kWavelengthM = 0.125;
// About 50.27 rad/m. It is derived from kWavelengthM so that the sampled sources and the
// projections stay on one carrier; changing one without the other would make the phases drift
// apart across the box.
const double kWavenumber = 2.0 * std::numbers::pi / kWavelengthM;

// An off-centre dipole of mixed polarisation and phase inside a 0.3 m box.
const test::Dipole kDipole{{Complex(1e-3, 0.0), Complex(0.0, 2e-4), Complex(3e-4, -1e-4)},
                           {0.13, 0.16, 0.14},
                           kWavenumber};

// Six faces of n by n cells, so the sampled field vector has 6 n^2 entries: 1536 at n = 16, with
// cells of 0.3 / 16 = 0.01875 m.
VolumeSurface box(int n) { return {{0.0, 0.0, 0.0}, {0.3, 0.3, 0.3}, n}; }

// The error is scaled by the expected vector, which must therefore be nonzero. The plane-wave
// residue test, whose expected value is zero, divides by the incident field instead.
double relativeDistance(const ComplexVector& got, const ComplexVector& want) {
  return vectorDistance(got, want) / vectorNorm(want);
}

// log2 of successive error ratios when the subdivisions double.
std::vector<double> orders(const std::vector<double>& errors) {
  std::vector<double> out;
  // Each entry compares neighbours, so three grids give two orders. Errors of 0.04 and 0.01 give
  // log2(4) = 2, the mark of a second-order rule when the cell edge halves.
  for (std::size_t i = 1; i < errors.size(); ++i) out.push_back(std::log2(errors[i - 1] / errors[i]));
  return out;
}

TEST(ExteriorReceiverField, ReproducesTheDipoleOutsideWithSecondOrderConvergence) {
  // The nearest receiver is 0.09 m from the face x = 0.3. Two cells of the coarsest grid span
  // 0.0375 m, so all three points keep the distance rule on each grid, and the errors measure
  // quadrature alone.
  const glm::dvec3 receivers[] = {{0.39, 0.15, 0.15}, {0.45, 0.5, -0.3}, {2.0, 3.0, 1.0}};
  std::vector<double> errors;
  for (int n : {16, 32, 64}) {
    const VolumeSurface surface = box(n);
    const std::vector<VolumePhasor> fields = test::sampleOn(surface, kDipole);
    double worst = 0.0;
    for (const glm::dvec3& r : receivers) {
      const VolumePhasor got = exteriorReceiverField(surface, fields, kWavelengthM, r);
      const VolumePhasor want = kDipole.at(r);
      // One maximum over receivers and over both field vectors gives a single error per grid. A
      // magnetic part that converged more slowly than the electric one would come to dominate it
      // and spoil the order.
      worst = std::max({worst, relativeDistance(got.electric, want.electric),
                        relativeDistance(got.magnetic, want.magnetic)});
    }
    errors.push_back(worst);
  }
  // Just the finest grid is held to an absolute bound; the coarser ones serve to measure the
  // order.
  EXPECT_LT(errors.back(), 2e-3);
  // An order within 0.15 of 2 means that each doubling cuts the error by a factor between about
  // 3.6 and 4.4. Faster convergence than that fails as well as slower.
  for (double order : orders(errors)) EXPECT_NEAR(order, 2.0, 0.15);
}

TEST(ProjectFarField, MatchesTheDipolePatternWithSecondOrderConvergence) {
  // The phase reference of the far field. The analytic pattern must be given the same point,
  // because moving it turns the phase of the result by an amount that depends on the direction.
  const glm::dvec3 center{0.15, 0.15, 0.15};
  // Lengths differ on purpose of the check below: (0, -3, 4) has length 5 and (-1, -1, -1) length
  // 1.73. The projection receives them raw while the analytic pattern gets the unit vector d, so a
  // missing normalisation would show as an error.
  const glm::dvec3 directions[] = {{1.0, 0.0, 0.0}, {0.0, -3.0, 4.0}, {0.48, 0.6, 0.64},
                                   {-1.0, -1.0, -1.0}};
  std::vector<double> errors;
  for (int n : {16, 32, 64}) {
    const VolumeSurface surface = box(n);
    const std::vector<VolumePhasor> fields = test::sampleOn(surface, kDipole);
    double worst = 0.0;
    for (const glm::dvec3& direction : directions) {
      const glm::dvec3 d = glm::normalize(direction);
      const VolumePhasor got = projectFarField(surface, fields, kWavelengthM, direction, center);
      const ComplexVector want = kDipole.farField(d, center);
      worst = std::max(worst, relativeDistance(got.electric, want));
      // The magnetic far field is d x F.
      EXPECT_LT(vectorDistance(got.magnetic, test::crossOf(d, got.electric)),
                1e-12 * vectorNorm(got.electric));
    }
    errors.push_back(worst);
  }
  EXPECT_LT(errors.back(), 2e-3);
  for (double order : orders(errors)) EXPECT_NEAR(order, 2.0, 0.15);
}

TEST(ExteriorReceiverField, PlaneWaveThroughAnEmptyBoxLeavesAVanishingResidue) {
  // No source inside: the equivalent currents of a passing wave cancel outside.
  const test::PlaneWave wave{{Complex(0.0, 0.0), Complex(1.0, 0.0), Complex(0.0, 0.5)},
                             {1.0, 0.0, 0.0},
                             kWavenumber};
  const glm::dvec3 receiver{0.6, 0.2, 0.1};
  // Infinity lets the first grid pass its comparison with any finite residue, as there is no
  // coarser grid to compare with.
  double previous = kInf;
  for (int n : {8, 16, 32}) {
    SCOPED_TRACE(n);
    const VolumeSurface surface = box(n);
    const VolumePhasor residue =
        exteriorReceiverField(surface, test::sampleOn(surface, wave), kWavelengthM, receiver);
    const double relative = vectorNorm(residue.electric) / vectorNorm(wave.at(receiver).electric);
    // A second-order rule would shrink the residue about fourfold per doubling; demanding more
    // than threefold leaves room for higher-order terms on the 8-cell grid.
    EXPECT_LT(relative, previous / 3.0);
    previous = relative;
  }
  EXPECT_LT(previous, 0.01);
}

TEST(ExteriorReceiverField, DistanceRuleAndRefusals) {
  // A 1 m box of 8 cells a side: cells of 0.125 m, so receivers need 0.25 m to the box.
  const VolumeSurface unit{{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, 8};
  // 6 x 8 x 8 = 384 cells. Zero phasors are enough, since these cases turn on geometry, wavelength
  // and count rather than on field values.
  const std::vector<VolumePhasor> zero(384);
  const std::string inside = "Exterior receiver must lie outside the closed surface";
  const std::string close =
      "Receiver is too close to surface quadrature; move it farther away or refine the surface";
  struct Case {
    const char* name;
    VolumeSurface surface;
    std::size_t fields;
    double wavelength;
    glm::dvec3 receiver;
    std::string message;
  };
  // Distance is measured to the box itself, not to its face planes. The point (1.15, 1.15, 0.5) is
  // 0.15 x sqrt(2) = 0.212 m from an edge, short of 0.25 m, while (1.2, 1.2, 1.2) is 0.346 m from
  // the corner though only 0.2 m beyond each plane. The tiny surface has cells of 2.5e-14 m and
  // its receiver is 1e-13 m away, which is more than two cells, so the coincidence check is what
  // refuses it. The case of 3 subdivisions passes 54 = 6 x 3 x 3 phasors, leaving the count in
  // order.
  const Case cases[] = {
      {"inside", unit, 384, 0.125, {0.5, 0.5, 0.5}, inside},
      {"on a face", unit, 384, 0.125, {1.0, 0.5, 0.5}, inside},
      {"on an edge", unit, 384, 0.125, {1.0, 1.0, 0.5}, inside},
      {"one cell away", unit, 384, 0.125, {1.125, 0.5, 0.5}, close},
      {"two cells away", unit, 384, 0.125, {1.25, 0.5, 0.5}, ""},
      {"beyond a corner, near each face plane", unit, 384, 0.125, {1.2, 1.2, 1.2}, ""},
      {"beyond an edge, too close", unit, 384, 0.125, {1.15, 1.15, 0.5}, close},
      {"below the low corner", unit, 384, 0.125, {-0.25, -0.01, 0.5}, ""},
      {"coincides with a tiny surface",
       {{0.0, 0.0, 0.0}, {1e-13, 1e-13, 1e-13}, 4}, 96, 0.125, {2e-13, 5e-14, 5e-14},
       "Receiver coincides with surface"},
      {"zero wavelength", unit, 384, 0.0, {2.0, 0.5, 0.5}, "Invalid exterior wavelength"},
      {"NaN wavelength", unit, 384, kNan, {2.0, 0.5, 0.5}, "Invalid exterior wavelength"},
      {"infinite wavelength", unit, 384, kInf, {2.0, 0.5, 0.5}, "Invalid exterior wavelength"},
      {"NaN receiver", unit, 384, 0.125, {2.0, kNan, 0.5}, "Nonfinite exterior receiver"},
      {"field count", unit, 383, 0.125, {2.0, 0.5, 0.5}, "Closed volume surface field count mismatch"},
      {"bad subdivisions", {{0, 0, 0}, {1, 1, 1}, 3}, 54, 0.125, {2.0, 0.5, 0.5},
       "Surface quadrature must use 4 to 104 subdivisions per side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The complete text is compared, so a case that is refused by a different check than the
    // intended one fails too.
    EXPECT_EQ(messageOf([&] {
                exteriorReceiverField(c.surface, std::vector<VolumePhasor>(c.fields),
                                      c.wavelength, c.receiver);
              }),
              c.message);
  }
}

TEST(ProjectFarField, RefusalsAndDirectionScaling) {
  const VolumeSurface surface = box(8);
  const std::vector<VolumePhasor> fields = test::sampleOn(surface, kDipole);
  // 1e306 V/m over cells of 15625 m2 exceeds the range of a double.
  const VolumeSurface hall{{0.0, 0.0, 0.0}, {1000.0, 1000.0, 1000.0}, 8};
  // The count is that of the 8-cell box and also fits the hall, which has 8 subdivisions as well.
  // Every phasor is finite on its own, so the overflow can appear only during the projection:
  // 1e306 x 15625 is about 1.6e310, above the limit of about 1.8e308.
  std::vector<VolumePhasor> huge(fields.size());
  for (VolumePhasor& p : huge) p.electric = {Complex(1e306), Complex(0.0), Complex(0.0)};
  const glm::dvec3 center{0.15, 0.15, 0.15};
  const std::string invalid = "invalid: Invalid far-field direction or wavelength";
  struct Case {
    const char* name;
    // Pointers let the rows share a few vectors and surfaces; those locals are declared earlier
    // and outlive the table.
    const std::vector<VolumePhasor>* fields;
    const VolumeSurface* surface;
    double wavelength;
    glm::dvec3 direction, center;
    std::string refusal;
  };
  // The extreme numbers each aim at one step. Squaring 1e300 would overflow in a plain length. A
  // wavelength of 1e-310 makes 2 pi / wavelength overflow by itself, whereas 1e-300 gives a finite
  // wavenumber of 6.3e300 that overflows only when multiplied by the 1e10 m phase centre. The
  // prefix of a refusal tells its kind apart, so invalid arguments and runtime failures are not
  // interchangeable.
  const Case cases[] = {
      {"zero direction", &fields, &surface, 0.125, {0, 0, 0}, center, invalid},
      {"direction below 1e-12", &fields, &surface, 0.125, {1e-13, 0, 0}, center, invalid},
      {"NaN direction", &fields, &surface, 0.125, {kNan, 0, 1}, center, invalid},
      {"infinite direction", &fields, &surface, 0.125, {0, kInf, 1}, center, invalid},
      {"direction of 1e300 does not overflow", &fields, &surface, 0.125, {1e300, 1e300, 0}, center, ""},
      {"zero wavelength", &fields, &surface, 0.0, {0, 0, 1}, center, invalid},
      {"NaN wavelength", &fields, &surface, kNan, {0, 0, 1}, center, invalid},
      {"subnormal wavelength", &fields, &surface, 1e-310, {0, 0, 1}, center,
       "invalid: Far-field wavenumber exceeds numerical range"},
      {"NaN phase centre", &fields, &surface, 0.125, {0, 0, 1}, {0, 0, kNan},
       "invalid: Invalid far-field phase center"},
      {"phase beyond range", &fields, &surface, 1e-300, {0, 0, 1}, {0, 0, 1e10},
       "invalid: Far-field phase exceeds numerical range"},
      {"result beyond range", &huge, &hall, 0.125, {0.3, 0.4, 0.5}, {500.0, 500.0, 500.0},
       "runtime: Nonfinite far-field projection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf([&] {
                projectFarField(*c.surface, *c.fields, c.wavelength, c.direction, c.center);
              }),
              c.refusal);
  }
  std::vector<VolumePhasor> broken = fields;
  // One bad number out of 384 phasors must be found, and it sits in the magnetic half, so checking
  // the electric vector alone would not do.
  broken[3].magnetic[1] = Complex(kNan, 0.0);
  EXPECT_EQ(refusalOf([&] { projectFarField(surface, broken, 0.125, {0, 0, 1}, center); }),
            "runtime: Nonfinite surface phasor");

  // Only the direction's sense matters, and an empty box radiates nothing.
  const VolumePhasor unitZ = projectFarField(surface, fields, 0.125, {0, 0, 1}, center);
  const VolumePhasor longZ = projectFarField(surface, fields, 0.125, {0, 0, 5}, center);
  // The comparison has no tolerance: the length of the direction may not leave even a rounding
  // trace in the result.
  EXPECT_EQ(unitZ.electric, longZ.electric);
  EXPECT_EQ(unitZ.magnetic, longZ.magnetic);
  const VolumePhasor empty = projectFarField(surface, std::vector<VolumePhasor>(fields.size()),
                                             0.125, {0.2, -0.3, 1.0}, center);
  // Norms cannot be negative, so a sum of exactly zero means that both vectors vanish.
  EXPECT_EQ(vectorNorm(empty.electric) + vectorNorm(empty.magnetic), 0.0);
}

TEST(SurfaceProjection, ManyPointsGiveEachSingleValueAndTheFirstRefusal) {
  // Forty points on three workers make the batch larger than the pool, so points have to share
  // workers.
  WorkerPool pool(3);
  const VolumeSurface surface = box(12);
  const std::vector<VolumePhasor> fields = test::sampleOn(surface, kDipole);
  const glm::dvec3 center{0.1, 0.2, 0.15};

  std::vector<glm::dvec3> directions;
  // The x and y parts lie on the unit circle, so no direction is zero, while the z part varies the
  // length between 1 and 1.41.
  for (int i = 0; i < 40; ++i)
    directions.push_back({std::cos(0.7 * i), std::sin(0.7 * i), std::cos(0.31 * i)});
  const std::vector<VolumePhasor> far =
      projectFarFields(surface, fields, kWavelengthM, directions, center, pool);
  ASSERT_EQ(far.size(), directions.size());
  std::vector<glm::dvec3> receivers;
  // The points start 0.2 m beyond the face x = 0.3 and 0.2 m below the box, far more than the 0.05
  // m that two cells of 0.025 m ask for.
  for (int i = 0; i < 40; ++i) receivers.push_back({0.5 + 0.1 * i, 0.3 * std::sin(i), -0.2});
  const std::vector<VolumePhasor> near =
      exteriorReceiverFields(surface, fields, kWavelengthM, receivers, pool);
  ASSERT_EQ(near.size(), receivers.size());
  for (std::size_t i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const VolumePhasor f = projectFarField(surface, fields, kWavelengthM, directions[i], center);
    // Exact equality ties slot i to input i and rules out results that depend on how the points
    // were divided among the workers.
    EXPECT_EQ(far[i].electric, f.electric);
    EXPECT_EQ(far[i].magnetic, f.magnetic);
    const VolumePhasor r = exteriorReceiverField(surface, fields, kWavelengthM, receivers[i]);
    EXPECT_EQ(near[i].electric, r.electric);
    EXPECT_EQ(near[i].magnetic, r.magnetic);
  }

  // Written only after the comparison above, which needs the valid inputs. These three share one
  // message, so they show that a refusal gets out of the pool; the receivers below show which one
  // wins.
  directions[29] = {0.0, 0.0, 0.0};
  directions[31] = {0.0, 0.0, kNan};
  directions[35] = {kNan, 0.0, 0.0};
  EXPECT_EQ(refusalOf([&] { projectFarFields(surface, fields, kWavelengthM, directions, center, pool); }),
            "invalid: Invalid far-field direction or wavelength");
  // Just 0.01 m from the face where 0.05 m is needed. Points 30 and 33 fail with different
  // messages, so the expected text proves that the lowest index decides, whichever worker happens
  // to fail first.
  receivers[30] = {0.31, 0.1, 0.1};  // too close
  receivers[33] = {0.1, 0.1, 0.1};   // inside
  EXPECT_EQ(refusalOf([&] { exteriorReceiverFields(surface, fields, kWavelengthM, receivers, pool); }),
            "runtime: Receiver is too close to surface quadrature; move it farther away or refine "
            "the surface");
  // No directions is a valid request with an empty result, not a refusal.
  EXPECT_TRUE(projectFarFields(surface, fields, kWavelengthM, {}, center, pool).empty());
}

// Channel 0 holds one dipole, channel 1 another, on a 16-cell reference, the same box at 32 and
// a box 2 cm inside at 32.
ExteriorFieldSet twoDipoleCapture(const test::Dipole& a, const test::Dipole& b, int reference) {
  ExteriorFieldSet set;
  // The audit returns the field projected from surface 1. Surface 0 is the same box with half the
  // subdivisions and tests the quadrature; surface 2 is a smaller box with the subdivisions of
  // surface 1 and tests the placement. Both dipoles also lie within the smaller box, so all three
  // surfaces enclose the same sources.
  set.surfaces = {box(reference), box(2 * reference),
                  VolumeSurface{{0.02, 0.02, 0.02}, {0.28, 0.28, 0.28}, 2 * reference}};
  for (int s = 0; s < 3; ++s) {
    set.channel0[s] = test::sampleOn(set.surfaces[s], a);
    set.channel1[s] = test::sampleOn(set.surfaces[s], b);
  }
  return set;
}

// It points along z alone, a quarter cycle from the x component of kDipole and at another
// position, so swapped channels or weights would change the audited field.
const test::Dipole kOtherDipole{{Complex(0.0, 0.0), Complex(0.0, 0.0), Complex(0.0, 1e-3)},
                                {0.15, 0.12, 0.17},
                                kWavenumber};

TEST(ExteriorPlacementAudit, WeightsMixChannelsAndTheChecksTellAResolvedProjection) {
  const ExteriorFieldSet set = twoDipoleCapture(kDipole, kOtherDipole, 16);
  const glm::dvec3 receiver{1.5, -0.7, 0.4};

  // The weights (1, 0) and (0, 1) reproduce each channel's own projection.
  const ExteriorPlacementAudit first = exteriorPlacementAudit(set, kWavelengthM, 1.0, 0.0, receiver);
  const VolumePhasor own0 =
      exteriorReceiverField(set.surfaces[1], set.channel0[1], kWavelengthM, receiver);
  // Exact, because a weight of 1 on one channel and 0 on the other must leave the first untouched.
  EXPECT_EQ(first.field.electric, own0.electric);
  EXPECT_EQ(first.field.magnetic, own0.magnetic);
  const ExteriorPlacementAudit second = exteriorPlacementAudit(set, kWavelengthM, 0.0, 1.0, receiver);
  const VolumePhasor own1 =
      exteriorReceiverField(set.surfaces[1], set.channel1[1], kWavelengthM, receiver);
  EXPECT_EQ(second.field.electric, own1.electric);

  // A complex mix is the field of the mixed sources, and 16/32 cells resolve it.
  const Complex w0(0.5, -1.0), w1(2.0, 0.25);
  const ExteriorPlacementAudit mixed = exteriorPlacementAudit(set, kWavelengthM, w0, w1, receiver);
  const VolumePhasor a = kDipole.at(receiver), b = kOtherDipole.at(receiver);
  ComplexVector want;
  // Fields add linearly, so the expected value applies the same complex weights to the two
  // analytic fields at the receiver. It stays valid for the coarser capture below.
  for (int k = 0; k < 3; ++k) want[k] = w0 * a.electric[k] + w1 * b.electric[k];
  EXPECT_LT(relativeDistance(mixed.field.electric, want), 5e-3);
  for (double e : {mixed.quadratureErrors[0], mixed.quadratureErrors[1], mixed.placementErrors[0],
                   mixed.placementErrors[1]}) {
    // A strictly positive error shows that the surfaces really were compared; fields left at zero
    // would satisfy the upper bound alone.
    EXPECT_GT(e, 0.0);
    EXPECT_LE(e, kExteriorAuditTolerance);
  }
  EXPECT_TRUE(mixed.passed);

  // 8/16 cells do not: the audit says so and still returns the field.
  const ExteriorFieldSet coarse = twoDipoleCapture(kDipole, kOtherDipole, 8);
  const ExteriorPlacementAudit rough = exteriorPlacementAudit(coarse, kWavelengthM, w0, w1, receiver);
  EXPECT_GT(rough.quadratureErrors[0], kExteriorAuditTolerance);
  EXPECT_FALSE(rough.passed);
  // The returned field still comes from the 16-cell surface, so it stays within 5 percent although
  // its 8-cell companion is too coarse to confirm it.
  EXPECT_LT(relativeDistance(rough.field.electric, want), 0.05);

  // Nothing anywhere: every error is 0 and the audit passes; nothing on surface 1 alone: the
  // others differ from nothing by an infinite relative error.
  ExteriorFieldSet silent = set;
  for (int s = 0; s < 3; ++s)
    for (auto* channel : {&silent.channel0[s], &silent.channel1[s]})
      channel->assign(channel->size(), VolumePhasor{});
  const ExteriorPlacementAudit none = exteriorPlacementAudit(silent, kWavelengthM, w0, w1, receiver);
  EXPECT_TRUE(none.passed);
  EXPECT_EQ(none.quadratureErrors[0] + none.placementErrors[1], 0.0);
  ExteriorFieldSet hollow = set;
  hollow.channel0[1].assign(hollow.channel0[1].size(), VolumePhasor{});
  hollow.channel1[1].assign(hollow.channel1[1].size(), VolumePhasor{});
  const ExteriorPlacementAudit lost = exteriorPlacementAudit(hollow, kWavelengthM, w0, w1, receiver);
  // The relative error is scaled by the field of surface 1. Zero against zero counts as 0 above,
  // while something against zero is infinite, not NaN, and so fails the tolerance.
  EXPECT_EQ(lost.quadratureErrors[0], kInf);
  EXPECT_FALSE(lost.passed);
}

TEST(ExteriorPlacementAudit, Refusals) {
  const std::string sameSurface =
      "invalid: Exterior audit requires finer quadrature on the same surface";
  const std::string inward = "invalid: Exterior placement audit must use a strictly inward surface";
  struct Case {
    const char* name;
    std::function<void(ExteriorFieldSet&, Complex&)> change;
    glm::dvec3 receiver;
    std::string refusal;
  };
  const glm::dvec3 far{1.5, -0.7, 0.4};
  // The capture has 8, 16 and 16 subdivisions, and each row breaks one rule. Changing subdivisions
  // does not resample the channels, so those two rows also have the wrong phasor count; the
  // expected text shows that surfaces are checked before counts. A placement face that merely
  // touches the outer box, at y = 0.3, is already refused.
  const Case cases[] = {
      {"NaN weight", [](ExteriorFieldSet&, Complex& w) { w = Complex(0.0, kNan); }, far,
       "invalid: Nonfinite exterior coefficient"},
      {"reference corner moved",
       [](ExteriorFieldSet& s, Complex&) { s.surfaces[0].low.x = -1e-9; }, far, sameSurface},
      {"same subdivisions on 0 and 1",
       [](ExteriorFieldSet& s, Complex&) { s.surfaces[0].subdivisions = 16; }, far, sameSurface},
      {"placement with other subdivisions",
       [](ExteriorFieldSet& s, Complex&) { s.surfaces[2].subdivisions = 12; }, far, sameSurface},
      {"placement touches one face",
       [](ExteriorFieldSet& s, Complex&) { s.surfaces[2].high.y = 0.3; }, far, inward},
      {"placement outside",
       [](ExteriorFieldSet& s, Complex&) {
         // The 16 subdivisions match surface 1, so only the inward rule is broken.
         s.surfaces[2] = VolumeSurface{{-0.1, -0.1, -0.1}, {0.4, 0.4, 0.4}, 16};
       },
       far, inward},
      {"channel 1 short on the placement surface",
       [](ExteriorFieldSet& s, Complex&) { s.channel1[2].pop_back(); }, far,
       "runtime: Closed volume surface field count mismatch"},
      {"receiver inside the reference surface", [](ExteriorFieldSet&, Complex&) {},
       glm::dvec3{0.31, 0.15, 0.15},
       "runtime: Receiver is too close to surface quadrature; move it farther away or refine "
       "the surface"},
      {"field beyond range",
       [](ExteriorFieldSet& s, Complex&) {
         // The scaled samples are still finite and pass the phasor check, but squaring values of
         // this size leaves the range of a double. Channel 0 has the weight 1, so nothing scales
         // them back.
         for (auto& surface : s.channel0)
           for (VolumePhasor& p : surface)
             for (Complex& e : p.electric) e *= 1e200;
       },
       far, "overflow: Exterior audit overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, because the change edits the capture and the weight in place.
    ExteriorFieldSet set = twoDipoleCapture(kDipole, kOtherDipole, 8);
    Complex weight1(0.0, 1.0);
    c.change(set, weight1);
    EXPECT_EQ(refusalOf([&] { exteriorPlacementAudit(set, kWavelengthM, 1.0, weight1, c.receiver); }),
              c.refusal);
  }
}

}  // namespace
}  // namespace pelk
