/*
 * Pins down how a box surface is cut into cells and how power is summed over them. The first tests
 * fix the cell order, geometry and accepted bounds of quadrature(), on which a field vector
 * depends because phasor i belongs to cell i. The later ones check the validation of such vectors,
 * then the net power through a closed box and the time-averaged flux at a point, against plane
 * waves and a dipole whose power is known analytically.
 */
#include "studies/surface_quadrature.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "message_of.hpp"
#include "studies/dipole_fields.hpp"

namespace pelk {
namespace {

using test::Complex;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kWavelengthM = 0.125;
const double kWavenumber = 2.0 * std::numbers::pi / kWavelengthM;

TEST(SurfaceQuadrature, CellsRunFaceByFaceAlongTheNextAxisFirst) {
  // Sides of 1, 2 and 3 m give each pair of faces its own cell area: 0.5 x 0.75 = 0.375 on x, 0.25
  // x 0.75 = 0.1875 on y and 0.25 x 0.5 = 0.125 on z. Swapped axes would therefore show.
  const VolumeSurface surface{{0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}, 4};
  const std::vector<SurfaceCell> cells = surface.quadrature();
  ASSERT_EQ(cells.size(), 96u);
  struct Case {
    std::size_t index;
    glm::dvec3 position, normal;
    double area;
  };
  // Faces come as -x, +x, -y, +y, -z, +z with 16 cells each, and within a face the next axis in
  // the cycle x, y, z, x runs fastest. Index 33 is 2 x 16 + 1: face -y, second step along z, hence
  // z = 1.125 with x still at 0.125. On the z faces x runs first, as 64 and 65 show. Stored field
  // vectors follow this order, so changing it would pair phasors with the wrong cells.
  const Case cases[] = {
      {0, {0.0, 0.25, 0.375}, {-1, 0, 0}, 0.375},  {1, {0.0, 0.75, 0.375}, {-1, 0, 0}, 0.375},
      {4, {0.0, 0.25, 1.125}, {-1, 0, 0}, 0.375},  {16, {1.0, 0.25, 0.375}, {1, 0, 0}, 0.375},
      {32, {0.125, 0.0, 0.375}, {0, -1, 0}, 0.1875}, {33, {0.125, 0.0, 1.125}, {0, -1, 0}, 0.1875},
      {48, {0.125, 2.0, 0.375}, {0, 1, 0}, 0.1875},  {64, {0.125, 0.25, 0.0}, {0, 0, -1}, 0.125},
      {65, {0.375, 0.25, 0.0}, {0, 0, -1}, 0.125},   {95, {0.875, 1.75, 3.0}, {0, 0, 1}, 0.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Exact comparison works because these coordinates and areas are sums of binary fractions such
    // as 1/8 and 1/16.
    EXPECT_EQ(cells[c.index].position, c.position);
    EXPECT_EQ(cells[c.index].normal, c.normal);
    EXPECT_EQ(cells[c.index].area, c.area);
  }
}

TEST(SurfaceQuadrature, IntegratesTheBoxGeometryExactly) {
  // The midpoint rule is exact for linear integrands: the area, the closed-surface sum of n dA
  // and the divergence theorem for r (the integral of n . r is three times the volume).
  const VolumeSurface surface{{-0.5, 1.0, 2.0}, {0.75, 1.5, 4.0}, 7};
  double area = 0.0, flux = 0.0;
  glm::dvec3 normalSum{0.0};
  for (const SurfaceCell& c : surface.quadrature()) {
    area += c.area;
    normalSum += c.area * c.normal;
    flux += c.area * (c.normal.x * c.position.x + c.normal.y * c.position.y +
                      c.normal.z * c.position.z);
  }
  const glm::dvec3 e = surface.high - surface.low;
  EXPECT_NEAR(area, 2.0 * (e.x * e.y + e.y * e.z + e.z * e.x), 1e-12);
  EXPECT_NEAR(glm::length(normalSum), 0.0, 1e-12);
  EXPECT_NEAR(flux, 3.0 * e.x * e.y * e.z, 1e-12);
}

TEST(SurfaceQuadrature, RefusesSubdivisionsBeforeBoundsAndBadBounds) {
  const std::string subdivisions = "Surface quadrature must use 4 to 104 subdivisions per side";
  const std::string bounds = "Invalid volume surface bounds";
  struct Case {
    const char* name;
    VolumeSurface surface;
    std::string message;
  };
  // The first two rows break both rules, and their text shows that subdivisions are judged first.
  // In the last row both corners are finite, but their difference of 3e308 is not, so testing the
  // corners alone would miss it.
  const Case cases[] = {
      {"3 subdivisions with bad bounds", {{0, 0, 0}, {0, 0, 0}, 3}, subdivisions},
      {"105 subdivisions with bad bounds", {{0, 0, 0}, {kNan, 1, 1}, 105}, subdivisions},
      {"104 subdivisions", {{0, 0, 0}, {1, 1, 1}, 104}, ""},
      {"equal corners on z", {{0, 0, 2}, {1, 1, 2}, 4}, bounds},
      {"low above high", {{0, 3, 0}, {1, 1, 1}, 4}, bounds},
      {"corner at plus infinity", {{0, 0, 0}, {1, kInf, 1}, 4}, bounds},
      {"NaN corner", {{kNan, 0, 0}, {1, 1, 1}, 4}, bounds},
      {"extent overflows", {{-1.5e308, 0, 0}, {1.5e308, 1, 1}, 4}, bounds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { c.surface.quadrature(); }), c.message);
  }
}

TEST(SurfaceFields, RefuseWrongCountsAndNonfiniteNumbers) {
  const std::vector<VolumePhasor> good(96);
  struct Case {
    const char* name;
    // The count the check is told to expect. The vector keeps its 96 entries, so a missing phasor
    // is expressed by asking for 97.
    std::size_t cells;
    int corrupt;  // -1 none, else which of the twelve numbers of phasor 5 is broken
    double value;
    std::string message;
  };
  const Case cases[] = {
      {"complete", 96, -1, 0.0, ""},
      {"one phasor missing", 97, -1, 0.0, "Closed volume surface field count mismatch"},
      {"electric x real infinite", 96, 0, kInf, "Nonfinite surface phasor"},
      {"magnetic z imaginary NaN", 96, 11, kNan, "Nonfinite surface phasor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<VolumePhasor> fields = good;
    if (c.corrupt >= 0) {
      // Numbers 0 to 5 are electric and 6 to 11 magnetic; within a vector n / 2 picks the
      // component and an even n the real part. For 11, n is 5, which gives the magnetic z
      // component, imaginary part.
      ComplexVector& v = c.corrupt < 6 ? fields[5].electric : fields[5].magnetic;
      const int n = c.corrupt % 6;
      v[n / 2] = n % 2 == 0 ? Complex(c.value, 0.0) : Complex(0.0, c.value);
    }
    EXPECT_EQ(messageOf([&] { checkSurfaceFields(fields, c.cells); }), c.message);
  }
  const VolumeSurface surface{{0, 0, 0}, {1, 1, 1}, 4};
  // Four subdivisions make 96 cells, so 95 phasors are one short; surfacePower must refuse them
  // rather than read past the end.
  EXPECT_EQ(messageOf([&] { surfacePower(surface, std::vector<VolumePhasor>(95)); }),
            "Closed volume surface field count mismatch");
}

TEST(SurfacePower, PlaneWaveThroughAnEmptyBoxCarriesNoNetPower) {
  const VolumeSurface surface{{0.0, 0.0, 0.0}, {0.3, 0.2, 0.25}, 12};
  const test::PlaneWave wave{{Complex(0.0, 0.0), Complex(1.0, 0.5), Complex(-0.3, 0.2)},
                             {1.0, 0.0, 0.0},
                             kWavenumber};
  const std::vector<VolumePhasor> fields = test::sampleOn(surface, wave);
  // One face alone carries |E|^2 / (2 Z0) per m2; the closed box sums to zero.
  const double facePower = (1.25 + 0.13) / 753.460627336 * 0.2 * 0.25;
  EXPECT_NEAR(surfacePower(surface, fields), 0.0, 1e-12 * facePower);
}

TEST(SurfacePower, DipoleRadiatesItsAnalyticPowerWithSecondOrderConvergence) {
  const test::Dipole dipole{{Complex(1e-3, 0.0), Complex(0.0, 2e-4), Complex(3e-4, -1e-4)},
                            {0.13, 0.16, 0.14},
                            kWavenumber};
  const double exact = dipole.radiatedPower();
  // Zero marks that there is no coarser grid yet, so the order is checked from the second pass on.
  double previous = 0.0;
  for (int n : {8, 16, 32}) {
    SCOPED_TRACE(n);
    const VolumeSurface surface{{0.0, 0.0, 0.0}, {0.3, 0.3, 0.3}, n};
    const double error = std::abs(surfacePower(surface, test::sampleOn(surface, dipole)) - exact);
    // The midpoint rule's error: about (cell / wavelength)^2 of the power.
    const double cell = 0.3 / n;
    // The bound tightens with the grid: at n = 8 the cell is 0.3 wavelengths, allowing 9 percent
    // of the power, and at n = 32 it is 0.075, allowing about 0.56 percent.
    EXPECT_LT(error, exact * std::pow(cell / kWavelengthM, 2));
    if (previous > 0.0) {
      EXPECT_NEAR(std::log2(previous / error), 2.0, 0.1);
    }
    previous = error;
  }
}

TEST(MeanPoyntingFlux, APlaneWaveCarriesHalfItsSquaredAmplitudeOverTheImpedanceAlongItsPath) {
  const double sqrt3 = std::sqrt(3.0);
  struct Case {
    const char* name;
    ComplexVector amplitude;  // transverse to the direction
    glm::dvec3 direction;
    double squaredAmplitude;
  };
  // The squared amplitude is the sum of the squared moduli, worked out by hand. In the oblique
  // case they are 1.25, 1.0625 and 0.5625, and the components add up to zero, which makes the
  // amplitude transverse to (1, 1, 1).
  const Case cases[] = {
      {"linear along +z",
       {Complex(2.0, 0.0), Complex(0.0, 0.0), Complex(0.0, 0.0)},
       {0.0, 0.0, 1.0},
       4.0},
      {"circular along -y",
       {Complex(1.0, 0.0), Complex(0.0, 0.0), Complex(0.0, 1.0)},
       {0.0, -1.0, 0.0},
       2.0},
      {"elliptical and oblique",
       {Complex(1.0, 0.5), Complex(-1.0, 0.25), Complex(0.0, -0.75)},
       {1.0 / sqrt3, 1.0 / sqrt3, 1.0 / sqrt3},
       1.25 + 1.0625 + 0.5625},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::PlaneWave wave{c.amplitude, c.direction, kWavenumber};
    // Anywhere along the wave: the time average does not depend on the phase.
    for (const glm::dvec3& at : {glm::dvec3(0.0), glm::dvec3(0.03, -0.2, 0.07)}) {
      const VolumePhasor p = wave.at(at);
      const glm::dvec3 expected = c.squaredAmplitude / (2.0 * 376.730313668) * c.direction;
      EXPECT_LT(glm::length(meanPoyntingFlux(p.electric, p.magnetic) - expected),
                1e-12 * glm::length(expected));
    }
  }
  // A standing wave: E and H in quadrature carry nothing on average.
  const ComplexVector e{Complex(1.0, 0.0), Complex(0.0, 0.0), Complex(0.0, 0.0)};
  const ComplexVector h{Complex(0.0, 0.0), Complex(0.0, 1.0), Complex(0.0, 0.0)};
  EXPECT_EQ(glm::length(meanPoyntingFlux(e, h)), 0.0);
}
}  // namespace
}  // namespace pelk
