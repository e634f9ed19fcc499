/*
 * Turns the grid's illumination into the single-precision data that the inline injection functions
 * of the header work on. volumeInjection gives the surface and wave vectors, which do not depend
 * on time, and waveTimeFactors gives the factors for one instant. incidentField pairs the two
 * lists by index, so both must put the primary wave first and the composite waves in the same
 * order.
 */
#include "volume_engine/volume_injection.hpp"

#include <numbers>

#include "volume/illumination.hpp"

namespace pelk {
namespace {

std::array<float, 3> realParts(const ComplexVector3& v) {
  return {float(v[0].real()), float(v[1].real()), float(v[2].real())};
}
std::array<float, 3> imagParts(const ComplexVector3& v) {
  return {float(v[0].imag()), float(v[1].imag()), float(v[2].imag())};
}

// The initializers follow the field order of VolumeWaveRecord; reordering that struct would
// silently swap vectors.
VolumeWaveRecord waveRecord(const VolumeIllumination& w, const ComplexVector3& magnetic) {
  return {realParts(w.wavevector), imagParts(w.wavevector), realParts(w.polarization),
          imagParts(w.polarization), realParts(magnetic), imagParts(magnetic)};
}

}  // namespace

VolumeInjection volumeInjection(const VolumeGrid& g) {
  VolumeInjection in;
  // Without illumination the mode stays none and the wave list empty, so incidentField, which
  // reads waves[0], must not be called.
  if (!g.illuminationEnabled) return in;
  const VolumeIllumination& w = g.illumination;
  in.mode = w.closed ? InjectionShape::closedBox : InjectionShape::sheet;
  in.axis = w.axis;
  in.sheet = float(w.sheetPosition);
  for (int a = 0; a < 3; ++a) {
    in.low[a] = float(w.boxLow[a]);
    in.high[a] = float(w.boxHigh[a]);
  }
  in.waves.push_back(waveRecord(w, gridIlluminationMagneticPhasor(g)));
  for (const VolumeIllumination& c : g.compositeWaves)
    in.waves.push_back(waveRecord(c, illuminationMagneticPhasor(g, c)));
  return in;
}

WaveTimeFactors waveTimeFactors(const VolumeGrid& g, double timeNs) {
  WaveTimeFactors factors;
  if (!g.illuminationEnabled) return factors;
  // The composite waves share the primary's phase and differ only in their ramps. At frequency 2.5
  // and 0.1 ns the phase is a quarter turn, which gives about {0, ramp}.
  const double phase = 2.0 * std::numbers::pi * g.illumination.frequency * timeNs;
  const double c = std::cos(phase), s = std::sin(phase);
  const double e = g.illumination.ramp(timeNs);
  factors.push_back({float(c * e), float(s * e)});
  for (const VolumeIllumination& w : g.compositeWaves) {
    const double r = w.ramp(timeNs);
    factors.push_back({float(c * r), float(s * r)});
  }
  return factors;
}

}  // namespace pelk
