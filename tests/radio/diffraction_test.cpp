#include "radio/diffraction.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "message_of.hpp"

namespace pelk {
namespace {

constexpr double kPi = 3.14159265358979323846;
using Complex = std::complex<double>;

// Independent reference: with the contour turned by -pi/4,
// G(nu) = (1/sqrt 2) x integral over u >= 0 of exp(-pi u^2 / 2 - pi nu e^(i pi/4) u),
// evaluated with 20-point Gauss-Legendre panels in long double.
struct GaussLegendre {
  long double x[20];
  long double w[20];
  GaussLegendre() {
    const int n = 20;
    for (int i = 0; i < n; ++i) {
      long double z = std::cos(kPi * (i + 0.75L) / (n + 0.5L));
      long double dp = 0.0L;
      for (int it = 0; it < 100; ++it) {
        long double p0 = 1.0L, p1 = z;
        for (int k = 2; k <= n; ++k) {
          const long double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = n * (z * p1 - p0) / (z * z - 1.0L);
        const long double dz = p1 / dp;
        z -= dz;
        if (std::fabs(dz) < 1e-19L) break;
      }
      x[i] = z;
      w[i] = 2.0L / ((1.0L - z * z) * dp * dp);
    }
  }
};

Complex referenceFresnel(double nu) {
  static const GaussLegendre rule;
  using LC = std::complex<long double>;
  const long double scale = 1.0L / (1.0L + nu);  // decay length of the integrand
  const LC rate = LC(kPi * nu / std::sqrt(2.0L), kPi * nu / std::sqrt(2.0L));
  LC sum = 0.0L;
  const long double panel = 0.25L * scale;
  for (int p = 0; p < 200; ++p) {
    const long double lo = p * panel;
    for (int k = 0; k < 20; ++k) {
      const long double u = lo + panel * (rule.x[k] + 1.0L) / 2.0L;
      sum += rule.w[k] * panel / 2.0L * std::exp(-LC(kPi * u * u / 2.0L) - rate * u);
    }
  }
  sum /= std::sqrt(2.0L);
  return {static_cast<double>(sum.real()), static_cast<double>(sum.imag())};
}

TEST(Diffraction, ShadowSideFresnelMatchesTheIntegral) {
  EXPECT_EQ(shadowSideFresnel(0.0), Complex(0.5, 0.0));
  const Complex one = shadowSideFresnel(1.0);
  EXPECT_NEAR(one.real(), 0.1708, 1e-4);
  EXPECT_NEAR(one.imag(), -0.1091, 1e-4);

  double worst = 0.0;
  for (double nu = 1e-6; nu < 2000.0; nu *= 1.07) {
    worst = std::max(worst, std::abs(shadowSideFresnel(nu) - referenceFresnel(nu)));
  }
  EXPECT_LT(worst, 4e-12);

  // Far in the shadow G decays like (1 - i) / (2 pi nu).
  const double big = 1e6;
  const Complex asymptote = Complex(1.0, -1.0) / (2.0 * kPi * big);
  EXPECT_NEAR(std::abs(shadowSideFresnel(big) - asymptote) / std::abs(asymptote), 0.0, 1e-9);
  EXPECT_TRUE(std::isfinite(std::abs(shadowSideFresnel(1e300))));

  for (double bad : {-1e-12, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(messageOf([&] { shadowSideFresnel(bad); }), "Invalid shadow-side Fresnel parameter");
  }
}

TEST(Diffraction, ShaderIncludeCarriesTheSameSeries) {
  std::ifstream in(std::string(PELK_SOURCE_DIR) + "/shaders/diffraction_coefficients.glsl");
  ASSERT_TRUE(in) << "shaders/diffraction_coefficients.glsl is missing";
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const std::regex pair(R"(vec2\(\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\))");
  std::vector<Complex> values;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), pair);
       it != std::sregex_iterator(); ++it) {
    values.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  }
  // The table comes first in the file; the function's own vec2 constants follow it.
  ASSERT_GE(values.size(), static_cast<std::size_t>(kShadowSideFresnelTerms));
  for (int k = 0; k < kShadowSideFresnelTerms; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(static_cast<float>(values[k].real()),
              static_cast<float>(kShadowSideFresnelSeries[k].real()));
    EXPECT_EQ(static_cast<float>(values[k].imag()),
              static_cast<float>(kShadowSideFresnelSeries[k].imag()));
  }
  EXPECT_NEAR(kShadowSideFresnelSeries[0].real(), 0.336722072280936, 1e-15);
  EXPECT_NEAR(kShadowSideFresnelSeries[0].imag(), -0.13947484908913732, 1e-15);
}

TEST(Diffraction, EdgeGeometryAndKnifeEdgeLoss) {
  const glm::dvec3 a{-5.0, 0.0, 3.0};
  const glm::dvec3 b{5.0, 0.0, 3.0};
  const double lambda = 0.125;

  // Symmetric about the middle of the edge, line of sight under the edge.
  const EdgeDiffraction under = edgeDiffraction({-2.0, -4.0, 1.0}, {2.0, 4.0, 1.0}, a, b, lambda);
  ASSERT_TRUE(under.valid);
  EXPECT_NEAR(glm::length(under.point - glm::dvec3(0.0, 0.0, 3.0)), 0.0, 1e-12);
  const double d1 = std::sqrt(4.0 + 16.0 + 4.0);
  EXPECT_NEAR(under.d1, d1, 1e-12);
  EXPECT_NEAR(under.d2, d1, 1e-12);
  EXPECT_NEAR(under.excess, 2.0 * d1 - std::sqrt(16.0 + 64.0), 1e-12);
  EXPECT_NEAR(under.nu, 2.0 * std::sqrt(under.excess / lambda), 1e-12);
  EXPECT_GT(under.knifeEdgeLossDb, 6.03);

  // The edge on the line of sight: no excess, nu = 0, about 6.03 dB.
  const EdgeDiffraction grazing = edgeDiffraction({-2.0, -4.0, 3.0}, {2.0, 4.0, 3.0}, a, b, lambda);
  ASSERT_TRUE(grazing.valid);
  EXPECT_NEAR(grazing.excess, 0.0, 1e-15);
  EXPECT_NEAR(grazing.nu, 0.0, 1e-7);
  EXPECT_NEAR(grazing.knifeEdgeLossDb, 6.9 + 20.0 * std::log10(std::sqrt(1.01) - 0.1), 1e-6);
  EXPECT_NEAR(grazing.knifeEdgeLossDb, 6.03, 0.01);

  // A few metres of excess give a loss that grows like 20 log10(nu) + 13 dB.
  const EdgeDiffraction deep = edgeDiffraction({0.0, -1.0, 0.0}, {0.0, 1.0, 0.0}, a, b, lambda);
  EXPECT_NEAR(deep.knifeEdgeLossDb, 13.0 + 20.0 * std::log10(deep.nu), 0.2);

  // The touching point would lie beyond the end of the edge: no clamping.
  EXPECT_FALSE(edgeDiffraction({6.0, -1.0, 0.0}, {7.0, 1.0, 0.0}, a, b, lambda).valid);
  EXPECT_FALSE(edgeDiffraction({0.0, 0.0, 3.0}, {1.0, 1.0, 0.0}, a, b, lambda).valid);

  EXPECT_EQ(messageOf([&] {
              edgeDiffraction({0, 0, 0}, {1, 1, 1}, a, b, 0.0);
            }),
            "Invalid edge geometry or wavelength");
  EXPECT_EQ(messageOf([&] {
              edgeDiffraction({0, std::nan(""), 0}, {1, 1, 1}, a, b, 1.0);
            }),
            "Invalid edge geometry or wavelength");
  EXPECT_EQ(messageOf([&] {
              edgeDiffraction({0, 0, 0}, {1, 1, 1}, a, a, 1.0);
            }),
            "Degenerate diffraction edge");
}

// A screen in the plane y = 0 hanging below its edge along x at z = 3.
struct Screen {
  glm::dvec3 source{0.0, -4.0, 1.0};
  glm::dvec3 receiver{0.0, 5.0, 1.5};
  glm::dvec3 edge{1.0, 0.0, 0.0};
  double k = 2.0 * kPi / 0.125;

  // In the plane x = 0 the diffraction point is the edge point above the origin.
  glm::dvec3 point() const { return {0.0, 0.0, 3.0}; }
};

TEST(Diffraction, HalfPlaneFormsAgreeInTheShadow) {
  const Screen s;
  const DiffractionCoefficients utd =
      halfPlaneDiffraction(s.source, s.receiver, s.point(), s.edge, s.k);
  const DiffractionCoefficients fresnel =
      horizontalScreenDiffraction(s.source, s.receiver, s.point(), s.edge, s.k);
  ASSERT_TRUE(utd.valid);
  ASSERT_TRUE(fresnel.valid);
  // Both are ratios to the free-space field over the unfolded path.
  EXPECT_NEAR(std::abs(utd.ds) / std::abs(fresnel.ds), 1.0, 0.02);
  EXPECT_NEAR(std::abs(utd.dh) / std::abs(fresnel.dh), 1.0, 0.02);
  // Deep in the shadow of a perfect screen both coefficients are far below the direct field.
  EXPECT_LT(std::abs(fresnel.ds), 0.1);
  EXPECT_LT(std::abs(fresnel.dh), 0.1);

  // Off the diffraction cone, or the receiver above the edge for the Fresnel form: invalid.
  EXPECT_FALSE(
      halfPlaneDiffraction(s.source, s.receiver + glm::dvec3(1.0, 0.0, 0.0), s.point(), s.edge, s.k)
          .valid);
  EXPECT_FALSE(
      horizontalScreenDiffraction(s.source, {0.0, 5.0, 4.0}, s.point(), s.edge, s.k).valid);
}

TEST(Diffraction, HalfPlaneNeedsDistanceFromTheEdge) {
  // kL = k s s' / (s + s') with sin beta0 = 1; put it just below and just above 3.
  const glm::dvec3 q{0.0, 0.0, 3.0};
  const glm::dvec3 e{1.0, 0.0, 0.0};
  const glm::dvec3 source{0.0, -1.0, 3.0 - 1.0};
  const glm::dvec3 receiver{0.0, 1.0, 3.0 - 1.0};
  const double l = std::sqrt(2.0) / 2.0;
  const double kAtThree = 3.0 / l;
  EXPECT_FALSE(halfPlaneDiffraction(source, receiver, q, e, kAtThree * (1.0 - 1e-9)).valid);
  EXPECT_TRUE(halfPlaneDiffraction(source, receiver, q, e, kAtThree * (1.0 + 1e-9)).valid);

  EXPECT_EQ(messageOf([&] {
              halfPlaneDiffraction(source, receiver, q, {0.0, 0.6, 0.8}, 1.0);
            }),
            "Invalid half-plane axis or wavenumber");
  EXPECT_EQ(messageOf([&] {
              halfPlaneDiffraction(source, receiver, q, {1.0, 0.1, 0.0}, 1.0);
            }),
            "Wedge directions must be unit vectors");
  EXPECT_EQ(messageOf([&] {
              halfPlaneDiffraction({0, std::nan(""), 0}, receiver, q, e, 1.0);
            }),
            "Nonfinite half-plane geometry");
  EXPECT_EQ(messageOf([&] { horizontalScreenDiffraction(source, receiver, q, e, -1.0); }),
            "Invalid horizontal screen edge or wavenumber");
}

TEST(Diffraction, WedgeCoefficients) {
  const DiffractionCoefficients flat = pecWedgeCoefficients(1.0, 0.5, 0.7, 50.0, 2.0, 1.0);
  EXPECT_TRUE(flat.valid);
  EXPECT_EQ(flat.ds, Complex(0.0));
  EXPECT_EQ(flat.dh, Complex(0.0));

  // Soft coefficients vanish on the faces of the wedge (phi' -> 0), hard ones do not.
  const DiffractionCoefficients nearFace = pecWedgeCoefficients(1.5, 2.0, 1e-6, 50.0, 2.0, 1.0);
  EXPECT_LT(std::abs(nearFace.ds), 1e-5 * std::abs(nearFace.dh));

  for (auto bad : {std::array<double, 6>{0.9, 1.0, 1.0, 1.0, 1.0, 1.0},
                   std::array<double, 6>{2.0, 2.0 * kPi, 1.0, 1.0, 1.0, 1.0},
                   std::array<double, 6>{2.0, 1.0, 1.0, 1.0, 1.0, 0.0},
                   std::array<double, 6>{2.0, 1.0, 1.0, 1.0, std::nan(""), 1.0}}) {
    EXPECT_EQ(
        messageOf([&] { pecWedgeCoefficients(bad[0], bad[1], bad[2], bad[3], bad[4], bad[5]); }),
        "Invalid exterior PEC wedge parameters");
  }

  // Exactly on a boundary the term is 0; next to it the series keeps it finite and close to its
  // one-sided limit.
  EXPECT_EQ(utdCotangentTerm(-kPi, 1, 2.0, 40.0), Complex(0.0));
  const Complex justOff = utdCotangentTerm(-kPi + 1e-8, 1, 2.0, 40.0);  // series side
  const Complex near = utdCotangentTerm(-kPi + 1e-6, 1, 2.0, 40.0);
  EXPECT_TRUE(std::isfinite(justOff.real()) && std::isfinite(justOff.imag()));
  EXPECT_NEAR(std::abs(justOff - near), 0.0, 3e-4);
  EXPECT_GT(std::abs(justOff), 0.1);
}

TEST(Diffraction, WedgeFieldProjection) {
  const glm::dvec3 e{0.0, 0.0, 1.0};
  const glm::dvec3 si{1.0, 0.0, 0.0};
  const glm::dvec3 sd{0.0, 1.0, 0.0};
  const DiffractionCoefficients c{{0.2, 0.1}, {-0.3, 0.0}, true};
  // A field along the edge is soft: it leaves along the edge scaled by Ds.
  const ComplexVector soft = wedgeDiffraction(c, e, si, sd, {0.0, 0.0, Complex(0.0, 2.0)});
  EXPECT_NEAR(std::abs(soft[2] - c.ds * Complex(0.0, 2.0)), 0.0, 1e-15);
  EXPECT_EQ(soft[0], Complex(0.0));
  // A field across the edge is hard.
  const ComplexVector hard = wedgeDiffraction(c, e, si, sd, {0.0, 1.0, 0.0});
  EXPECT_NEAR(std::abs(hard[0]) + std::abs(hard[1]), std::abs(c.dh), 1e-15);
  EXPECT_EQ(hard[2], Complex(0.0));
  EXPECT_EQ(wedgeDiffraction(c, e, si, sd, {}), ComplexVector{});

  struct Case {
    const char* name;
    glm::dvec3 si, sd;
    ComplexVector ei;
    const char* message;
  };
  const Case cases[] = {
      {"off the cone",
       si,
       {0.0, 0.6, 0.8},
       {0.0, 0.0, 1.0},
       "Directions do not share a diffraction cone"},
      {"axial", e, e, {1.0, 0.0, 0.0}, "Axial diffraction direction is singular"},
      {"longitudinal", si, sd, {1e-6, 0.0, 1.0}, "Incident wedge field must be transverse"},
      {"nonfinite", si, sd, {0.0, std::nan(""), 0.0}, "Nonfinite incident wedge field"},
      {"not unit", {2.0, 0.0, 0.0}, sd, {0.0, 0.0, 1.0}, "Wedge directions must be unit vectors"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(messageOf([&] { wedgeDiffraction(c, e, k.si, k.sd, k.ei); }), k.message);
  }
}

}  // namespace
}  // namespace pelk
