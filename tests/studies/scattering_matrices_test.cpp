/*
 * Checks the solver that turns two incident polarizations and the far fields they cause into one
 * 3x3 complex matrix per observation direction. Far records are indexed by channel first and by
 * direction second, and a matrix has to serve both channels at once, so a mix of incident fields
 * must come out as the same mix of far fields. The first test shows that linearity, the second
 * pins the orthogonal and dark case, and the rest walk through the refusals and the numerical
 * borders of the transversality and magnitude helpers.
 */
#include "studies/scattering_matrices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "message_of.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
const Complex kI(0.0, 1.0);

// Only the electric field is filled in; the magnetic one keeps its default, so the matrices are
// tested on electric records alone.
VolumePhasor farRecord(const ComplexVector& e) {
  VolumePhasor p;
  p.electric = e;
  return p;
}

// Two non-orthogonal, unequal polarizations transverse to +z and three directions: the matrix
// maps each measured incident field back to its own far field and any mix to the same mix.
TEST(ScatteringMatrices, RebuildMeasuredFarFieldsForEveryMix) {
  const std::array<ComplexVector, 2> p{ComplexVector{2.0, 0.5 * kI, 0.0},
                                       ComplexVector{Complex(0.3, 0.1), Complex(-1.5, 0.0), 0.0}};
  // The lengths are 1, 2 and 3, so the solver has to normalize them: (0, 2, 0) must come back as
  // (0, 1, 0).
  const std::vector<glm::dvec3> dirs{{1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {0.0, 0.0, -3.0}};
  std::array<std::vector<VolumePhasor>, 2> far;
  // Each record is zero along its own direction (x, then y, then z), because a radial part would
  // be refused as not transverse.
  far[0] = {farRecord({0.0, 1.0, kI}), farRecord({Complex(0.2, 0.3), 0.0, 2.0}),
            farRecord({1.0, -kI, 0.0})};
  far[1] = {farRecord({0.0, -0.5, 3.0}), farRecord({kI, 0.0, 0.0}), farRecord({0.0, 2.0, 0.0})};
  const ScatteringMatrices s =
      solveScatteringMatrices(0.125, {0.1, 0.2, 0.3}, {0.0, 0.0, 4.0}, p, dirs, far);
  EXPECT_EQ(s.direction, glm::dvec3(0.0, 0.0, 1.0));
  EXPECT_EQ(s.directions[1], glm::dvec3(0.0, 1.0, 0.0));
  EXPECT_GT(s.condition, 1.0);
  const Complex c0(0.7, -0.2), c1(-0.4, 1.1);
  for (std::size_t d = 0; d < dirs.size(); ++d)
    for (int m = 0; m < 3; ++m) {
      Complex mixed{};
      // Row m multiplies the mixed incident field without conjugating it. With c0 = 1 and c1 = 0
      // the sum would have to give channel 0's own record.
      for (int j = 0; j < 3; ++j) mixed += s.matrices[d][m][j] * (c0 * p[0][j] + c1 * p[1][j]);
      const Complex want = c0 * far[0][d].electric[m] + c1 * far[1][d].electric[m];
      EXPECT_NEAR(std::abs(mixed - want), 0.0, 1e-12) << d << " " << m;
    }
}

TEST(ScatteringMatrices, ConditionAndZeroField) {
  // Two orthogonal channels of equal length give a condition of 1; the factor i turns the phase of
  // the second without changing its length.
  const std::array<ComplexVector, 2> p{ComplexVector{1.0, 0.0, 0.0}, ComplexVector{0.0, kI, 0.0}};
  const std::array<std::vector<VolumePhasor>, 2> zero{std::vector<VolumePhasor>(1),
                                                      std::vector<VolumePhasor>(1)};
  const ScatteringMatrices s =
      solveScatteringMatrices(0.1, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, p, {{1.0, 1.0, 0.0}}, zero);
  EXPECT_DOUBLE_EQ(s.condition, 1.0);
  for (const auto& row : s.matrices[0])
    for (const Complex& v : row) EXPECT_EQ(v, Complex(0.0));
}

TEST(ScatteringMatrices, Refusals) {
  const std::array<ComplexVector, 2> good{ComplexVector{1.0, 0.0, 0.0},
                                          ComplexVector{0.0, 1.0, 0.0}};
  const std::vector<glm::dvec3> one{{1.0, 0.0, 0.0}};
  const std::array<std::vector<VolumePhasor>, 2> zero{std::vector<VolumePhasor>(1),
                                                      std::vector<VolumePhasor>(1)};
  std::array<std::vector<VolumePhasor>, 2> radial = zero;
  // The x part lies along the single direction in `one`. At 1e-7 of the field it is about ten
  // times the limit that checkTransverse is held to further down.
  radial[0][0].electric = {1e-7, 1.0, 0.0};
  std::array<std::vector<VolumePhasor>, 2> nanMagnetic = zero;
  nanMagnetic[1][0].magnetic[2] = Complex(std::nan(""), 0.0);
  struct Case {
    const char* name;
    double wavelength = 0.1;
    glm::dvec3 centre{0.0, 0.0, 0.0};
    glm::dvec3 incident{0.0, 0.0, 1.0};
    std::array<ComplexVector, 2> pol;
    std::vector<glm::dvec3> dirs;
    std::array<std::vector<VolumePhasor>, 2> fields;
    const char* refusal;
  };
  // A row spoils the input it is named after and keeps the others valid, so the message identifies
  // the check that stopped the call. With "no directions" the counts agree at zero and are still
  // refused; with "record count" two directions meet one record per channel.
  const Case cases[] = {
      {"zero incidence",
       0.1,
       {},
       {0.0, 0.0, 0.0},
       good,
       one,
       zero,
       "invalid: Invalid scattering direction"},
      {"wavelength",
       0.0,
       {},
       {0.0, 0.0, 1.0},
       good,
       one,
       zero,
       "invalid: Invalid scattering wavelength"},
      {"centre",
       0.1,
       {std::nan(""), 0.0, 0.0},
       {0.0, 0.0, 1.0},
       good,
       one,
       zero,
       "invalid: Invalid scattering phase center"},
      {"no directions",
       0.1,
       {},
       {0.0, 0.0, 1.0},
       good,
       {},
       {},
       "invalid: Scattering observation count mismatch or budget exceeded"},
      {"record count",
       0.1,
       {},
       {0.0, 0.0, 1.0},
       good,
       {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
       zero,
       "invalid: Scattering observation count mismatch or budget exceeded"},
      {"tiny amplitude",
       0.1,
       {},
       {0.0, 0.0, 1.0},
       {ComplexVector{1e-151, 0.0, 0.0}, good[1]},
       one,
       zero,
       "invalid: Invalid incident channel amplitude"},
      {"longitudinal",
       0.1,
       {},
       {0.0, 0.0, 1.0},
       {ComplexVector{1.0, 0.0, 1e-7}, good[1]},
       one,
       zero,
       "invalid: Scattering field is not transverse to its declared direction"},
      {"parallel",
       0.1,
       {},
       {0.0, 0.0, 1.0},
       {good[0], ComplexVector{kI, 0.0, 0.0}},
       one,
       zero,
       "invalid: Incident scattering channels are singular or ill-conditioned"},
      {"zero direction",
       0.1,
       {},
       {0.0, 0.0, 1.0},
       good,
       {{0.0, 0.0, 0.0}},
       zero,
       "invalid: Invalid scattering direction"},
      {"radial far field",
       0.1,
       {},
       {0.0, 0.0, 1.0},
       good,
       one,
       radial,
       "invalid: Scattering field is not transverse to its declared direction"},
      {"nonfinite magnetic",
       0.1,
       {},
       {0.0, 0.0, 1.0},
       good,
       one,
       nanMagnetic,
       "invalid: Nonfinite scattering field"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf([&] {
                solveScatteringMatrices(c.wavelength, c.centre, c.incident, c.pol, c.dirs,
                                        c.fields);
              }),
              c.refusal)
        << c.name;
  // Directions and records agree at 4097 each, so this refusal comes from the budget and not from
  // a count mismatch.
  EXPECT_EQ(refusalOf([&] {
              solveScatteringMatrices(
                  0.1, {}, {0.0, 0.0, 1.0}, good, std::vector<glm::dvec3>(4097, {1.0, 0.0, 0.0}),
                  {std::vector<VolumePhasor>(4097), std::vector<VolumePhasor>(4097)});
            }),
            "invalid: Scattering observation count mismatch or budget exceeded");
  std::array<std::vector<VolumePhasor>, 2> huge = zero;
  // Both inputs are finite, but the response scales as field over amplitude: 1e300 / 1e-10 =
  // 1e310, beyond the largest double of about 1.8e308.
  huge[0][0].electric = {0.0, 1e300, 0.0};
  EXPECT_EQ(refusalOf([&] {
              solveScatteringMatrices(
                  0.1, {}, {0.0, 0.0, 1.0},
                  {ComplexVector{1e-10, 0.0, 0.0}, ComplexVector{0.0, 1e-10, 0.0}}, one, huge);
            }),
            "runtime: Scattering response overflows numerical range");
}

TEST(ScatteringMatrices, TransverseCheckOnTheBorder) {
  const glm::dvec3 z(0.0, 0.0, 1.0);
  // A zero field has no relative longitudinal part; the result must be 0 and not the NaN of 0 / 0.
  EXPECT_EQ(checkTransverse({0.0, 0.0, 0.0}, z), 0.0);
  // The return value is the longitudinal share of the field. The offending component is purely
  // imaginary, so a check of real parts alone would miss it.
  EXPECT_NEAR(checkTransverse({1.0, 0.0, Complex(0.0, 0.9e-8)}, z), 0.9e-8, 1e-20);
  EXPECT_THROW(checkTransverse({1.0, 0.0, Complex(0.0, 1.1e-8)}, z), std::invalid_argument);
  // |3 + 4i| = 5 and |12i| = 12, so the length is sqrt(25 + 144) = 13.
  EXPECT_DOUBLE_EQ(fieldMagnitude({Complex(3.0, 4.0), 0.0, Complex(0.0, 12.0)}), 13.0);
  // Each component fits in a double, but the length, about 2.1e308, does not.
  EXPECT_EQ(messageOf([] {
              fieldMagnitude({1.5e308, 1.5e308, 0.0});
            }),
            "Scattering field magnitude exceeds numerical range");
}

}  // namespace
}  // namespace pelk
