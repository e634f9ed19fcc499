/*
 * Mixes two media with full tensor coefficients across a plane boundary and compares the result
 * with the tensor laminate of the media over the frequency decades. mediumAt evaluates one medium
 * at an angular frequency, and expectTensorLaminate feeds two of these to the reference and sets
 * it against the record from conductingInterfaceTensor or tensorDebyeInterface. Isotropic media
 * tie the tensor route to the scalar functions. The remaining tests cover the limits: whole cells,
 * no conduction across the boundary, negative parts of rounding size, and refused input.
 */
#include "materials/tensor_interface.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "materials/complex_permittivity.hpp"
#include "materials/modal_interface.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

using testing::ComplexMatrix;

// Adds the tensor coefficients, each with its scalar frequency factor: one for conduction and one
// per Debye term, none for the permittivity. No mixing happens here, so the reference does not
// depend on the interface code.
ComplexMatrix mediumAt(const TensorDebyeMedium& m, double omega) {
  ComplexMatrix e = testing::realMatrix(m.permittivity);
  testing::addInto(e, testing::realMatrix(m.conductivity, testing::conductionFactor(omega)));
  for (const DebyePole& p : m.terms) {
    testing::addInto(e, testing::realMatrix(p.susceptibility, testing::debyeFactor(omega, p.tauNs)));
  }
  return e;
}

// Record is a template parameter because conductingInterfaceTensor returns a ConductingInterface
// and tensorDebyeInterface a CausalMaterial; either works as long as testing::complexPermittivity
// accepts it.
template <typename Record>
void expectTensorLaminate(const Record& r, const TensorDebyeMedium& a, const TensorDebyeMedium& b,
                          const glm::dvec3& n, double fraction) {
  for (double f : testing::decadeFrequenciesGHz()) {
    const double w = testing::omegaAtGHz(f);
    const ComplexMatrix expected = testing::tensorLaminate(mediumAt(a, w), mediumAt(b, w), n, fraction);
    EXPECT_LT(testing::relativeDifference(testing::complexPermittivity(r, w), expected), 1e-9)
        << f << " GHz";
  }
}

// The shared tensors have to satisfy the input checks tested further down: permittivity not below
// one and no negative conductivity. For kEpsB the smallest diagonal entry 2.0 less its coupling of
// 0.3 leaves 1.7.
const SymmetricTensor kEpsA{4.0, 3.0, 5.0, 0.5, 0.2, -0.3};
const SymmetricTensor kEpsB{2.0, 2.5, 2.0, 0.0, 0.3, 0.0};
const SymmetricTensor kSigmaA{0.05, 0.02, 0.03, 0.01, 0.0, 0.005};
const SymmetricTensor kSigmaB{0.01, 0.01, 0.02, 0.0, 0.0, 0.0};

TEST(TensorInterface, ConductingTensorsFollowTheLaminateAtEveryFrequency) {
  const glm::dvec3 oblique{0.4, -0.3, 0.85};
  struct Case {
    const char* name;
    SymmetricTensor epsA, sigmaA, epsB, sigmaB;
    glm::dvec3 n;
    double fraction;
    // Whether the boundary adds a relaxation of its own, seen as a tauNs above zero. With two
    // dielectrics no charge can gather, so none is expected.
    bool term;
  };
  const Case cases[] = {
      {"two anisotropic conductors", kEpsA, kSigmaA, kEpsB, kSigmaB, oblique, 0.35, true},
      {"conductor against dielectric", kEpsA, kSigmaA, kEpsB, kZeroTensor, {0, 1, 0}, 0.6, true},
      {"two dielectrics", kEpsA, kZeroTensor, kEpsB, kZeroTensor, oblique, 0.5, false},
      {"isotropic media", isotropicTensor(4.0), isotropicTensor(0.05), isotropicTensor(2.5),
       isotropicTensor(0.01), oblique, 0.35, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConductingInterface r =
        conductingInterfaceTensor(c.epsA, c.sigmaA, c.epsB, c.sigmaB, c.n, c.fraction);
    EXPECT_EQ(r.tauNs > 0.0, c.term);
    expectTensorLaminate(r, {c.epsA, c.sigmaA, {}}, {c.epsB, c.sigmaB, {}}, c.n, c.fraction);
    // The instantaneous part is the laminate of the permittivities alone.
    const ComplexMatrix still = testing::tensorLaminate(testing::realMatrix(c.epsA),
                                                        testing::realMatrix(c.epsB), c.n, c.fraction);
    EXPECT_LT(testing::relativeDifference(testing::realMatrix(r.permittivity), still), 1e-12);
  }
}

TEST(TensorInterface, DebyeTensorsFollowTheLaminateAtEveryFrequency) {
  const glm::dvec3 oblique{-0.5, 0.5, 0.7};
  const SymmetricTensor chi1{2.0, 1.0, 3.0, 0.2, 0.0, 0.1};
  const SymmetricTensor chi2{0.5, 0.8, 0.3, 0.1, -0.05, 0.0};
  // Rank one, and a term with no part along the normal (no mode of its own).
  const SymmetricTensor rankOne = outerProduct({0.6, 0.8, 0.0});
  // The arguments are the value across the axis and then along it, so this term has 1.5 in the
  // plane and zero along the normal. The zero holds only for a boundary with this same normal,
  // which is why the case below uses oblique.
  const SymmetricTensor planar = uniaxialTensor(glm::normalize(oblique), 1.5, 0.0);
  struct Case {
    const char* name;
    TensorDebyeMedium a, b;
    glm::dvec3 n;
    double fraction;
  };
  // The last case has four distinct times in each medium and none in common, which fills the limit
  // of eight while both media conduct.
  const Case cases[] = {
      {"shared and own times", {kEpsA, kSigmaA, {{chi1, 0.05}, {chi2, 0.5}}},
       {kEpsB, kSigmaB, {{chi2, 0.05}, {chi1, 0.01}}}, oblique, 0.4},
      {"lossless", {kEpsA, kZeroTensor, {{chi1, 0.1}}}, {kEpsB, kZeroTensor, {}}, {0, 0, 1}, 0.7},
      {"rank one and planar terms", {kEpsA, kSigmaA, {{rankOne, 0.02}, {planar, 0.3}}},
       {kEpsB, kZeroTensor, {{planar, 0.3}}}, oblique, 0.25},
      {"eight times and conduction",
       {kEpsA, kSigmaA, {{chi1, 0.003}, {chi2, 0.02}, {chi1, 0.1}, {rankOne, 1.5}}},
       {kEpsB, kSigmaB, {{chi2, 0.007}, {chi1, 0.05}, {chi2, 0.4}, {chi1, 3.0}}}, oblique, 0.65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectTensorLaminate(tensorDebyeInterface(c.a, c.b, c.n, c.fraction), c.a, c.b, c.n, c.fraction);
  }
}

// Two code paths must agree on the same isotropic media. Complex permittivities are compared
// instead of records, so the order and the number of poles may differ.
TEST(TensorInterface, IsotropicTensorMediaGiveTheUniaxialResult) {
  const glm::dvec3 n{0.3, 0.3, -0.9};
  const double fraction = 0.45;
  const DebyeSpectrumMedium a{4.0, 0.05, {{3.0, 0.05}, {1.0, 0.5}}}, b{2.0, 0.2, {{2.0, 0.01}}};
  auto tensorMedium = [](const DebyeSpectrumMedium& m) {
    TensorDebyeMedium t{isotropicTensor(m.permittivity), isotropicTensor(m.conductivity), {}};
    for (const DebyeTerm& d : m.terms) t.terms.push_back({isotropicTensor(d.delta), d.tauNs});
    return t;
  };
  const CausalMaterial tensor = tensorDebyeInterface(tensorMedium(a), tensorMedium(b), n, fraction);
  const CausalMaterial uniaxial = debyeSpectrumInterface(a, b, n, fraction);
  // With one common time the reference is sharedDebyeInterface, whose arguments list permittivity,
  // conductivity and strength for A and then for B: 4.0, 0.03, 3.0 and 2.0, 0.2, 1.0.
  const CausalMaterial sharedTensor = tensorDebyeInterface(
      tensorMedium({4.0, 0.03, {{3.0, 0.05}}}), tensorMedium({2.0, 0.2, {{1.0, 0.05}}}), n, fraction);
  const CompactCausalMaterial shared =
      sharedDebyeInterface(4.0, 0.03, 3.0, 2.0, 0.2, 1.0, 0.05, n, fraction);
  for (double f : testing::decadeFrequenciesGHz()) {
    const double w = testing::omegaAtGHz(f);
    EXPECT_LT(testing::relativeDifference(testing::complexPermittivity(tensor, w),
                                          testing::complexPermittivity(uniaxial, w)),
              1e-9);
    EXPECT_LT(testing::relativeDifference(testing::complexPermittivity(sharedTensor, w),
                                          testing::complexPermittivity(shared, w)),
              1e-9);
  }
}

TEST(TensorInterface, WholeCellsKeepTheMediumsFullTensors) {
  const SymmetricTensor chi1{2.0, 1.0, 3.0, 0.2, 0.0, 0.1}, chi2{0.5, 0.8, 0.3, 0.1, -0.05, 0.0};
  const TensorDebyeMedium a{kEpsA, kSigmaA, {{chi1, 0.05}, {chi2, 0.5}}};
  const TensorDebyeMedium b{kEpsB, kSigmaB, {{chi2, 0.01}}};
  const glm::dvec3 n{0.0, 0.6, 0.8};
  struct Case {
    const char* name;
    const TensorDebyeMedium& first;
    const TensorDebyeMedium& second;
    double fraction;
    const TensorDebyeMedium& kept;
  };
  const Case cases[] = {
      {"all A", a, b, 1.0, a}, {"all B", a, b, 0.0, b}, {"the same medium twice", a, a, 0.4, a}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CausalMaterial r = tensorDebyeInterface(c.first, c.second, n, c.fraction);
    // Equality is exact, so a whole cell or a pair of equal media must return the input tensors
    // without a trip through the mixing arithmetic, whose rounding would show here.
    EXPECT_TRUE(equalTensors(r.permittivity, c.kept.permittivity));
    EXPECT_TRUE(equalTensors(r.conductivity, c.kept.conductivity));
    ASSERT_EQ(r.poleCount, c.kept.terms.size());
    for (uint32_t k = 0; k < r.poleCount; ++k) {
      EXPECT_EQ(r.tauNs[k], c.kept.terms[k].tauNs);
      EXPECT_TRUE(equalTensors(r.susceptibility[k], c.kept.terms[k].susceptibility));
    }
  }
  for (double fraction : {0.0, 1.0}) {
    const ConductingInterface r = conductingInterfaceTensor(kEpsA, kSigmaA, kEpsB, kSigmaB, n, fraction);
    EXPECT_TRUE(equalTensors(r.permittivity, fraction == 1.0 ? kEpsA : kEpsB));
    EXPECT_TRUE(equalTensors(r.conductivity, fraction == 1.0 ? kSigmaA : kSigmaB));
    // A one-medium cell has no boundary where charge could gather, so its relaxation time is zero
    // even though both media conduct.
    EXPECT_EQ(r.tauNs, 0.0);
  }
}

// Without conduction across the boundary the media must conduct alike along the normal.
TEST(TensorInterface, ConductionParallelToTheBoundaryOnly) {
  const glm::dvec3 n{0.0, 0.0, 1.0};
  // The normal conductivity of 1e-20 and its coupling of 1e-14 count as zero here, so both media
  // are treated as not conducting across the boundary.
  const SymmetricTensor planarA{0.1, 0.1, 1e-20, 0.0, 1e-14, 0.0};
  // Still a passive tensor, since (3e-11)^2 = 9e-22 is below 0.1 x 1e-20 = 1e-21. It is refused
  // for its coupling, which is too large to drop beside a normal part too small to divide by.
  const SymmetricTensor coupledA{0.1, 0.1, 1e-20, 0.0, 3e-11, 0.0};
  const SymmetricTensor planarB{0.2, 0.05, 0.0, 0.0, 0.0, 0.0};
  const ConductingInterface r =
      conductingInterfaceTensor(kEpsA, planarA, kEpsB, planarB, n, 0.5);
  EXPECT_EQ(r.tauNs, 0.0);
  // In the plane the conductivities average by volume: 0.5 x 0.1 + 0.5 x 0.2 = 0.15.
  EXPECT_NEAR(r.conductivity.xx, 0.15, 1e-15);
  EXPECT_LE(r.conductivity.zz, 1e-20);
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { conductingInterfaceTensor(kEpsA, coupledA, kEpsB, planarB, n, 0.5); }),
            "Interface normal conductivity is numerically unresolved");
}

// A residue whose negative part is rounding is projected onto its positive part.
TEST(TensorInterface, RoundingSizedNegativeResiduesAreProjected) {
  const glm::dvec3 n{1.0, 0.0, 0.0};
  // At fraction 1.0 the cell is pure A, so the residue under test is the term itself, diag(1, 1,
  // negative), with no mixing error on top.
  auto alone = [&](double negative) {
    const TensorDebyeMedium a{kEpsA, kZeroTensor, {{{1.0, 1.0, negative, 0.0, 0.0, 0.0}, 0.1}}};
    return tensorDebyeInterface(a, {kEpsB, kZeroTensor, {}}, n, 1.0);
  };
  const CausalMaterial projected = alone(-1e-15);
  ASSERT_EQ(projected.poleCount, 1u);
  EXPECT_NEAR(projected.susceptibility[0].xx, 1.0, 1e-15);
  EXPECT_GE(projected.susceptibility[0].zz, 0.0);
  EXPECT_LE(projected.susceptibility[0].zz, 1e-15);
  EXPECT_GE(tensorEigenvalues(projected.susceptibility[0])[0], 0.0);
  // -1e-13 gets past the check on the input, which would throw invalid_argument, and is caught on
  // the finished residue as a runtime_error.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { alone(-1e-13); }),
            "Tensor interface residue lost passivity");
}

TEST(TensorInterface, RefusesInadmissibleTensorsAndGeometry) {
  const glm::dvec3 n{0.0, 1.0, 0.0};
  const SymmetricTensor nan{1.0, NAN, 1.0, 0.0, 0.0, 0.0};
  // Eigenvalues 2 - 3 = -1 and 2 + 3 = 5 in the coupled plane, beside a plain 2.
  const SymmetricTensor indefinite{2.0, 2.0, 2.0, 3.0, 0.0, 0.0};
  const SymmetricTensor huge = isotropicTensor(2e6);
  const SymmetricTensor id = isotropicTensor(1.0);
  // Slightly losing along x within the input tolerance, but beyond rounding once mixed.
  const SymmetricTensor gainingA{-1e-13, 1.0, 1.0, 0.0, 0.0, 0.0};
  const SymmetricTensor gainingB{-1e-13, 1.0, 2.0, 0.0, 0.0, 0.0};
  // A term with a tolerance-sized negative normal part still coupled to the plane.
  const SymmetricTensor leaning{1.0, -1e-13, 1.0, 1e-7, 0.0, 0.0};
  // Times 0.01 to 0.09; the first five and the four of fourOthers together exceed eight although
  // each medium alone is within the limit on terms.
  std::vector<DebyePole> nine;
  for (int k = 0; k < 9; ++k) nine.push_back({id, 0.01 * (k + 1)});
  const TensorDebyeMedium plain{kEpsB, kZeroTensor, {}};
  const TensorDebyeMedium five{kEpsA, kZeroTensor, {nine.begin(), nine.begin() + 5}};
  const TensorDebyeMedium fourOthers{kEpsB, kZeroTensor, {{id, 1.0}, {id, 2.0}, {id, 3.0}, {id, 4.0}}};
  auto withTerm = [&](const SymmetricTensor& chi, double tau) {
    return TensorDebyeMedium{kEpsA, kZeroTensor, {{chi, tau}}};
  };
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  // The exact messages pin which check fires. conductingInterfaceTensor has a message of its own
  // for a permittivity above range, while tensorDebyeInterface reports an oversized susceptibility
  // as nonpassive. The leaning term reaches the last check because its lowest eigenvalue, about
  // -1.1e-13, is within the input tolerance; its normal part yy cannot then be used to eliminate
  // the 1e-7 coupling.
  const Case argumentCases[] = {
      {"nonfinite permittivity",
       [&] { conductingInterfaceTensor(nan, kZeroTensor, id, kZeroTensor, n, 0.5); },
       "Nonfinite conducting-interface tensor"},
      {"permittivity below one",
       [&] { conductingInterfaceTensor(isotropicTensor(0.5), kZeroTensor, id, kZeroTensor, n, 0.5); },
       "Nonpassive conducting-interface tensor"},
      {"indefinite conductivity",
       [&] { conductingInterfaceTensor(id, kZeroTensor, id, indefinite, n, 0.5); },
       "Nonpassive conducting-interface tensor"},
      {"permittivity above range",
       [&] { conductingInterfaceTensor(huge, kZeroTensor, id, kZeroTensor, n, 0.5); },
       "Conducting-interface tensor exceeds range"},
      {"fraction", [&] { conductingInterfaceTensor(id, kZeroTensor, id, kZeroTensor, n, NAN); },
       "Invalid conducting-interface geometry"},
      {"short normal",
       [&] { conductingInterfaceTensor(id, kZeroTensor, id, kZeroTensor, {0, 1e-13, 0}, 0.5); },
       "Invalid conducting-interface geometry"},
      {"nonfinite Debye coefficient", [&] { tensorDebyeInterface(withTerm(nan, 0.1), plain, n, 0.5); },
       "Nonfinite tensor Debye coefficient"},
      {"nonpassive permittivity",
       [&] { tensorDebyeInterface(plain, {indefinite, kZeroTensor, {}}, n, 0.5); },
       "Nonpassive tensor Debye coefficient"},
      {"nonpassive conductivity",
       [&] { tensorDebyeInterface({kEpsA, indefinite, {}}, plain, n, 0.5); },
       "Nonpassive tensor Debye coefficient"},
      {"susceptibility above range",
       [&] { tensorDebyeInterface(withTerm(huge, 0.1), plain, n, 0.5); },
       "Nonpassive tensor Debye coefficient"},
      {"nine terms", [&] { tensorDebyeInterface({kEpsA, kZeroTensor, nine}, plain, n, 0.5); },
       "Too many tensor Debye terms"},
      {"time too short", [&] { tensorDebyeInterface(plain, withTerm(id, 1e-9), n, 0.5); },
       "Invalid tensor Debye time"},
      {"nine distinct times", [&] { tensorDebyeInterface(five, fourOthers, n, 0.5); },
       "Interface exceeds eight intrinsic times"},
      {"Debye fraction", [&] { tensorDebyeInterface(plain, plain, n, -0.5); },
       "Invalid tensor Debye interface geometry"},
      {"Debye normal", [&] { tensorDebyeInterface(plain, plain, {INFINITY, 0, 0}, 0.5); },
       "Invalid tensor Debye interface geometry"},
      {"normal relaxation without a normal part",
       [&] { tensorDebyeInterface(withTerm(leaning, 0.1), plain, n, 0.1); },
       "Ill-conditioned normal tensor relaxation"},
  };
  for (const Case& c : argumentCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::invalid_argument>(c.call), c.message);
  }
  // Kept out of the table because it throws runtime_error. With the normal along z, x lies in the
  // plane and the mean of two -1e-13 stays -1e-13: small enough for the input check, too large for
  // the check on the mixed conductivity.
  EXPECT_EQ(messageOf<std::runtime_error>([&] {
              conductingInterfaceTensor(kEpsA, gainingA, kEpsB, gainingB, {0, 0, 1}, 0.5);
            }),
            "Conducting-interface loss lost passivity");
  // A term without strength needs no time.
  EXPECT_NO_THROW(tensorDebyeInterface(withTerm(kZeroTensor, 0.0), plain, n, 0.5));
}

}  // namespace
}  // namespace pelk
