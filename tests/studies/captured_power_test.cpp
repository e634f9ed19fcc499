#include "studies/captured_power.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "message_of.hpp"
#include "model/test_pattern.hpp"
#include "studies/ideal_dipole.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

constexpr double kCarrierGHz = 2.4;

VolumeSource current(float x, float amplitude) {
  VolumeSource s;
  s.position = {x, 0.2f, 0.2f};
  s.orientation = {0.0f, 0.0f, 1.0f};
  s.width = 0.01f;
  s.amplitude = amplitude;
  s.frequency = float(kCarrierGHz);
  return s;
}

Source emitter(const char* id, float dBm) {
  Source s;
  s.id = id;
  s.power = dBm;
  return s;
}

// A local volume of 40 one-centimetre cells driving the given currents, and a project holding
// the emitters they stand for.
struct Volume {
  VolumeGrid grid;
  Project project;
  std::vector<std::string> ids;
};

Volume volume(std::vector<VolumeSource> currents, std::vector<Source> emitters) {
  Volume v{makeVolumeGrid({40, 40, 40}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 4), blankProject(),
           {}};
  setVolumeSources(v.grid, std::move(currents));
  v.project.hasEmitter = true;
  v.project.primarySource = emitters[0];
  v.project.extraSources.assign(emitters.begin() + 1, emitters.end());
  for (const Source& e : emitters) v.ids.push_back(e.id);
  return v;
}

// The textbook power of a short current element, 40 pi^2 (I l / lambda)^2 W.
double hertzianWatts(double momentAm, double frequencyGHz) {
  const double ratio = momentAm * frequencyGHz / 0.299792458;
  return 40.0 * std::numbers::pi * std::numbers::pi * ratio * ratio;
}

TEST(CapturedPower, ACurrentMomentRadiatesTheShortElementsPower) {
  for (const double moment : {1e-6, 1e-4, 0.004})
    for (const double f : {0.9, 2.4, 5.8}) {
      SCOPED_TRACE(moment);
      SCOPED_TRACE(f);
      EXPECT_NEAR(currentMomentPower(moment, f), hertzianWatts(moment, f),
                  1e-3 * hertzianWatts(moment, f));
    }
}

// The grid's Gaussian current of width w radiates as its sampled distribution does: the array
// factor of its cells' weights at the wavenumber, squared, is the share of its moment's power.
TEST(CapturedPower, AGaussianCurrentRadiatesWhatItsSpreadLeaves) {
  for (const float width : {0.005f, 0.01f, 0.02f}) {
    SCOPED_TRACE(width);
    VolumeGrid grid = makeVolumeGrid({64, 64, 64}, {0.004f, 0.004f, 0.004f}, 1.0f, false, 4);
    VolumeSource s = current(0.128f, 1e-6f);
    s.position = {0.128f, 0.128f, 0.128f};
    s.width = width;
    setVolumeSources(grid, {s});
    const double k = 2.0 * std::numbers::pi * kCarrierGHz / 0.299792458;
    std::complex<double> factor = 0.0;
    double total = 0.0;
    for (int32_t z = 0; z < 64; ++z)
      for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
          const double w = grid.currentProfileWeight(grid.sources[0], {x, y, z}, 2);
          if (w == 0.0) continue;
          // Broadside along x; the z edges sit half a cell up.
          factor += w * std::polar(1.0, k * x * 0.004);
          total += w;
        }
    const double share = std::norm(factor / total);
    EXPECT_NEAR(freeSpaceCurrentPower(grid.sources[0]) / currentMomentPower(1e-6, kCarrierGHz),
                share, 2e-3 * share);
  }
}

// The transferred power is what the emitters themselves radiate: the volume's prescribed currents
// times the factor give it, whatever the currents' moment.
TEST(CapturedPower, GivesTheCapturedFieldTheEmittersOwnRadiatedPower) {
  Source lossy = emitter("lossy", 23.0f);
  lossy.feedLossDb = 3.0f;
  lossy.radiationEfficiency = 0.5f;
  Source mismatched = emitter("port", 20.0f);
  mismatched.port.enabled = true;
  mismatched.port.antennaResistance = 25.0f;
  mismatched.port.radioResistance = 100.0f;
  struct Case {
    const char* name;
    Volume v;
    double watts;
  };
  const Case cases[] = {
      {"a 20 dBm router", volume({current(0.2f, 1e-6f)}, {emitter("a", 20.0f)}), 0.1},
      {"a stronger current", volume({current(0.2f, 1e-4f)}, {emitter("a", 20.0f)}), 0.1},
      {"feed loss and efficiency", volume({current(0.2f, 1e-6f)}, {lossy}), 0.05},
      {"a mismatched port", volume({current(0.2f, 1e-6f)}, {mismatched}), 0.064},
      {"a group of two",
       volume({current(0.15f, 1e-6f), current(0.25f, 1e-6f)},
              {emitter("a", 20.0f), emitter("b", 10.0f)}),
       0.11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double free = 0.0;
    for (const VolumeSource& s : c.v.grid.sources) free += freeSpaceCurrentPower(s);
    const double scale = capturedPowerScale(c.v.grid, c.v.project, c.v.ids, std::nullopt);
    EXPECT_NEAR(scale * free, c.watts, 1e-5 * c.watts);
    // The measured supplied power plays no part for point currents.
    EXPECT_EQ(capturedPowerScale(c.v.grid, c.v.project, c.v.ids, 1.0), scale);
  }
}

TEST(CapturedPower, AFedDipoleIsReferredToThePowerItSupplied) {
  Volume v = volume({current(0.2f, 1e-6f)}, {emitter("a", 20.0f)});
  v.grid.sources[0].profile = VolumeCurrentProfile::FiniteBox;
  EXPECT_NEAR(capturedPowerScale(v.grid, v.project, v.ids, 2e-7), 0.1 / 2e-7, 1e-3);
  for (const std::optional<double> supplied : {std::optional<double>(), std::optional(0.0)})
    EXPECT_EQ(messageOf([&] { capturedPowerScale(v.grid, v.project, v.ids, supplied); }),
              "Turn on Check enclosed energy balance to transfer the radiated power of finite "
              "dipoles");
  v.ids.push_back("b");
  EXPECT_EQ(messageOf([&] { capturedPowerScale(v.grid, v.project, v.ids, 2e-7); }),
            "The local volume's currents do not match its emitters");
}

TEST(CapturedPower, AScaledPatternKeepsItsShapeAndCarriesThePower) {
  const AntennaPatternData data = shortDipolePatternData();
  const AntennaPattern original(AntennaPatternData(data), 0.5);
  const AntennaPattern scaled(scaledPattern(data, 4e6), 0.5);
  EXPECT_NEAR(scaled.power, 4e6 * original.power, 1e-9 * scaled.power);
  EXPECT_NEAR(scaled.normalization, original.normalization / 2e3, 1e-12 * original.normalization);
}

}  // namespace
}  // namespace pelk
