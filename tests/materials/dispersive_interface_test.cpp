/*
 * Checks the builders that turn a cell shared by two media into one record of permittivity,
 * conductivity and relaxation terms. The main test evaluates finished records at ten frequencies
 * and compares them with the laminate mixed directly from the media's complex permittivities.
 * Further tests pin the limits, such as a cell holding one medium or two lossless dielectrics. The
 * rest cover how terms share or run out of slots, how a compact record is widened, and which
 * message refused input gets.
 */
#include "materials/dispersive_interface.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "materials/complex_permittivity.hpp"
#include "materials/interface_terms.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

using testing::ComplexMatrix;
using testing::ScalarMedium;

// Every builder's record, evaluated at any frequency.
using Builder = std::function<ComplexMatrix(double omega)>;

// Hides the record's type behind a function of frequency, so one table can hold results of
// different builders. The compiler picks the complexPermittivity overload by whether the record
// has a poleCount.
template <typename Record>
Builder evaluated(const Record& r) {
  // Captured by value, because the records passed in are temporaries that are gone before the
  // first evaluation.
  return [r](double omega) { return testing::complexPermittivity(r, omega); };
}

TEST(DispersiveInterface, TermsReproduceTheLaminateAtEveryFrequency) {
  const glm::dvec3 oblique{0.3, -0.5, 0.8};
  struct Case {
    const char* name;
    ScalarMedium a, b;
    glm::dvec3 n;
    // The share of medium a. In singleDebyeConductingInterface the fraction belongs to the plain
    // dielectric, its fifth argument, so those cases list the dielectric as a and the dispersive
    // medium as b.
    double fraction;
    Builder record;
  };
  // The normal (0, 0, 2) and the oblique one are not of unit length, so the builders have to
  // normalize. The oblique one also fills the off-diagonal components.
  const Case cases[] = {
      {"two conductors", {4.0, 0.05, {}}, {2.5, 0.01, {}}, oblique, 0.35,
       evaluated(scalarConductingInterface(4.0, 0.05, 2.5, 0.01, oblique, 0.35))},
      {"conductor against dielectric", {5.3, 0.08, {}}, {1.0, 0.0, {}}, {0, 0, 2}, 0.6,
       evaluated(scalarConductingInterface(5.3, 0.08, 1.0, 0.0, {0, 0, 2}, 0.6))},
      {"shared time, both lossy", {4.0, 0.03, {{3.0, 0.05}}}, {2.0, 0.2, {{1.0, 0.05}}}, oblique,
       0.4, evaluated(sharedDebyeInterface(4.0, 0.03, 3.0, 2.0, 0.2, 1.0, 0.05, oblique, 0.4))},
      {"shared time, lossless", {6.0, 0.0, {{8.0, 0.02}}}, {1.5, 0.0, {{0.5, 0.02}}}, {1, 0, 0},
       0.7, evaluated(sharedDebyeInterface(6.0, 0.0, 8.0, 1.5, 0.0, 0.5, 0.02, {1, 0, 0}, 0.7))},
      {"shared time, one term", {3.0, 0.5, {{20.0, 0.3}}}, {1.0, 0.0, {}}, oblique, 0.2,
       evaluated(sharedDebyeInterface(3.0, 0.5, 20.0, 1.0, 0.0, 0.0, 0.3, oblique, 0.2))},
      {"shared time, no terms", {3.0, 0.5, {}}, {2.0, 0.1, {}}, oblique, 0.5,
       evaluated(sharedDebyeInterface(3.0, 0.5, 0.0, 2.0, 0.1, 0.0, 0.3, oblique, 0.5))},
      {"dispersive conductor against dielectric", {1.2, 0.0, {}}, {4.0, 0.06, {{5.0, 0.08}}},
       oblique, 0.45,
       evaluated(singleDebyeConductingInterface(4.0, 0.06, 5.0, 0.08, 1.2, oblique, 0.45))},
      {"lossless dispersive against dielectric", {2.0, 0.0, {}}, {7.0, 0.0, {{30.0, 0.01}}},
       {0, 1, 0}, 0.3,
       evaluated(singleDebyeConductingInterface(7.0, 0.0, 30.0, 0.01, 2.0, {0, 1, 0}, 0.3))},
      {"plain conductor against dielectric", {1.0, 0.0, {}}, {5.0, 0.2, {}}, oblique, 0.5,
       evaluated(singleDebyeConductingInterface(5.0, 0.2, 0.0, 0.08, 1.0, oblique, 0.5))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (double f : testing::decadeFrequenciesGHz()) {
      const double w = testing::omegaAtGHz(f);
      // The laminate is mixed anew at this frequency, while the record was built once without
      // knowing it. Agreement to 1e-9 means its terms represent the mixing law itself and are not
      // a rough fit.
      const ComplexMatrix expected = testing::uniaxialLaminate(c.a.at(w), c.b.at(w), c.n, c.fraction);
      EXPECT_LT(testing::relativeDifference(c.record(w), expected), 1e-9) << f << " GHz";
    }
  }
}

// A fraction of 0 or 1 leaves one medium: isotropic, with its own term only.
TEST(DispersiveInterface, WholeCellsAreThePureMedium) {
  const glm::dvec3 n{0.6, 0.0, 0.8};
  struct Case {
    const char* name;
    CompactCausalMaterial record;
    double eps, sigma, delta, tau;
  };
  // The comparisons below are exact, so at fractions 0 and 1 the tilted normal must leave no
  // rounding behind, such as a tiny xz.
  const Case cases[] = {
      {"shared, all A", sharedDebyeInterface(4.0, 0.03, 3.0, 2.0, 0.2, 1.0, 0.05, n, 1.0), 4.0,
       0.03, 3.0, 0.05},
      {"shared, all B", sharedDebyeInterface(4.0, 0.03, 3.0, 2.0, 0.2, 1.0, 0.05, n, 0.0), 2.0, 0.2,
       1.0, 0.05},
      {"dispersive medium only", singleDebyeConductingInterface(4.0, 0.06, 5.0, 0.08, 1.2, n, 0.0),
       4.0, 0.06, 5.0, 0.08},
      {"dielectric only", singleDebyeConductingInterface(4.0, 0.06, 5.0, 0.08, 1.2, n, 1.0), 1.2,
       0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.record.permittivity.xx, c.eps);
    EXPECT_EQ(c.record.permittivity.zz, c.eps);
    EXPECT_EQ(c.record.permittivity.xz, 0.0);
    EXPECT_EQ(c.record.conductivity.yy, c.sigma);
    EXPECT_EQ(c.record.conductivity.xz, 0.0);
    // A medium without strength must not occupy a slot, even when the call names a time. A
    // mismatch ends the test before slot 0 is read.
    ASSERT_EQ(c.record.poleCount, c.delta > 0.0 ? 1u : 0u);
    if (c.delta > 0.0) {
      EXPECT_EQ(c.record.tauNs[0], c.tau);
      EXPECT_EQ(c.record.susceptibility[0].xx, c.delta);
      EXPECT_EQ(c.record.susceptibility[0].zz, c.delta);
      EXPECT_EQ(c.record.susceptibility[0].xz, 0.0);
    }
  }
  for (double a : {0.0, 1.0}) {
    const ConductingInterface c = scalarConductingInterface(4.0, 0.05, 2.5, 0.01, n, a);
    EXPECT_EQ(c.permittivity.yy, a == 1.0 ? 4.0 : 2.5);
    EXPECT_EQ(c.permittivity.xz, 0.0);
    EXPECT_EQ(c.conductivity.zz, a == 1.0 ? 0.05 : 0.01);
    EXPECT_EQ(c.tauNs, 0.0);
  }
}

// Two plain dielectrics: the static mixing rules and no relaxation.
TEST(DispersiveInterface, TwoDielectricsMixInParallelAlongThePlaneAndInSeriesAcrossIt) {
  const double epsA = 6.3, epsB = 1.0, a = 0.3;
  // Along the plane 0.3 x 6.3 + 0.7 x 1.0 = 2.59, and across it 1 / (0.3 / 6.3 + 0.7) = 1.338.
  const double parallel = a * epsA + (1.0 - a) * epsB;
  const double harmonic = 1.0 / (a / epsA + (1.0 - a) / epsB);
  const glm::dvec3 n{0.0, 0.0, 1.0};
  const ConductingInterface scalar = scalarConductingInterface(epsA, 0.0, epsB, 0.0, n, a);
  const CompactCausalMaterial shared =
      sharedDebyeInterface(epsA, 0.0, 0.0, epsB, 0.0, 0.0, 0.1, n, a);
  // The permittivities swap places because this builder's fraction is that of the plain
  // dielectric; epsA goes there to keep its share at 0.3.
  const CompactCausalMaterial single =
      singleDebyeConductingInterface(epsB, 0.0, 0.0, 0.1, epsA, n, a);
  for (const SymmetricTensor& e : {scalar.permittivity, shared.permittivity, single.permittivity}) {
    EXPECT_NEAR(e.xx, parallel, 1e-12);
    EXPECT_NEAR(e.yy, parallel, 1e-12);
    EXPECT_NEAR(e.zz, harmonic, 1e-12);
    EXPECT_EQ(e.xy, 0.0);
  }
  EXPECT_EQ(scalar.tauNs, 0.0);
  EXPECT_EQ(shared.poleCount, 0u);
  EXPECT_EQ(single.poleCount, 0u);
}

TEST(DispersiveInterface, InterfacialRelaxationsAppearOnlyWhereChargeCanPileUp) {
  const glm::dvec3 n{1.0, 0.0, 0.0};
  // Equal ratios eps / sigma relax together: nothing gathers on the boundary.
  const ConductingInterface matched = scalarConductingInterface(4.0, 0.08, 2.0, 0.04, n, 0.5);
  EXPECT_EQ(matched.susceptibility.xx, 0.0);
  EXPECT_EQ(matched.tauNs, 0.0);
  const ConductingInterface unmatched = scalarConductingInterface(4.0, 0.08, 2.0, 0.01, n, 0.5);
  // The ratios are now 50 and 200. Across the plane the laminate gains a term of strength 0.593 at
  // about 0.59 ns; along it the media mix in parallel, so yy gets none.
  EXPECT_GT(unmatched.susceptibility.xx, 0.0);
  EXPECT_EQ(unmatched.susceptibility.yy, 0.0);
  EXPECT_GT(unmatched.tauNs, 0.0);
  // Without conduction the shared time keeps its term and gains one interfacial relaxation.
  const CompactCausalMaterial lossless =
      sharedDebyeInterface(6.0, 0.0, 8.0, 1.5, 0.0, 0.5, 0.02, n, 0.7);
  // The series denominator is 0.7 x 1.5 + 0.3 x 6.0 = 2.85 at high frequency and 5.6 with the
  // strengths added. The new time is thus 0.02 x 2.85 / 5.6, about 0.0102 ns, shorter than the
  // shared one.
  ASSERT_EQ(lossless.poleCount, 2u);
  EXPECT_EQ(lossless.tauNs[0], 0.02);
  EXPECT_LT(lossless.tauNs[1], 0.02);
}

TEST(DispersiveInterface, TermsShareTheSlotOfAnExactTimeAndRefuseAFullRecord) {
  const glm::dvec3 n{0.0, 0.0, 1.0};
  const TermMessages messages{"not passive", "full"};
  CompactCausalMaterial r;
  addUniaxialTerm(r, n, 1.0, 0.5, 0.1, messages);
  addUniaxialTerm(r, n, 0.0, 0.0, 0.7, messages);  // nothing to add
  addUniaxialTerm(r, n, 2.0, 0.25, 0.1, messages);
  addUniaxialTerm(r, n, 0.0, 1.0, 0.2, messages);
  addUniaxialTerm(r, n, 1.0, 0.0, 0.3, messages);
  // Strengths are given along the plane, then along the normal. The second term at 0.1 adds to
  // slot 0, so xx = 1 + 2 and zz = 0.5 + 0.25. Strength in one direction is enough to need a slot,
  // hence 0.2 and 0.3.
  ASSERT_EQ(r.poleCount, 3u);
  EXPECT_EQ(r.susceptibility[0].xx, 3.0);
  EXPECT_EQ(r.susceptibility[0].zz, 0.75);
  EXPECT_EQ((std::array<double, 3>{r.tauNs[0], r.tauNs[1], r.tauNs[2]}),
            (std::array<double, 3>{0.1, 0.2, 0.3}));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { addUniaxialTerm(r, n, 1.0, 1.0, 0.4, messages); }),
            "full");
  addUniaxialTerm(r, n, 1.0, 1.0, 0.3, messages);  // an existing time still fits
  // The record is full, so a time of 0 or infinity also shows that values are judged before a free
  // slot is sought. Even a strength of -1e-9 is refused, without allowance for rounding.
  for (auto [t, m, tau] : {std::array<double, 3>{-1e-9, 1.0, 0.1}, {1.0, NAN, 0.1},
                           {1.0, 1.0, 0.0}, {1.0, 1.0, INFINITY}}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { addUniaxialTerm(r, n, t, m, tau, messages); }),
              "not passive");
  }

  CompactCausalMaterial four;
  four.poleCount = 4;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { widenInterfaceTensor(four); }),
            "Invalid interface pole count");
  const CausalMaterial wide = widenInterfaceTensor(r);
  EXPECT_EQ(wide.poleCount, 3u);
  EXPECT_EQ(wide.tauNs[2], 0.3);
  // 1.0 from the first term at 0.3 plus 1.0 from the one added once the record was full; the
  // refused calls left no trace.
  EXPECT_EQ(wide.susceptibility[2].xx, 2.0);
  EXPECT_EQ(wide.susceptibility[3].xx, 0.0);
}

TEST(DispersiveInterface, RefusesInadmissibleInput) {
  const glm::dvec3 n{0.0, 1.0, 0.0}, tiny{1e-13, 0.0, 0.0};
  struct Case {
    const char* name;
    // Deferred, so that the exception is thrown inside messageOf and not while the table is being
    // built.
    std::function<void()> call;
    const char* message;
  };
  // A short normal has a different text in each of the three builders, so the message also tells
  // which one refused.
  const Case cases[] = {
      {"permittivity below one", [&] { scalarConductingInterface(0.9, 0, 2, 0, n, 0.5); },
       "Invalid passive conducting interface"},
      {"conductivity above range", [&] { scalarConductingInterface(2, 2e6, 2, 0, n, 0.5); },
       "Invalid passive conducting interface"},
      {"fraction above one", [&] { scalarConductingInterface(2, 0, 2, 0, n, 1.01); },
       "Invalid passive conducting interface"},
      {"short normal", [&] { scalarConductingInterface(2, 0, 3, 0, tiny, 0.5); },
       "Invalid interface normal"},
      {"nonfinite normal", [&] { scalarConductingInterface(2, 0, 3, 0, {NAN, 0, 1}, 0.5); },
       "Invalid interface normal"},
      {"shared time too short", [&] { sharedDebyeInterface(2, 0, 1, 2, 0, 1, 1e-9, n, 0.5); },
       "Invalid shared-Debye interface"},
      {"shared negative strength", [&] { sharedDebyeInterface(2, 0, -1, 2, 0, 1, 0.1, n, 0.5); },
       "Invalid shared-Debye interface"},
      {"shared short normal", [&] { sharedDebyeInterface(2, 0, 1, 2, 0, 1, 0.1, tiny, 0.5); },
       "Invalid shared-Debye normal"},
      {"single time too long", [&] { singleDebyeConductingInterface(2, 0, 1, 2e8, 1, n, 0.5); },
       "Invalid single-Debye conducting interface"},
      {"single NaN fraction", [&] { singleDebyeConductingInterface(2, 0, 1, 1, 1, n, NAN); },
       "Invalid single-Debye conducting interface"},
      {"single short normal", [&] { singleDebyeConductingInterface(2, 0, 1, 1, 1, tiny, 0.5); },
       "Invalid dispersive interface normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::invalid_argument>(c.call), c.message);
  }
  // A conductivity too small for its relaxation time to be represented.
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { scalarConductingInterface(1e6, 1e-310, 1.0, 0.0, n, 0.5); }),
            "Conducting interface coefficients exceed range");
}

}  // namespace
}  // namespace pelk
