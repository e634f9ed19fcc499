#include "field2d/scattering_pattern.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "field2d/scattering_study.hpp"

namespace pelk {
namespace {

using C = std::complex<double>;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A closed rectangle of half sides hx, hy around c.
std::vector<ContourSample> rectangle(glm::vec2 c, float hx, float hy, double spacing) {
  std::vector<ContourSample> s;
  appendContourSide(s, spacing, c + glm::vec2(0, -hy), {1, 0}, {0, -1}, hx, 0);
  appendContourSide(s, spacing, c + glm::vec2(0, hy), {1, 0}, {0, 1}, hx, 1);
  appendContourSide(s, spacing, c + glm::vec2(-hx, 0), {0, 1}, {-1, 0}, hy, 2);
  appendContourSide(s, spacing, c + glm::vec2(hx, 0), {0, 1}, {1, 0}, hy, 3);
  return s;
}

// The outgoing fields of in-phase line sources, exp(-i w t): Ez = sum H0(k r) with the in-plane
// components Faraday's law gives.
std::vector<ContourPhasor> lineSources(const std::vector<ContourSample>& contour,
                                       const std::vector<glm::dvec2>& sources, double k) {
  std::vector<ContourPhasor> out;
  for (const ContourSample& s : contour) {
    ContourPhasor X;
    for (const glm::dvec2 q : sources) {
      const glm::dvec2 d = glm::dvec2(s.x, s.y) - q;
      const double r = std::hypot(d.x, d.y);
      const C h0(std::cyl_bessel_j(0.0, k * r), std::cyl_neumann(0.0, k * r));
      const C h1(std::cyl_bessel_j(1.0, k * r), std::cyl_neumann(1.0, k * r));
      X.z += h0;
      X.x += C(0, 1) * h1 * (d.y / r);
      X.y += -C(0, 1) * h1 * (d.x / r);
    }
    out.push_back(X);
  }
  return out;
}

TEST(ScatteringPattern, TheCircleIsFarFromTheContour) {
  // A contour box of 4 m x 1 m, diagonal 4.12 m.
  const std::vector<ContourSample> box = rectangle({3.0f, -1.0f}, 2.0f, 0.5f, 0.05);
  const std::vector<ContourPhasor> fields = lineSources(box, {{3.0, -1.0}}, kTwoPi / 2.0);
  struct Case {
    double wavelength, radius;
  };
  for (const Case c : {Case{0.125, 2.0 * 17.0 / 0.125}, Case{2.0, 20.0}}) {
    SCOPED_TRACE(c.wavelength);
    const OutgoingPattern p = outgoingScatteringPattern(box, fields, c.wavelength);
    EXPECT_NEAR(p.radius, c.radius, 1e-3 * c.radius);
    EXPECT_NEAR(p.centre.x, 3.0f, 1e-5);
    EXPECT_NEAR(p.centre.y, -1.0f, 1e-5);
    EXPECT_EQ(p.values.size(), 180u);
  }
}

// Two in-phase line sources half a wavelength apart along x radiate nothing along their axis and
// most across it, and the power through the far circle is the power through the contour.
TEST(ScatteringPattern, APairOfSourcesRadiatesAcrossItsAxis) {
  const double lambda = 0.5, k = kTwoPi / lambda;
  const std::vector<ContourSample> box = rectangle({0.0f, 0.0f}, 0.6f, 0.4f, lambda / 40.0);
  const std::vector<ContourPhasor> fields = lineSources(box, {{-0.125, 0.0}, {0.125, 0.0}}, k);
  const OutgoingPattern p = outgoingScatteringPattern(box, fields, lambda);
  const std::vector<float> db = patternLevelsDb(p.values);
  ASSERT_EQ(db.size(), 181u);
  EXPECT_EQ(db.front(), db.back());
  const std::vector<float> silent = patternLevelsDb({C(2, 0), C(0, 0)});
  EXPECT_EQ(silent, (std::vector<float>{0.0f, kPatternFloorDb, 0.0f}));
  // On the axis the two waves cancel but for the 1/sqrt(r) of their different distances.
  EXPECT_LT(db[0], -40.0f);   // 0 degrees
  EXPECT_LT(db[90], -40.0f);  // 180 degrees
  EXPECT_NEAR(db[45], 0.0f, 0.01f);     // 90 degrees: the strongest direction
  EXPECT_NEAR(db[135], 0.0f, 0.01f);
  // The array factor cos(pi/2 cos(theta)) between them.
  EXPECT_NEAR(db[15], 20.0 * std::log10(std::cos(std::numbers::pi / 2.0 * std::cos(kTwoPi * 30.0 / 360.0))),
              0.1);
  const double contourFlux = closedContourFlux(box, std::vector<ContourPhasor>(box.size()), fields).totalFlux;
  EXPECT_NEAR(p.farCircleFlux, contourFlux, 0.01 * contourFlux);
}

TEST(ScatteringPattern, TheCsvListsEveryDirectionWithTheMeasurementsQuality) {
  FieldScatteringState s;
  s.settings.wavelength = 1.25f;
  s.settings.transverseElectric = true;
  s.fieldDrift = 0.0125;
  s.unexplainedAc = 2e-5;
  s.patternCentre = {1.5f, -2.0f};
  s.patternRadius = 20.0;
  for (int j = 0; j < 180; ++j) s.pattern.push_back(C(0.1 * j, -0.5));
  s.patternDb = patternLevelsDb(s.pattern);
  const std::string csv = scatteredPatternCsv(s);
  std::istringstream lines(csv);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r');
    line.pop_back();
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 181u);
  EXPECT_EQ(rows[0],
            "angle_deg,receiver_x_m,receiver_y_m,scalar_real,scalar_imag,relative_db,radius_m,"
            "wavelength_m,model,polarization,scalar_units,time_convention,field_drift,"
            "unexplained_ac");
  // Single-precision values are written as the doubles they widen to.
  EXPECT_EQ(rows[1], "0,21.5,-2,0,-0.5," + fmt::format("{:.12g}", double(s.patternDb[0])) +
                         ",20,1.25,2D_air_scattered,TEz,relative,exp_minus_i_omega_t,0.0125,2e-05");
  EXPECT_EQ(rows[46].substr(0, rows[46].find(',')), "90");
  EXPECT_EQ(rows[180].substr(0, rows[180].find(',')), "358");
  s.settings.transverseElectric = false;
  s.settings.calibratedLine = true;
  EXPECT_NE(scatteredPatternCsv(s).find(",TMz,V_per_m,"), std::string::npos);
}

}  // namespace
}  // namespace pelk
