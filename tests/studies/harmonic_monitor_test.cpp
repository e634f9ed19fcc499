/*
 * Tests a monitor that fits a phasor and a constant offset, at one known frequency, to time
 * samples of electric and magnetic vectors at many points. addSamples accumulates sums, from which
 * fit derives the phasors and quality figures without using them up. Pairs may instead be held,
 * through slots or as vectors, and added in batches; a fit is refused while some are still held.
 * The tests compare fits with known signals, demand bit-for-bit equal sums from both routes, and
 * check that refused calls leave the state untouched.
 */
#include "studies/harmonic_monitor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>

#include "message_of.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

// With the frequency in GHz, times are in nanoseconds: one period is 1 / 2.4 = 0.417 ns.
constexpr double kFrequencyGHz = 2.4;
const double kOmega = 2.0 * std::numbers::pi * kFrequencyGHz;

// x(t) = Re(phasor exp(i omega t)) + offset, plus Gaussian noise.
struct Signal {
  // This is a peak amplitude, not an rms one, so the mean square of the carrier is |phasor|^2 / 2.
  Complex phasor;
  double offset = 0.0;

  double at(double t) const {
    return (phasor * std::exp(Complex(0.0, kOmega * t))).real() + offset;
  }
};

// Feeds a monitor of one point, with both fields taken at the same time. The spans view the
// arguments directly and need them only for the length of the call.
void feed(HarmonicMonitor& m, double t, const glm::vec3& e, const glm::vec3& h) {
  m.addSamples(t, t, std::span(&e, 1), std::span(&h, 1));
}

TEST(HarmonicMonitor, RecoversAmplitudeAndPhaseOfNoisyCarriers) {
  // Two points, six components each with its own amplitude, phase and offset; the magnetic
  // samples lag half a step as the solver's do. 20 steps a period over 8 periods.
  const double dt = 1.0 / (20.0 * kFrequencyGHz);
  const int steps = 160;
  struct Case {
    const char* name;
    double noise;  // standard deviation
  };
  const Case cases[] = {{"clean", 0.0}, {"noisy", 0.05}, {"very noisy", 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Components 0 to 2 are electric and 3 to 5 magnetic. Amplitudes run from 0.5 to 3.0, phases
    // from -3.0 to 3.0 rad, inside the range of one turn, and offsets from 2 to -3, so a swapped
    // component or a neglected offset shows up.
    Signal signals[2][6];
    for (int p = 0; p < 2; ++p)
      for (int k = 0; k < 6; ++k)
        signals[p][k] = {std::polar(0.5 + 0.3 * k + p, -3.0 + 1.1 * k + 0.5 * p), 2.0 - k};
    // The fixed seed repeats the same noise on every run, so the statistical tolerances below
    // cannot fail at random.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, c.noise);
    HarmonicMonitor monitor(2, kFrequencyGHz);
    for (int step = 0; step < steps; ++step) {
      const double te = step * dt;
      // The fit has to use the magnetic samples' own time. Taking te instead would turn their
      // phase by half a step, 2 pi / 40 = 0.157 rad, an error of about 0.47 on an amplitude of 3.
      const double th = (step - 0.5) * dt;
      std::vector<glm::vec3> e(2), h(2);
      for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 3; ++k) {
          // The clean case draws no noise, so the rounding to float is what separates its samples
          // from the signal.
          e[p][k] = float(signals[p][k].at(te) + (c.noise > 0.0 ? noise(random) : 0.0));
          h[p][k] = float(signals[p][k + 3].at(th) + (c.noise > 0.0 ? noise(random) : 0.0));
        }
      monitor.addSamples(te, th, e, h);
    }
    HarmonicFitQuality quality;
    const std::vector<VolumePhasor> fit = monitor.fit(&quality);
    ASSERT_EQ(fit.size(), 2u);
    // A least-squares amplitude scatters by about sigma sqrt(2 / samples).
    const double tolerance = 1e-5 + 4.0 * c.noise * std::sqrt(2.0 / steps);
    double signalPower = 0.0;
    for (int p = 0; p < 2; ++p)
      for (int k = 0; k < 6; ++k) {
        const Complex got = k < 3 ? fit[p].electric[k] : fit[p].magnetic[k - 3];
        EXPECT_LT(std::abs(got - signals[p][k].phasor), tolerance) << p << " " << k;
        signalPower += std::norm(signals[p][k].phasor) / 2.0;
      }
    // Unexplained over total AC signal: the noise's share.
    const double noisePower = 12.0 * c.noise * c.noise;
    // The amplitudes give a signal power of 21.45 summed over the 12 components. Noise of 0.5 adds
    // 12 x 0.25 = 3, so the expected residual is sqrt(3 / 24.45) = 0.35.
    const double expected = std::sqrt(noisePower / (noisePower + signalPower));
    EXPECT_NEAR(quality.relativeResidual, expected, 1e-5 + 0.15 * expected);
    // signalRms is the root of the power summed over all components, not averaged: about 4.94 in
    // the noisiest case. Constant offsets do not count towards it.
    EXPECT_NEAR(quality.signalRms, std::sqrt(signalPower + noisePower), 0.05 * quality.signalRms);
    EXPECT_GT(quality.condition, 1.0);
    EXPECT_LT(quality.condition, 100.0);
  }
}

TEST(HarmonicMonitor, CosineSineAndConstantGiveTheirPhasors) {
  struct Case {
    const char* name;
    std::function<double(double)> x;
    Complex phasor;
  };
  // 2 sin(wt) is the real part of -2i exp(iwt), hence the phasor (0, -2). A sign error in the time
  // convention would show here and not in the cosine.
  const Case cases[] = {
      {"2 cos + 5", [](double t) { return 2.0 * std::cos(kOmega * t) + 5.0; }, {2.0, 0.0}},
      {"2 sin", [](double t) { return 2.0 * std::sin(kOmega * t); }, {0.0, -2.0}},
      {"constant", [](double) { return 3.0; }, {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarmonicMonitor monitor(1, kFrequencyGHz);
    // Steps 0 and 12 fall on the same phase, so the mean of the samples is not the offset: for 2
    // cos + 5 it is 5 + 2 / 13 = 5.15. The fit has to solve for the constant together with the
    // carrier.
    for (int step = 0; step < 13; ++step) {  // just over a period
      const double t = step / (12.0 * kFrequencyGHz);
      const float v = float(c.x(t));
      feed(monitor, t, {v, 0.0f, 0.0f}, {0.0f, 0.0f, v});
    }
    HarmonicFitQuality quality;
    const VolumePhasor p = monitor.fit(&quality)[0];
    EXPECT_LT(std::abs(p.electric[0] - c.phasor), 1e-6);
    EXPECT_LT(std::abs(p.magnetic[2] - c.phasor), 1e-6);
    EXPECT_LT(std::abs(p.electric[1]), 1e-12);
    EXPECT_LT(quality.relativeResidual, 1e-6);
    // A constant has no AC signal to divide by, so the relative residual must come out as exactly
    // zero rather than as 0 / 0.
    if (c.phasor == Complex(0.0, 0.0)) {
      EXPECT_EQ(quality.relativeResidual, 0.0);
    }
  }
}

// A monitor of many points takes them in blocks on the pool: each point's sums are its own, so
// every point gets the phasor a monitor of that point alone gets, bit for bit.
TEST(HarmonicMonitor, ALargeMonitorGivesEachPointItsOwnPhasor) {
  const std::size_t points = 20000;
  // Phase and amplitude both change with the point and the component, so sums credited to the
  // wrong point would give a different phasor.
  auto sample = [](std::size_t p, int k, double t) {
    return float(std::cos(kOmega * t + 0.001 * double(p) + k) * (1.0 + 1e-4 * double(p)) + k);
  };
  HarmonicMonitor large(points, kFrequencyGHz);
  // The first and last points are included, as are the neighbours on either side of index 4096.
  const std::size_t watched[] = {0, 4095, 4096, 12345, points - 1};
  std::vector<HarmonicMonitor> single(std::size(watched), HarmonicMonitor(1, kFrequencyGHz));
  std::vector<glm::vec3> e(points), h(points);
  for (int step = 0; step < 30; ++step) {
    const double te = step / (12.0 * kFrequencyGHz), th = te - 0.5 / (12.0 * kFrequencyGHz);
    for (std::size_t p = 0; p < points; ++p)
      for (int k = 0; k < 3; ++k) {
        e[p][k] = sample(p, k, te);
        h[p][k] = sample(p, k + 3, th);
      }
    large.addSamples(te, th, e, h);
    // The single monitors see the very floats the large one sees, so exact equality below tests
    // the arithmetic and its order, not the input.
    for (std::size_t w = 0; w < std::size(watched); ++w)
      single[w].addSamples(te, th, std::span(&e[watched[w]], 1), std::span(&h[watched[w]], 1));
  }
  const std::vector<VolumePhasor> all = large.fit();
  for (std::size_t w = 0; w < std::size(watched); ++w) {
    SCOPED_TRACE(watched[w]);
    const VolumePhasor alone = single[w].fit()[0];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(all[watched[w]].electric[k], alone.electric[k]);
      EXPECT_EQ(all[watched[w]].magnetic[k], alone.magnetic[k]);
    }
  }
  // A non-finite sample in the last block is refused and leaves the sums as they were.
  e[points - 1][2] = std::numeric_limits<float>::infinity();
  // The bad value sits in the last point, after thousands of good ones, so a monitor that added
  // while still checking would have changed sums by now.
  EXPECT_EQ(messageOf([&] { large.addSamples(1.0, 1.0, e, h); }), "Nonfinite volume monitor sample");
  const std::vector<VolumePhasor> after = large.fit();
  EXPECT_EQ(after[points - 1].electric[2], all[points - 1].electric[2]);
}

// A large monitor holds its pairs and adds several at once: whether they come in slots it
// hands out or as vectors, in full batches or not, the sums end bit for bit as one call of
// addSamples per pair leaves them, and the fit waits for them.
TEST(HarmonicMonitor, HeldPairsAddUpBitForBitAsTheirCallsWould) {
  const std::size_t points = 20000;
  auto sample = [](std::size_t p, int k, double t) {
    return float(std::cos(kOmega * t + 0.001 * double(p) + k) * (1.0 + 1e-4 * double(p)) + k);
  };
  HarmonicMonitor called(points, kFrequencyGHz), slots = called, vectors = called;
  std::vector<glm::vec3> e(points), h(points);
  // Two full batches and three pairs more, so the loop covers both batches that fill up and a
  // remainder that does not.
  for (int step = 0; step < 2 * int(kHeldMonitorSamples) + 3; ++step) {
    const double te = step / (12.0 * kFrequencyGHz), th = te - 0.5 / (12.0 * kFrequencyGHz);
    const std::span<float> slot = slots.nextHeldSlot();
    for (std::size_t p = 0; p < points; ++p)
      for (int k = 0; k < 3; ++k) {
        e[p][k] = sample(p, k, te);
        h[p][k] = sample(p, k + 3, th);
        // A slot holds six floats a point, electric then magnetic: point 1 has its electric vector
        // at 6 to 8 and its magnetic one at 9 to 11.
        slot[6 * p + size_t(k)] = e[p][k];
        slot[6 * p + 3 + size_t(k)] = h[p][k];
      }
    called.addSamples(te, th, e, h);
    // The slot is filled first and handed back with its times; this call is what makes it a held
    // pair.
    slots.holdSlot(te, th);
    vectors.holdSamples<glm::vec3>(te, th, e, h);
  }
  // Full batches have been added along the way without a call from here; just the remainder is
  // still waiting.
  EXPECT_EQ(slots.heldTimes.size(), 3u);
  EXPECT_EQ(messageOf([&] { slots.fit(); }), "Harmonic monitor fitted with samples held");
  for (HarmonicMonitor* held : {&slots, &vectors}) {
    // Adds the partial batch. Only after this may the sums be compared, or a fit be taken.
    held->addHeldSamples();
    EXPECT_TRUE(held->heldTimes.empty());
    EXPECT_EQ(held->sampleCount, called.sampleCount);
    EXPECT_EQ(held->electricNormal, called.electricNormal);
    EXPECT_EQ(held->magneticNormal, called.magneticNormal);
    EXPECT_EQ(held->projections, called.projections);
    EXPECT_EQ(held->means, called.means);
    EXPECT_EQ(held->deviations, called.deviations);
  }
}

TEST(HarmonicMonitor, RefusesBadMonitorsSamplesAndPhaseCoverage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Construction {
    std::size_t points;
    double frequency;
    bool accepted;
  };
  // 65536 points is the largest size accepted. A frequency of 1e308 is finite, but times 2 pi it
  // exceeds the range of a double.
  const Construction constructions[] = {{0, 1.0, false},      {65536, 1.0, true},
                                        {65537, 1.0, false},  {1, 0.0, false},
                                        {1, -2.4, false},     {1, nan, false},
                                        {1, inf, false},      {1, 1e308, false}};
  for (const Construction& c : constructions) {
    SCOPED_TRACE(c.points);
    SCOPED_TRACE(c.frequency);
    EXPECT_EQ(messageOf([&] { HarmonicMonitor(c.points, c.frequency); }),
              c.accepted ? "" : "Invalid volume harmonic monitor");
  }

  const std::string invalid = "Invalid volume monitor sample";
  const std::string nonfinite = "Nonfinite volume monitor sample";
  const glm::vec3 one(1.0f);
  struct Sample {
    const char* name;
    std::function<void(HarmonicMonitor&)> call;
    std::string message;
    // Written straight into sampleCount, so the limit can be reached without feeding ten million
    // pairs. The default of 1 matches the one pair the monitor is really given.
    uint32_t samplesBefore = 1;
  };
  const Sample samples[] = {
      {"good pair", [&](HarmonicMonitor& m) { m.addSamples(0.1, 0.05, std::vector{one, one},
                                                           std::vector{one, one}); }, ""},
      {"electric vector short",
       [&](HarmonicMonitor& m) { m.addSamples(0.1, 0.1, std::vector{one}, std::vector{one, one}); },
       invalid},
      {"magnetic vector long",
       [&](HarmonicMonitor& m) {
         m.addSamples(0.1, 0.1, std::vector{one, one}, std::vector{one, one, one});
       },
       invalid},
      {"NaN time",
       [&](HarmonicMonitor& m) { m.addSamples(0.1, nan, std::vector{one, one}, std::vector{one, one}); },
       invalid},
      {"phase beyond range",
       [&](HarmonicMonitor& m) {
         // The time itself is finite; it is omega t, about 15 x 1e308, that overflows.
         m.addSamples(1e308, 0.1, std::vector{one, one}, std::vector{one, one});
       },
       invalid},
      {"NaN magnetic sample",
       [&](HarmonicMonitor& m) {
         m.addSamples(0.1, 0.1, std::vector{one, one}, std::vector{one, glm::vec3(1.0f, NAN, 1.0f)});
       },
       nonfinite},
      {"infinite electric sample",
       [&](HarmonicMonitor& m) {
         m.addSamples(0.1, 0.1, std::vector{glm::vec3(INFINITY), one}, std::vector{one, one});
       },
       nonfinite},
      {"the ten millionth sample",
       [&](HarmonicMonitor& m) {
         // Starting one below the maximum, this pair brings the count exactly to the limit, which
         // is still allowed.
         m.addSamples(0.1, 0.1, std::vector{one, one}, std::vector{one, one});
       },
       "", kMaxMonitorSamples - 1},
      {"one beyond ten million",
       [&](HarmonicMonitor& m) {
         m.addSamples(0.1, 0.1, std::vector{one, one}, std::vector{one, one});
       },
       invalid, kMaxMonitorSamples},
      // Held pairs are refused as the calls are, when they are held.
      {"held pair", [&](HarmonicMonitor& m) { m.holdSamples<glm::vec3>(0.1, 0.05, std::vector{one, one},
                                                                       std::vector{one, one}); }, ""},
      {"held NaN time with a NaN sample",
       [&](HarmonicMonitor& m) {
         // Both the time and a sample are bad, and the message must be the one for the time, so
         // the times are checked before the values.
         m.holdSamples<glm::vec3>(nan, 0.1, std::vector{one, one},
                                  std::vector{one, glm::vec3(NAN)});
       },
       invalid},
      {"held NaN magnetic sample",
       [&](HarmonicMonitor& m) {
         m.holdSamples<glm::vec3>(0.1, 0.1, std::vector{one, one},
                                  std::vector{one, glm::vec3(1.0f, NAN, 1.0f)});
       },
       nonfinite},
      {"held infinite sample in a slot",
       [&](HarmonicMonitor& m) {
         // Index 7 is the y component of the electric vector of point 1. Writing to the slot
         // checks nothing; the refusal comes when holdSlot hands it in.
         m.nextHeldSlot()[7] = INFINITY;
         m.holdSlot(0.1, 0.1);
       },
       nonfinite},
      {"held one beyond ten million",
       [&](HarmonicMonitor& m) {
         m.holdSamples<glm::vec3>(0.1, 0.1, std::vector{one, one}, std::vector{one, one});
       },
       invalid, kMaxMonitorSamples},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.name);
    HarmonicMonitor monitor(2, kFrequencyGHz);
    // One good pair gives the sums nonzero values, so a refused call that reset them would be
    // noticed as well as one that added to them.
    monitor.addSamples(0.0, -0.1, std::vector{glm::vec3(0.5f), one},
                       std::vector{one, glm::vec3(2.0f)});
    monitor.sampleCount = s.samplesBefore;
    HarmonicMonitor before = monitor;
    EXPECT_EQ(messageOf([&] { s.call(monitor); }), s.message);
    // Accepted calls are left out, since they are meant to change the sums or the held pairs.
    if (!s.message.empty()) {
      // A refused call adds nothing to any sum and holds nothing.
      EXPECT_TRUE(monitor.heldTimes.empty());
      EXPECT_EQ(monitor.sampleCount, before.sampleCount);
      EXPECT_EQ(monitor.electricNormal, before.electricNormal);
      EXPECT_EQ(monitor.magneticNormal, before.magneticNormal);
      EXPECT_EQ(monitor.projections, before.projections);
      EXPECT_EQ(monitor.means, before.means);
      EXPECT_EQ(monitor.deviations, before.deviations);
    }
  }

  // Phase coverage: times by their phase omega t.
  struct Coverage {
    const char* name;
    int count;
    double phaseStep;  // rad between samples
    std::string message;
  };
  // Six samples are the minimum. Whole periods apart, the samples share one phase, where cosine,
  // sine and constant cannot be told apart. Ten samples over 0.03 rad do differ in phase, but so
  // little that the fit is refused as ill-conditioned, with a message of its own.
  const Coverage coverages[] = {
      {"five samples", 5, 1.0, "Not enough harmonic samples"},
      {"six samples at different phases", 6, 1.0, ""},
      {"whole periods apart", 40, 2.0 * std::numbers::pi,
       "Harmonic monitor has insufficient phase coverage"},
      {"a 0.03 rad arc", 10, 0.03 / 9.0, "Harmonic monitor has ill-conditioned phase coverage"},
  };
  for (const Coverage& c : coverages) {
    SCOPED_TRACE(c.name);
    HarmonicMonitor monitor(1, kFrequencyGHz);
    for (int i = 0; i < c.count; ++i) {
      // Dividing the phase step by omega turns it into a time step, so the cases hold whatever the
      // frequency is.
      const double t = 0.3 + i * c.phaseStep / kOmega;
      feed(monitor, t, glm::vec3(std::cos(kOmega * t)), glm::vec3(1.0f));
    }
    EXPECT_EQ(messageOf([&] { monitor.fit(); }), c.message);
  }
}

}  // namespace
}  // namespace pelk
