/*
 * Checks the arithmetic that treats radiated power as a quadratic form of two complex channel
 * amplitudes. Random phasors on a box surface supply a reference power, against which the form
 * built from superposed fields is compared for several mixes. A second group takes such forms
 * directly as a power and a reference, and compares the closed bound on their ratio with a scan.
 * The remaining cases pin down the refusals, whose text starts with the category of the error.
 */
#include "studies/channel_power.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "message_of.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

// The phasors obey no field equation, and need not: the identity under test is algebraic and holds
// for arbitrary vectors.
std::vector<VolumePhasor> randomFields(std::size_t n, std::mt19937& rng) {
  std::normal_distribution<double> g;
  std::vector<VolumePhasor> f(n);
  for (VolumePhasor& p : f)
    for (int i = 0; i < 3; ++i) {
      p.electric[i] = Complex(g(rng), g(rng));
      p.magnetic[i] = Complex(g(rng), g(rng));
    }
  return f;
}

// The form built from four superpositions gives the power of every other mix of the channels.
TEST(ChannelPower, SuperposedFormReproducesEveryMix) {
  std::mt19937 rng(7);
  const VolumeSurface surface{{0.0, 0.0, 0.0}, {0.3, 0.2, 0.25}, 4};
  const std::size_t n = surface.quadrature().size();
  const std::vector<VolumePhasor> ch0 = randomFields(n, rng), ch1 = randomFields(n, rng);
  const auto power = [&](const std::vector<VolumePhasor>& f) { return surfacePower(surface, f); };
  const ChannelPowerForm form = superposedPowerForm(ch0, ch1, power(ch0), power(ch1), power);
  const Complex mixes[][2] = {{{1.0, 0.0}, {0.0, 0.0}},
                              {{0.3, -0.8}, {1.2, 0.4}},
                              {{0.0, 0.0}, {-2.0, 0.5}},
                              {{0.5, 0.5}, {0.0, -1.0}}};
  // Power is quadratic, so a0 ch0 + a1 ch1 carries |a0|^2 times the power of ch0 + (a1/a0) ch1.
  // That ratio has no meaning at a0 = 0, where channel 1 stands alone: for a1 = -2 + 0.5i its
  // power is scaled by 4.25.
  for (const auto& a : mixes) {
    std::vector<VolumePhasor> mixed = superpose(ch0, ch1, a[1] / a[0]);
    double direct = 0.0;
    if (a[0] == 0.0) {
      direct = std::norm(a[1]) * power(ch1);
    } else {
      direct = std::norm(a[0]) * power(mixed);
    }
    EXPECT_NEAR(form.value(a[0], a[1]), direct, 1e-9 * std::fabs(direct) + 1e-12);
  }
  EXPECT_EQ(refusalOf([&] { form.value(Complex(std::nan(""), 0.0), 1.0); }),
            "invalid: Non-finite scattering power coefficient");
  EXPECT_EQ(refusalOf([] {
              ChannelPowerForm{1e308, 1e308, 0.0, 0.0}.value(10.0, 10.0);
            }),
            "overflow: Scattering power overflow");
}

// The bound is the largest generalised eigenvalue magnitude of (Q, R): compare with a dense scan
// of channel mixes.
TEST(ChannelPower, CoherentBoundIsTheWorstMix) {
  const struct {
    ChannelPowerForm q, r;
  } cases[] = {{{0.02, -0.01, 0.005, 0.003}, {1.0, 2.0, 0.3, -0.4}},
               {{-0.5, 0.1, 0.0, 0.2}, {3.0, 0.5, 0.0, 0.0}},
               {{0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 0.9, 0.0}}};
  for (const auto& c : cases) {
    double worst = 0.0;
    // A common factor of both amplitudes cancels in the ratio, so unit mixes with a real a0 cover
    // them all.
    for (int i = 0; i <= 400; ++i)
      for (int j = 0; j < 64; ++j) {
        const double t = i * 0.5 * M_PI / 400.0, phi = j * 2.0 * M_PI / 64.0;
        const Complex a0(std::cos(t), 0.0), a1 = std::polar(std::sin(t), phi);
        worst = std::max(worst, std::fabs(c.q.value(a0, a1)) / c.r.value(a0, a1));
      }
    const double bound = coherentEnergyBound(c.q, c.r);
    // A scan can fall short of the maximum but not pass it, so the lower limit allows for rounding
    // alone while the closeness test allows for the step size.
    EXPECT_GE(bound, worst * (1.0 - 1e-12));
    EXPECT_NEAR(bound, worst, 1e-3 * worst + 1e-15);
  }
}

TEST(ChannelPower, CoherentBoundRefusals) {
  const ChannelPowerForm q{0.1, 0.1, 0.0, 0.0};
  const struct {
    ChannelPowerForm q, r;
    const char* refusal;
  } cases[] = {
      {{std::nan(""), 0.0, 0.0, 0.0},
       {1.0, 1.0, 0.0, 0.0},
       "invalid: Non-finite coherent energy quadratic"},
      {q, {0.0, 0.0, 0.0, 0.0}, "invalid: No interacting power to normalize energy closure"},
      {q,
       {1.0, 0.0, 0.0, 0.0},
       "invalid: Energy reference has an unresolved dark or nonpassive channel"},
      {q,
       {1.0, -1.0, 0.0, 0.0},
       "invalid: Energy reference has an unresolved dark or nonpassive channel"},
      {q,
       {1.0, 1.0, 1.0, 0.0},
       "invalid: Energy reference has an unresolved dark or nonpassive channel"},
      {{1e300, 0.0, 0.0, 0.0},
       {1e-300, 1e-300, 0.0, 0.0},
       "overflow: Coherent energy bound overflow"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusalOf([&] { coherentEnergyBound(c.q, c.r); }), c.refusal);
}

}  // namespace
}  // namespace pelk
