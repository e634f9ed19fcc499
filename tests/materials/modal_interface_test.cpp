/*
 * Builds merged interface materials from two Debye media with twoTimeDebyeInterface and
 * debyeSpectrumInterface and compares their complex permittivity, decade by decade in frequency,
 * with the laminate that the testing helpers work out from the two media. The scalar overloads
 * turn either medium type into the helpers' form, which expectLaminate and seriesDenominator
 * share. Exact comparisons take over where no mixing should happen, as in whole cells and
 * identical media. Separate tests check the eigensolver on its own and the messages for refused
 * input.
 */
#include "materials/modal_interface.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

#include "materials/complex_permittivity.hpp"
#include "materials/dispersive_interface.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

using testing::ComplexMatrix;
using testing::ScalarMedium;

// Each term becomes a {strength, time} pair, so seriesDenominator reads t[0] as the strength and
// t[1] as the time in ns.
ScalarMedium scalar(const DebyeSpectrumMedium& m) {
  ScalarMedium s{m.permittivity, m.conductivity, {}};
  for (const DebyeTerm& t : m.terms) s.terms.push_back({t.delta, t.tauNs});
  return s;
}

ScalarMedium scalar(const SingleDebyeMedium& m) {
  return {m.permittivity, m.conductivity, {{m.delta, m.tauNs}}};
}

// The largest deviation from zero of a x eps_B(s) + (1 - a) x eps_A(s), at the real s = -1 / tau,
// relative to its largest part: zero where the series mix has a pole.
double seriesDenominator(const ScalarMedium& a, const ScalarMedium& b, double fraction, double tau) {
  // tau must not be zero. For tau = 0.05 ns, s is -20 per ns.
  const double s = -1.0 / tau;
  double sum = 0.0, scale = 0.0;
  // Tracking the largest part beside the sum makes the result a measure of cancellation: it is
  // near zero only when the parts cancel, whatever their size.
  auto add = [&](double v) {
    sum += v;
    scale = std::max(scale, std::abs(v));
  };
  // The weights look swapped because the series mix is eps_A eps_B / (a eps_B + (1 - a) eps_A):
  // clearing the fractions in a / eps_A + (1 - a) / eps_B puts each medium's share on the other
  // one. fraction is A's share.
  for (auto [m, weight] : {std::pair{&a, 1.0 - fraction}, std::pair{&b, fraction}}) {
    add(weight * m->eps);
    add(weight * m->sigma * testing::kInverseEps0PerNs / s);
    // This divides by zero when tau equals one of the media's own times, so the function is for
    // the mixed poles only.
    for (const auto& t : m->terms) add(weight * t[0] / (1.0 + s * t[1]));
  }
  return std::abs(sum) / scale;
}

void expectLaminate(const CausalMaterial& r, const ScalarMedium& a, const ScalarMedium& b,
                    const glm::dvec3& n, double fraction) {
  for (double f : testing::decadeFrequenciesGHz()) {
    const double w = testing::omegaAtGHz(f);
    const ComplexMatrix expected = testing::uniaxialLaminate(a.at(w), b.at(w), n, fraction);
    EXPECT_LT(testing::relativeDifference(testing::complexPermittivity(r, w), expected), 1e-9)
        << f << " GHz";
  }
}

TEST(InterfaceEigensystem, DiagonalisesSymmetricMatrices) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto random = [&](int k) {
    InterfaceMatrix m{};
    for (int i = 0; i < k; ++i) {
      for (int j = 0; j <= i; ++j) m[i][j] = m[j][i] = u(rng);
    }
    return m;
  };
  // Rank one plus rates spread over ten decades, as the modes of a series mix give.
  InterfaceMatrix modes{};
  for (int i = 0; i < 9; ++i) {
    // sqrt(i + 1) sqrt(j + 1) x 0.3 is an outer product, hence the rank of one. The diagonal then
    // gains 10^-0.75, about 0.18, at i = 1 and rises to 10^8 at i = 8, with nothing added at i =
    // 0.
    for (int j = 0; j < 9; ++j) modes[i][j] = std::sqrt((i + 1.0) * (j + 1.0)) * 0.3;
    modes[i][i] += i == 0 ? 0.0 : std::pow(10.0, i * 1.25 - 2.0);
  }
  // A repeated eigenvalue leaves the eigenvectors free within its subspace, so the checks ask for
  // orthonormal columns and small residuals and compare with no fixed vectors.
  InterfaceMatrix repeated{};
  repeated[0][0] = repeated[1][1] = repeated[2][2] = 2.0;
  struct Case {
    const char* name;
    InterfaceMatrix matrix;
    int k;
  };
  const Case cases[] = {
      {"one by one", random(1), 1}, {"three equal eigenvalues", repeated, 3},
      {"random six", random(6), 6}, {"random nine", random(9), 9}, {"mode matrix", modes, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The solver works in place and leaves the eigenvalues on the diagonal of m, so the residuals
    // below need the unchanged c.matrix.
    InterfaceMatrix m = c.matrix;
    const InterfaceMatrix v = interfaceEigensystem(m, c.k);
    double scale = 0.0;
    for (int i = 0; i < c.k; ++i) {
      for (int j = 0; j < c.k; ++j) scale = std::max(scale, std::abs(c.matrix[i][j]));
    }
    // The loops run to 9 even for smaller k: the unused columns must complete an orthonormal set
    // as well, for instance as columns of the identity.
    for (int j = 0; j < 9; ++j) {
      for (int l = 0; l < 9; ++l) {
        double dot = 0.0;
        for (int i = 0; i < 9; ++i) dot += v[i][j] * v[i][l];
        EXPECT_NEAR(dot, j == l ? 1.0 : 0.0, 1e-14);
      }
    }
    // Column j of v belongs to m[j][j]. The tolerance follows the largest entry, so the mode
    // matrix, with an entry near 1e8, is allowed about 1e-5.
    for (int j = 0; j < c.k; ++j) {
      for (int i = 0; i < c.k; ++i) {
        double av = 0.0;
        for (int l = 0; l < c.k; ++l) av += c.matrix[i][l] * v[l][j];
        EXPECT_NEAR(av, m[j][j] * v[i][j], 1e-13 * scale);
      }
    }
  }
}

TEST(ModalInterface, TwoPoleSeriesInterfaceHasTheSeriesMixsRelaxations) {
  const SingleDebyeMedium a{4.0, 0.02, 3.0, 0.05}, b{2.5, 0.01, 1.5, 0.2};
  const glm::dvec3 n{0.2, 0.9, -0.4};
  const double fraction = 0.4;
  const CausalMaterial r = twoTimeDebyeInterface(a, b, n, fraction);
  // The two media's own times, then conduction and two relaxations coupled across the boundary.
  ASSERT_EQ(r.poleCount, 5u);
  // The media's own times are copied, not computed, hence the exact comparison; A's comes before
  // B's.
  EXPECT_EQ(r.tauNs[0], 0.05);
  EXPECT_EQ(r.tauNs[1], 0.2);
  // The loop starts at 2 because at a medium's own time the denominator has a term divided by
  // zero. With conduction and two distinct times it has three roots, which gives 2 + 3 = 5 poles.
  for (uint32_t k = 2; k < r.poleCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LT(seriesDenominator(scalar(a), scalar(b), fraction, r.tauNs[k]), 1e-9);
  }
  expectLaminate(r, scalar(a), scalar(b), n, fraction);
}

TEST(ModalInterface, DebyeSpectraMixExactlyAtEveryFrequency) {
  const glm::dvec3 oblique{-0.7, 0.1, 0.7};
  struct Case {
    const char* name;
    DebyeSpectrumMedium a, b;
    double fraction;
    // In these cases the count is the number of distinct times with strength, taken twice, plus
    // one for conduction. Shared and own times: 0.05, 0.5 and 0.01 give 3 + 3 + 1 = 7.
    uint32_t poles;
  };
  const Case cases[] = {
      {"one shared time, lossless", {3.0, 0.0, {{3.0, 0.05}}}, {2.0, 0.0, {{1.5, 0.05}}}, 0.5, 2},
      {"shared and own times, conducting",
       {4.0, 0.05, {{3.0, 0.05}, {1.0, 0.5}}},
       {2.0, 0.2, {{1.5, 0.05}, {2.0, 0.01}}},
       0.3, 7},
      {"eight times and conduction",
       {5.0, 0.1, {{2.0, 0.003}, {1.0, 0.02}, {4.0, 0.1}, {0.5, 1.5}}},
       {2.0, 0.01, {{1.0, 0.007}, {3.0, 0.05}, {0.7, 0.4}, {6.0, 3.0}}},
       0.65, 17},
      {"dispersive conductor against air", {1.0, 0.0, {}}, {6.0, 0.3, {{10.0, 0.02}, {3.0, 0.3}, {1.0, 2.0}}},
       0.8, 7},
      {"one medium's two terms at one time", {3.0, 0.02, {{1.0, 0.1}, {2.0, 0.1}}},
       {1.5, 0.0, {{0.0, 0.0}}}, 0.25, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CausalMaterial r = debyeSpectrumInterface(c.a, c.b, oblique, c.fraction);
    EXPECT_EQ(r.poleCount, c.poles);
    expectLaminate(r, scalar(c.a), scalar(c.b), oblique, c.fraction);
  }
}

void expectPureMedium(const CausalMaterial& r, const DebyeSpectrumMedium& m) {
  EXPECT_EQ(r.permittivity.yy, m.permittivity);
  EXPECT_EQ(r.permittivity.xy, 0.0);
  EXPECT_EQ(r.conductivity.zz, m.conductivity);
  EXPECT_EQ(r.conductivity.yz, 0.0);
  // A mode of vanishing strength left in the record would fail here; the assertion also keeps the
  // loop from reading past the poles in use.
  ASSERT_EQ(r.poleCount, m.terms.size());
  for (size_t k = 0; k < m.terms.size(); ++k) {
    EXPECT_EQ(r.tauNs[k], m.terms[k].tauNs);
    EXPECT_EQ(r.susceptibility[k].xx, m.terms[k].delta);
    EXPECT_EQ(r.susceptibility[k].zz, m.terms[k].delta);
    EXPECT_EQ(r.susceptibility[k].xz, 0.0);
  }
}

TEST(ModalInterface, WholeCellsAndIdenticalMediaAreThePureMedium) {
  const DebyeSpectrumMedium a{4.0, 0.05, {{3.0, 0.05}, {1.0, 0.5}}};
  const DebyeSpectrumMedium b{2.0, 0.2, {{2.0, 0.01}}};
  const glm::dvec3 n{0.6, -0.8, 0.0};
  {
    SCOPED_TRACE("all A");
    expectPureMedium(debyeSpectrumInterface(a, b, n, 1.0), a);
  }
  {
    SCOPED_TRACE("all B");
    expectPureMedium(debyeSpectrumInterface(a, b, n, 0.0), b);
  }
  {
    SCOPED_TRACE("the same medium on both sides");
    expectPureMedium(debyeSpectrumInterface(a, a, n, 0.3), a);
  }
  // Equal ratios of permittivity to conductivity: no charge gathers, no interfacial term.
  const CausalMaterial matched =
      debyeSpectrumInterface({4.0, 0.08, {}}, {2.0, 0.04, {}}, n, 0.5);
  // 4 / 0.08 and 2 / 0.04 are both 50, so the two media share one frequency factor, which cancels
  // between the numerator and denominator of the series mix and takes the pole with it.
  EXPECT_EQ(matched.poleCount, 0u);
}

bool sameMaterial(const CausalMaterial& p, const CausalMaterial& q) {
  // Counts are compared first, so q is not read beyond its own poles. The comparison is exact and
  // sensitive to pole order.
  bool same = p.poleCount == q.poleCount && equalTensors(p.permittivity, q.permittivity) &&
              equalTensors(p.conductivity, q.conductivity);
  for (uint32_t k = 0; same && k < p.poleCount; ++k) {
    same = p.tauNs[k] == q.tauNs[k] && equalTensors(p.susceptibility[k], q.susceptibility[k]);
  }
  return same;
}

TEST(ModalInterface, TwoTimesThatCoincideTakeTheSharedTimeForm) {
  const glm::dvec3 n{0.0, 0.0, 1.0};
  struct Case {
    const char* name;
    SingleDebyeMedium a, b;
    // The time handed to sharedDebyeInterface: the common one, the only one present, or 1.0 when
    // neither medium has a strength to relax with it.
    double fraction, sharedTau;
  };
  const Case cases[] = {
      {"equal times", {4.0, 0.02, 3.0, 0.05}, {2.5, 0.01, 1.5, 0.05}, 0.4, 0.05},
      {"no term in A", {4.0, 0.02, 0.0, 0.0}, {2.5, 0.01, 1.5, 0.2}, 0.4, 0.2},
      {"no terms", {4.0, 0.02, 0.0, 0.0}, {2.5, 0.01, 0.0, 0.0}, 0.4, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CausalMaterial shared = widenInterfaceTensor(
        sharedDebyeInterface(c.a.permittivity, c.a.conductivity, c.a.delta, c.b.permittivity,
                             c.b.conductivity, c.b.delta, c.sharedTau, n, c.fraction));
    EXPECT_TRUE(sameMaterial(twoTimeDebyeInterface(c.a, c.b, n, c.fraction), shared));
  }
  // A whole cell of A keeps A's own time even when B's differs.
  const CausalMaterial whole = twoTimeDebyeInterface({4.0, 0.02, 3.0, 0.05}, {2.5, 0.01, 1.5, 0.2},
                                                     n, 1.0);
  ASSERT_EQ(whole.poleCount, 1u);
  EXPECT_EQ(whole.tauNs[0], 0.05);
  EXPECT_EQ(whole.susceptibility[0].zz, 3.0);
}

TEST(ModalInterface, RefusesInadmissibleMediaAndGeometry) {
  const glm::dvec3 n{1.0, 0.0, 0.0};
  const SingleDebyeMedium good{3.0, 0.01, 1.0, 0.1};
  std::vector<DebyeTerm> nine;
  for (int k = 0; k < 9; ++k) nine.push_back({1.0, 0.01 * (k + 1)});
  const DebyeSpectrumMedium five{3.0, 0.0, {nine.begin(), nine.begin() + 5}};
  const DebyeSpectrumMedium fourOthers{2.0, 0.0, {{1.0, 1.0}, {1.0, 2.0}, {1.0, 3.0}, {1.0, 4.0}}};
  const DebyeSpectrumMedium plain{2.0, 0.0, {}};
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {"two-time permittivity below one",
       [&] { twoTimeDebyeInterface({0.5, 0, 1, 0.1}, good, n, 0.5); },
       "Invalid two-time Debye material"},
      {"two-time strength without time",
       [&] { twoTimeDebyeInterface(good, {2.0, 0, 1, 0.0}, n, 0.5); },
       "Invalid two-time Debye material"},
      {"two-time fraction", [&] { twoTimeDebyeInterface(good, good, n, -0.1); },
       "Invalid interface fraction"},
      {"two-time normal", [&] { twoTimeDebyeInterface(good, good, {0, 0, 0}, 0.5); },
       "Invalid interface normal"},
      {"spectrum permittivity above range",
       [&] { debyeSpectrumInterface({2e6, 0, {}}, plain, n, 0.5); }, "Invalid Debye spectrum"},
      {"spectrum negative conductivity",
       [&] { debyeSpectrumInterface(plain, {2.0, -0.1, {}}, n, 0.5); }, "Invalid Debye spectrum"},
      {"nine terms in one medium", [&] { debyeSpectrumInterface({3.0, 0, nine}, plain, n, 0.5); },
       "Invalid Debye spectrum"},
      {"negative strength", [&] { debyeSpectrumInterface({3.0, 0, {{-1.0, 0.1}}}, plain, n, 0.5); },
       "Invalid Debye spectrum relaxation"},
      {"time above range", [&] { debyeSpectrumInterface(plain, {3.0, 0, {{1.0, 2e8}}}, n, 0.5); },
       "Invalid Debye spectrum relaxation"},
      {"nine distinct times across the media",
       [&] { debyeSpectrumInterface(five, fourOthers, n, 0.5); },
       "Interface exceeds eight intrinsic times"},
      {"spectrum fraction", [&] { debyeSpectrumInterface(plain, plain, n, 2.0); },
       "Invalid Debye spectrum interface geometry"},
      {"spectrum normal", [&] { debyeSpectrumInterface(plain, plain, {1e-13, 0, 0}, 0.5); },
       "Invalid Debye spectrum interface geometry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::invalid_argument>(c.call), c.message);
  }
  // A term without strength needs no valid time, and does not count as a time.
  const DebyeSpectrumMedium silent{3.0, 0.0, {{0.0, -1.0}}};
  EXPECT_NO_THROW(debyeSpectrumInterface(silent, plain, n, 0.5));
  // Four times from 0.01 to 0.04 and the four of fourOthers reach the limit of eight; if the
  // silent term at 9.0 counted, it would be the ninth and the call would throw.
  DebyeSpectrumMedium fourAndSilent = fourOthers;
  fourAndSilent.terms.push_back({0.0, 9.0});
  EXPECT_NO_THROW(debyeSpectrumInterface({3.0, 0, {nine.begin(), nine.begin() + 4}}, fourAndSilent,
                                         n, 0.5));
}

}  // namespace
}  // namespace pelk
