/*
 * Checks layerStackTransmission, which gives the TE and TM reflection and transmission of a plane
 * wave through a stack of wall layers, against closed forms and physical laws. Each test builds
 * layers with test::layer, passes them with a frequency in GHz, the cosine of the incidence angle
 * and a flag that reverses the stack, and compares the single-precision coefficients with double
 * references or bounds. The last test covers the input limits and their two error texts.
 */
#include "materials/layer_stack.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include "builders.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
// Metres per nanosecond pair with frequencies in GHz, so 2 pi f / kC is a wavenumber in rad/m
// without a power of ten: about 50.3 at 2.4 GHz.
constexpr double kC = 0.299792458;  // m/ns

// The arithmetic operators of std::complex need one value type on both sides, so a float
// coefficient is widened before it meets a double reference.
Complex wide(std::complex<float> z) { return {z.real(), z.imag()}; }

// The tolerance holds for the real and the imaginary part separately, so a wrong phase fails even
// when the magnitude is right.
void expectNear(std::complex<float> got, Complex want, double tol) {
  EXPECT_NEAR(got.real(), want.real(), tol);
  EXPECT_NEAR(got.imag(), want.imag(), tol);
}

TEST(LayerStack, EmptyStackIsTransparent) {
  // The flag is true only at cosine 1.0, so both directions are covered.
  for (float cosine : {0.0f, 0.5f, 1.0f}) {
    const LayerStackResponse r = layerStackTransmission({}, 5.0f, cosine, cosine > 0.7f);
    EXPECT_EQ(r.reflectionTE, std::complex<float>(0.0f, 0.0f));
    EXPECT_EQ(r.reflectionTM, std::complex<float>(0.0f, 0.0f));
    EXPECT_EQ(r.transmissionTE, std::complex<float>(1.0f, 0.0f));
    EXPECT_EQ(r.transmissionTM, std::complex<float>(1.0f, 0.0f));
  }
}

TEST(LayerStack, AirLayerIsAPurePhaseDelay) {
  // exp(+j omega t): a path of normal length d c lags by k0 d c.
  const float d = 0.37f;
  for (float cosine : {1.0f, 0.6f}) {
    SCOPED_TRACE(cosine);
    const LayerStackResponse r =
        layerStackTransmission({test::layer(d, 1.0f)}, 2.4f, cosine, false);
    const double k0 = 2.0 * kPi * 2.4 / kC;
    const Complex want = std::exp(Complex(0.0, -k0 * d * cosine));
    expectNear(r.reflectionTE, 0.0, 1e-6);
    expectNear(r.reflectionTM, 0.0, 1e-6);
    expectNear(r.transmissionTE, want, 1e-5);
    expectNear(r.transmissionTM, want, 1e-5);
  }
}

TEST(LayerStack, LosslessSlabAtNormalIncidenceMatchesTheFabryPerotSlab) {
  const double n = 2.0;  // epsilon 4
  const float d = 0.11f;
  const double f = 2.4;
  const LayerStackResponse r = layerStackTransmission({test::layer(d, 4.0f)}, 2.4f, 1.0f, false);

  // Closed form of a slab in air: r12 = (1 - n) / (1 + n), phase delta = k0 n d.
  const double r12 = (1.0 - n) / (1.0 + n);
  // Phase of a full round trip inside the slab, exp(-2j delta), with delta about 11.07 rad and r12
  // = -1/3.
  const Complex e = std::exp(Complex(0.0, -2.0 * (2.0 * kPi * f / kC) * n * d));
  const Complex rSlab = r12 * (1.0 - e) / (1.0 - r12 * r12 * e);
  // The root stands for the single pass exp(-j delta), but it is the principal root: its sign is
  // right only while -delta, reduced by whole turns, lies within a quarter turn of zero. Here
  // -11.07 + 4 pi = 1.50, just below pi / 2, so another thickness or frequency can flip the sign
  // of tSlab.
  const Complex tSlab = (1.0 - r12 * r12) * std::sqrt(e) / (1.0 - r12 * r12 * e);
  expectNear(r.reflectionTE, rSlab, 1e-5);
  expectNear(r.transmissionTE, tSlab, 1e-5);

  for (const auto& [refl, trans] : {std::pair{r.reflectionTE, r.transmissionTE},
                                    std::pair{r.reflectionTM, r.transmissionTM}}) {
    // With air on both sides and no loss, reflected and transmitted power add up to the incident
    // power.
    EXPECT_NEAR(std::norm(wide(refl)) + std::norm(wide(trans)), 1.0, 1e-5);
  }
  expectNear(r.reflectionTM, -wide(r.reflectionTE), 1e-6);
  expectNear(r.transmissionTM, wide(r.transmissionTE), 1e-6);
}

TEST(LayerStack, LosslessStacksConserveEnergyAtOblique) {
  const std::vector<WallLayer> stack = {test::layer(0.0125f, 2.5f), test::layer(0.075f, 1.0f),
                                        test::layer(0.02f, 6.3f)};
  for (float cosine : {1.0f, 0.8f, 0.3f, 0.05f}) {
    SCOPED_TRACE(cosine);
    const LayerStackResponse r = layerStackTransmission(stack, 5.2f, cosine, false);
    EXPECT_NEAR(std::norm(wide(r.reflectionTE)) + std::norm(wide(r.transmissionTE)), 1.0, 1e-5);
    EXPECT_NEAR(std::norm(wide(r.reflectionTM)) + std::norm(wide(r.transmissionTM)), 1.0, 1e-5);
  }
}

TEST(LayerStack, HalfWaveSlabIsTransparentAtNormalIncidence) {
  const double n = std::sqrt(5.3);
  // The round trip is then one full turn, so e in the slab formula is 1 and the factor 1 - e of
  // the reflection vanishes; d is about 27.1 mm.
  const float d = static_cast<float>(kC / 2.4 / (2.0 * n));  // half a wavelength inside
  const LayerStackResponse r = layerStackTransmission({test::layer(d, 5.3f)}, 2.4f, 1.0f, false);
  EXPECT_LT(std::abs(wide(r.reflectionTE)), 1e-4);
  EXPECT_NEAR(std::abs(wide(r.transmissionTE)), 1.0, 1e-5);
}

TEST(LayerStack, TmReflectionVanishesAtTheBrewsterAngle) {
  // tan(theta_B) = n holds at both faces of a lossless slab.
  const double n = 2.0;
  const float cosine = static_cast<float>(std::cos(std::atan(n)));
  const LayerStackResponse r =
      layerStackTransmission({test::layer(0.1f, 4.0f)}, 2.4f, cosine, false);
  EXPECT_LT(std::abs(wide(r.reflectionTM)), 1e-5);
  // TE has no such angle. The bound also rules out a half-wave resonance, which would cancel both
  // polarisations.
  EXPECT_GT(std::abs(wide(r.reflectionTE)), 0.1);
}

TEST(LayerStack, LossesAbsorbAndDecayWithThickness) {
  double previous = 1.0;
  for (float d : {0.05f, 0.1f, 0.2f}) {
    SCOPED_TRACE(d);
    const LayerStackResponse r =
        layerStackTransmission({test::layer(d, 5.3f, 0.08f)}, 2.4f, 0.9f, false);
    const double sum = std::norm(wide(r.reflectionTE)) + std::norm(wide(r.transmissionTE));
    EXPECT_LT(sum, 1.0);
    EXPECT_LT(std::abs(wide(r.transmissionTE)), previous);
    previous = std::abs(wide(r.transmissionTE));
  }
}

TEST(LayerStack, FastDebyeTermActsAsItsStaticStep) {
  // With omega tau << 1 the Debye term adds its full step to the permittivity.
  const LayerStackResponse debye =
      layerStackTransmission({test::layer(0.08f, 3.0f, 0.0f, 2.0f, 1e-7f)}, 2.4f, 0.7f, false);
  // omega tau is 2 pi * 2.4 * 1e-7 = 1.5e-6, so 3 + 2 / (1 + j omega tau) is 5 well within the
  // tolerance.
  const LayerStackResponse plain =
      layerStackTransmission({test::layer(0.08f, 5.0f)}, 2.4f, 0.7f, false);
  expectNear(debye.reflectionTE, wide(plain.reflectionTE), 1e-5);
  expectNear(debye.transmissionTM, wide(plain.transmissionTM), 1e-5);
  // A slow pole is lossy at the carrier: energy goes into the wall.
  const LayerStackResponse slow =
      layerStackTransmission({test::layer(0.08f, 3.0f, 0.0f, 2.0f, 0.066f)}, 2.4f, 1.0f, false);
  // Here omega tau is about 1 and the term is close to 2 / (1 + j) = 1 - j, whose imaginary part
  // is the loss.
  EXPECT_LT(std::norm(wide(slow.reflectionTE)) + std::norm(wide(slow.transmissionTE)), 0.99);
}

TEST(LayerStack, ReverseKeepsTransmissionOfAsymmetricStacks) {
  const std::vector<WallLayer> symmetric = {test::layer(0.0125f, 2.5f, 0.015f),
                                            test::layer(0.075f, 1.0f),
                                            test::layer(0.0125f, 2.5f, 0.015f)};
  const LayerStackResponse a = layerStackTransmission(symmetric, 2.4f, 0.8f, false);
  const LayerStackResponse b = layerStackTransmission(symmetric, 2.4f, 0.8f, true);
  // The stack reads the same from both sides, so the results must be equal to the last bit.
  EXPECT_EQ(a.reflectionTE, b.reflectionTE);
  EXPECT_EQ(a.transmissionTM, b.transmissionTM);

  const std::vector<WallLayer> asymmetric = {test::layer(0.1f, 4.0f, 0.035f),
                                             test::layer(0.02f, 2.0f, 0.008f)};
  const LayerStackResponse f = layerStackTransmission(asymmetric, 2.4f, 0.8f, false);
  const LayerStackResponse r = layerStackTransmission(asymmetric, 2.4f, 0.8f, true);
  // Reciprocity: the same transmission either way, not the same reflection.
  expectNear(f.transmissionTE, wide(r.transmissionTE), 1e-6);
  expectNear(f.transmissionTM, wide(r.transmissionTM), 1e-6);
  // If the flag were ignored, the transmission checks above would still pass; this one would not.
  EXPECT_GT(std::abs(wide(f.reflectionTE) - wide(r.reflectionTE)), 1e-3);
}

TEST(LayerStack, GrazingIncidenceIsFinite) {
  const LayerStackResponse r =
      layerStackTransmission({test::layer(0.1f, 4.0f, 0.035f)}, 2.4f, 0.0f, false);
  // Cosine 0 is the inclusive end of the accepted range, so it must give numbers and not the
  // result of a division by zero.
  for (std::complex<float> z : {r.reflectionTE, r.reflectionTM, r.transmissionTE, r.transmissionTM}) {
    EXPECT_TRUE(std::isfinite(z.real()) && std::isfinite(z.imag()));
  }
  // Near grazing the wall reflects almost everything.
  EXPECT_GT(std::abs(wide(r.reflectionTE)), 0.99);
}

TEST(LayerStack, InvalidInputIsRefused) {
  const char* const stackError = "Invalid RF layer frequency, incidence or stack";
  const char* const layerError = "Invalid passive RF layer";
  const WallLayer good = test::layer(0.1f, 4.0f);
  struct Case {
    const char* name;
    std::vector<WallLayer> layers;
    float frequency;
    float cosine;
    const char* message;
  };
  // Frequency and cosine are checked even for an empty stack, and a bad layer is found behind a
  // good one. A relaxation time of 0 is refused although the Debye step is 0 too.
  const Case cases[] = {
      {"nine layers", std::vector<WallLayer>(9, good), 2.4f, 1.0f, stackError},
      {"cosine 1.01", {good}, 2.4f, 1.01f, stackError},
      {"cosine -0.1", {good}, 2.4f, -0.1f, stackError},
      {"cosine NaN", {}, 2.4f, NAN, stackError},
      {"frequency 0", {}, 0.0f, 1.0f, stackError},
      {"frequency infinite", {good}, INFINITY, 1.0f, stackError},
      {"epsilon 0.9", {good, test::layer(0.1f, 0.9f)}, 2.4f, 1.0f, layerError},
      {"tau 0", {test::layer(0.1f, 4.0f, 0.0f, 0.0f, 0.0f)}, 2.4f, 1.0f, layerError},
      {"thickness 0", {test::layer(0.0f, 4.0f)}, 2.4f, 1.0f, layerError},
      {"negative sigma", {test::layer(0.1f, 4.0f, -0.01f)}, 2.4f, 1.0f, layerError},
      {"negative Debye step", {test::layer(0.1f, 4.0f, 0.0f, -1.0f)}, 2.4f, 1.0f, layerError},
      {"NaN epsilon", {test::layer(0.1f, NAN)}, 2.4f, 1.0f, layerError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty when nothing is thrown, and the comparison below then fails.
    std::string message;
    try {
      layerStackTransmission(c.layers, c.frequency, c.cosine, false);
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
  }
  // Eight layers are allowed.
  EXPECT_NO_THROW(layerStackTransmission(std::vector<WallLayer>(8, good), 2.4f, 1.0f, false));
}

}  // namespace
}  // namespace pelk
