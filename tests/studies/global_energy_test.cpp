/*
 * Tests an audit that weighs the power leaving three closed boxes against the source work less the
 * passive loss. dipoleAudit builds a valid input from a dipole's sampled fields, and the tests
 * change copies of it, so a refusal or a failed flag traces back to that change. Bad input is
 * refused with a message, while an energy mismatch comes back as a result with passed false. The
 * rules are then run on powers handed in directly, with the figures of the field path as the
 * reference.
 */
#include "studies/global_energy.hpp"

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

// The wavelength is 0.125 m, so the 0.3 m box is 2.4 wavelengths wide and a cell at 16 per side,
// 0.01875 m, stays below a sixth of a wavelength.
const double kWavenumber = 2.0 * std::numbers::pi / 0.125;

// The dipole sits off the box centre in y and z and its moment differs by component, so opposite
// faces see unequal fields and a mix-up of faces or axes cannot cancel by symmetry.
const test::Dipole kDipole{{Complex(0.0, 0.0), Complex(4e-4, 1e-4), Complex(1e-3, 0.0)},
                           {0.15, 0.14, 0.16},
                           kWavenumber};

// Entry s of the fields is sampled on entry s of the surfaces. The two are paired by index alone,
// so the order coarse, doubled, placement has to match in both.
template <typename Field>
SurfaceContribution contributionOf(const std::array<VolumeSurface, 3>& surfaces,
                                   const Field& field) {
  SurfaceContribution c;
  for (int s = 0; s < 3; ++s) c.fields[s] = test::sampleOn(surfaces[s], field);
  return c;
}

// A dipole inside a 0.3 m box sampled at 16 and 32 cells per side, and a placement box 2 cm
// inside; the sources deliver exactly what the dipole radiates.
GlobalEnergyInput dipoleAudit() {
  GlobalEnergyInput in;
  // Surfaces 0 and 1 share one box and differ only in cell count, so their powers expose
  // quadrature error. Surface 2 moves the box at the finer resolution and exposes any dependence
  // on where it is placed.
  in.surfaces = {VolumeSurface{{0.0, 0.0, 0.0}, {0.3, 0.3, 0.3}, 16},
                 VolumeSurface{{0.0, 0.0, 0.0}, {0.3, 0.3, 0.3}, 32},
                 VolumeSurface{{0.02, 0.02, 0.02}, {0.28, 0.28, 0.28}, 32}};
  in.contributions = {contributionOf(in.surfaces, kDipole)};
  in.supportLow = {0.12, 0.12, 0.12};
  in.supportHigh = {0.18, 0.18, 0.18};
  in.sourceWork = kDipole.radiatedPower();
  return in;
}

TEST(GlobalEnergy, DipoleFieldBalancesItsSourceWorkOnEverySurface) {
  const GlobalEnergyInput in = dipoleAudit();
  const GlobalEnergyResult r = globalEnergyFromSurfaces(in);
  for (double p : r.powers) EXPECT_NEAR(p, in.sourceWork, 2e-3 * in.sourceWork);
  EXPECT_LT(r.balance, 1e-3);
  EXPECT_LT(r.quadratureSpread, 2e-3);
  EXPECT_LT(r.placementSpread, 2e-3);
  EXPECT_TRUE(r.passed);

  // Contributions add as fields, not as powers: two halves of the moment interfere.
  GlobalEnergyInput halves = in;
  test::Dipole part = kDipole;
  test::Dipole rest = kDipole;
  for (int a = 0; a < 3; ++a) {
    // The parts carry the factors 0.3+0.2i and 0.7-0.2i. Power goes with the squared moment, so
    // separate powers would add up to 0.13 + 0.53 = 0.66 of the total; the other 0.34 is the cross
    // term, which appears only when the fields are summed first.
    part.moment[a] = kDipole.moment[a] * Complex(0.3, 0.2);
    rest.moment[a] = kDipole.moment[a] - part.moment[a];
  }
  halves.contributions = {contributionOf(in.surfaces, part), contributionOf(in.surfaces, rest)};
  const GlobalEnergyResult h = globalEnergyFromSurfaces(halves);
  // Both inputs share the same quadrature error, so it drops out of the comparison and just
  // rounding is left to tolerate.
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(h.powers[s], r.powers[s], 1e-12 * in.sourceWork);
}

TEST(GlobalEnergy, PassFlagFollowsBalanceSpreadsAndTheSignOfThePower) {
  const double work = kDipole.radiatedPower();
  struct Case {
    const char* name;
    double workFactor;  // of the dipole's power
    double lossFactor;
    bool reversedH;  // the field brings power in
    bool passed;
  };
  // With the dipole's power as 1, the balance is |power + loss - work| / work, held against 0.02.
  // Forgotten absorption leaves 0.1 / 1.1 = 0.091 and overstated work 0.03 / 1.03 = 0.029, both
  // too much. Inward flow gives -1 + 2 - 1 = 0, a closed balance that must still fail.
  const Case cases[] = {
      {"absorbed power accounted", 1.1, 0.1, false, true},
      {"absorbed power forgotten", 1.1, 0.0, false, false},
      {"sources overstated by 3 %", 1.03, 0.0, false, false},
      {"power flows inward", 1.0, 2.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalEnergyInput in = dipoleAudit();
    in.sourceWork = c.workFactor * work;
    in.passiveLoss = c.lossFactor * work;
    // Negating H turns the power flow round on all three surfaces at once, so they still agree
    // with one another and the spreads cannot be what clears the flag.
    if (c.reversedH)
      for (auto& surface : in.contributions[0].fields)
        for (VolumePhasor& p : surface)
          for (Complex& h : p.magnetic) h = -h;
    const GlobalEnergyResult r = globalEnergyFromSurfaces(in);
    EXPECT_EQ(r.passed, c.passed) << r.balance << " " << r.powers[1];
    if (c.reversedH) {
      EXPECT_LT(r.balance, 0.01);
    }
  }

  // Without fields the balance is |loss - work| / work: exactly 0.02 still passes.
  GlobalEnergyInput silent = dipoleAudit();
  for (auto& surface : silent.contributions[0].fields)
    for (VolumePhasor& p : surface) p = VolumePhasor{};
  // 1 / 50 rounds to the same double as the literal 0.02, so the limit itself can be tested with
  // equality; a loss of 48.999 gives 0.02002 and fails. The power is zero here, so the sign rule
  // has to let zero through.
  silent.sourceWork = 50.0;
  silent.passiveLoss = 49.0;
  const GlobalEnergyResult edge = globalEnergyFromSurfaces(silent);
  EXPECT_EQ(edge.balance, 0.02);
  EXPECT_TRUE(edge.passed);
  silent.passiveLoss = 48.999;
  EXPECT_FALSE(globalEnergyFromSurfaces(silent).passed);
}

// Some cases break two rules, and the expected message fixes which check speaks first. A placement
// of 106 cells also differs from the 32 of the doubled surface, yet must be reported as out of
// bounds.
TEST(GlobalEnergy, RefusesAuditsThatProveNothingInCheckOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string complete =
      "invalid: Global energy needs independent positive source work, passive loss and complete "
      "fields";
  const std::string bounds = "invalid: Global energy quadrature exceeds supported bounds";
  // Surfaces 0 and 1 must have the same corners to the last bit, and the cell counts must run n,
  // 2n, 2n: 16, 34, 32 and 16, 32, 30 are both refused.
  const std::string doubled =
      "invalid: Global energy requires doubled quadrature and an independent outer surface";
  const std::string support =
      "invalid: Every audit surface must enclose all source and material support";
  // Nested may mean inside or outside, but it has to be the same on x, y and z.
  const std::string nested = "invalid: Placement surface must be strictly nested on every axis";
  struct Case {
    const char* name;
    std::function<void(GlobalEnergyInput&)> change;
    // Empty means the changed input must be accepted, which pins the permitted side of a limit,
    // such as 64 contributions against 65.
    std::string refusal;
  };
  const Case cases[] = {
      {"no source work", [](GlobalEnergyInput& in) { in.sourceWork = 0.0; }, complete},
      {"NaN source work", [&](GlobalEnergyInput& in) { in.sourceWork = nan; }, complete},
      {"negative loss", [](GlobalEnergyInput& in) { in.passiveLoss = -1e-9; }, complete},
      {"no contribution", [](GlobalEnergyInput& in) { in.contributions.clear(); }, complete},
      {"64 contributions",
       [](GlobalEnergyInput& in) { in.contributions.resize(64, in.contributions[0]); }, ""},
      {"65 contributions",
       [](GlobalEnergyInput& in) { in.contributions.resize(65, in.contributions[0]); }, complete},
      {"reference of 53 subdivisions",
       [](GlobalEnergyInput& in) {
         // The finer surfaces go to 2 x 53 = 106 as well, so the doubling rule still holds and the
         // bound is the one rule broken.
         in.surfaces[0].subdivisions = 53;
         in.surfaces[1].subdivisions = in.surfaces[2].subdivisions = 106;
       },
       bounds},
      {"placement of 106 subdivisions",
       [](GlobalEnergyInput& in) { in.surfaces[2].subdivisions = 106; }, bounds},
      {"doubled corner one bit off",
       [](GlobalEnergyInput& in) { in.surfaces[1].high.y = std::nextafter(0.3, 1.0); }, doubled},
      {"not twice the subdivisions",
       [](GlobalEnergyInput& in) { in.surfaces[1].subdivisions = 34; }, doubled},
      {"placement with other subdivisions",
       [](GlobalEnergyInput& in) { in.surfaces[2].subdivisions = 30; }, doubled},
      {"support touches the placement face and placement crosses",
       [](GlobalEnergyInput& in) {
         // The support ends at 0.18 in x, so this face touches it, and touching does not count as
         // enclosing. The z range also crosses the outer box, but the support is reported first.
         in.surfaces[2].high.x = 0.18;
         in.surfaces[2].low.z = -0.1;
         in.surfaces[2].high.z = 0.4;
       },
       support},
      {"NaN support", [&](GlobalEnergyInput& in) { in.supportLow.y = nan; }, support},
      {"support inverted", [](GlobalEnergyInput& in) { in.supportLow.z = 0.19; }, support},
      {"point support", [](GlobalEnergyInput& in) { in.supportLow = in.supportHigh; }, ""},
      {"placement outside on z only",
       [](GlobalEnergyInput& in) {
         in.surfaces[2].low.z = -0.1;
         in.surfaces[2].high.z = 0.4;
       },
       nested},
      {"placement outside on every axis",
       [](GlobalEnergyInput& in) {
         // The box has moved, so its fields are sampled again to keep the values with the surface
         // they belong to.
         in.surfaces[2] = VolumeSurface{{-0.05, -0.05, -0.05}, {0.35, 0.35, 0.35}, 32};
         in.contributions[0].fields[2] = test::sampleOn(in.surfaces[2], kDipole);
       },
       ""},
      {"placement field one short",
       [](GlobalEnergyInput& in) { in.contributions[0].fields[2].pop_back(); },
       "invalid: Incomplete global surface contribution"},
      {"NaN in a second contribution",
       [&](GlobalEnergyInput& in) {
         in.contributions.push_back(in.contributions[0]);
         // One imaginary part in the second contribution is enough: the check has to look beyond
         // the first contribution and at both parts of a value.
         in.contributions[1].fields[1][7].magnetic[2] = Complex(0.0, nan);
       },
       "invalid: Nonfinite global surface field"},
      {"power beyond range",
       [](GlobalEnergyInput& in) {
         // Scaled by 1e160, E and H stay finite one by one and pass the field check, but their
         // product grows by 1e320, past the largest double of about 1.8e308.
         for (VolumePhasor& p : in.contributions[0].fields[0])
           for (int a = 0; a < 3; ++a) {
             p.electric[a] *= 1e160;
             p.magnetic[a] *= 1e160;
           }
       },
       "overflow: Global power integral overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalEnergyInput in = dipoleAudit();
    c.change(in);
    EXPECT_EQ(refusalOf([&] { globalEnergyFromSurfaces(in); }), c.refusal);
  }
}

// Powers integrated elsewhere (the lattice flux of a solve) meet the same checks of the surfaces,
// the support, the work and the loss, without fields, and give the same figures.
TEST(GlobalEnergy, IntegratedPowersAreAuditedAsTheSurfacesFieldsAre) {
  const GlobalEnergyInput withFields = dipoleAudit();
  const GlobalEnergyResult expected = globalEnergyFromSurfaces(withFields);
  GlobalEnergyInput in = withFields;
  // The field path refuses an input without contributions; here the powers passed alongside take
  // their place.
  in.contributions.clear();
  const GlobalEnergyResult r = globalEnergyFromPowers(in, expected.powers);
  // Equality is exact because both paths must derive the figures from the same powers by the same
  // arithmetic.
  EXPECT_EQ(r.powers, expected.powers);
  EXPECT_EQ(r.balance, expected.balance);
  EXPECT_EQ(r.quadratureSpread, expected.quadratureSpread);
  EXPECT_EQ(r.placementSpread, expected.placementSpread);
  EXPECT_TRUE(r.passed);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(GlobalEnergyInput&, std::array<double, 3>&)> change;
    std::string refusal;
  };
  // A support reaching 0.29 still lies inside the outer box and fails on the placement box, which
  // ends at 0.28. Inward power is not refused: it is a valid input whose verdict belongs in the
  // result.
  const Case cases[] = {
      {"no source work", [](GlobalEnergyInput& i, auto&) { i.sourceWork = 0.0; },
       "invalid: Global energy needs independent positive source work, passive loss and "
       "complete fields"},
      {"not twice the subdivisions",
       [](GlobalEnergyInput& i, auto&) { i.surfaces[1].subdivisions = 34; },
       "invalid: Global energy requires doubled quadrature and an independent outer surface"},
      {"support outside", [](GlobalEnergyInput& i, auto&) { i.supportHigh.x = 0.29; },
       "invalid: Every audit surface must enclose all source and material support"},
      {"placement power not finite", [&](GlobalEnergyInput&, auto& p) { p[2] = nan; },
       "overflow: Global power integral overflow"},
      {"power flowing in", [](GlobalEnergyInput&, auto& p) { p = {-1e-9, -1e-9, -1e-9}; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalEnergyInput changed = in;
    std::array<double, 3> powers = expected.powers;
    c.change(changed, powers);
    EXPECT_EQ(refusalOf([&] { globalEnergyFromPowers(changed, powers); }), c.refusal);
  }
}

}  // namespace
}  // namespace pelk
