#pragma once
// A small analytic combined field installed in an App as a finished slice would be: a standing
// wave in Ez over an 8 x 8 plane, one unavailable sample, one coupled-region box, and the
// transmitter record that keeps the slice current.
#include <cmath>
#include <complex>

#include "app/app.hpp"
#include "studies/exchange_regions.hpp"
#include "studies/exchange_slice.hpp"

namespace pelk::testing {

constexpr int32_t kFixtureSide = 8;
constexpr std::size_t kUnavailableSample = 2 * kFixtureSide + 5;  // row 2, column 5

// The field of sample (column c, row r, layer i): a travelling wave along x whose amplitude
// grows along y, with its magnetic field so that energy flows along +x.
inline VolumePhasor fixtureField(int32_t c, int32_t r, int32_t i) {
  const double amplitude = 0.2 + 0.1 * r + 0.05 * i;
  const std::complex<double> e = std::polar(amplitude, 0.7 * c);
  VolumePhasor p;
  p.electric = {0.0, 0.0, e};
  p.magnetic = {0.0, -e / 376.730313668, 0.0};
  return p;
}

inline ExchangeSlice fixtureSlice(int32_t layers = 1) {
  ExchangeSlice s;
  s.low = {2.0, 2.0, 1.0};
  s.high = {4.0, 4.0, layers > 1 ? 1.8 : 1.0};
  s.side = kFixtureSide;
  s.layers = layers;
  s.selectedLayer = layers / 2;
  s.smooth = false;
  s.wavelength = 2.5;  // the 0.25 m spacing is an eighth of it at most: phase-resolved
  const std::size_t count = std::size_t(kFixtureSide * kFixtureSide * layers);
  s.fields.resize(count);
  s.valid.assign(count, 1);
  s.unavailableReasons.resize(count);
  for (int32_t i = 0; i < layers; ++i)
    for (int32_t r = 0; r < kFixtureSide; ++r)
      for (int32_t c = 0; c < kFixtureSide; ++c)
        s.fields[std::size_t((i * kFixtureSide + r) * kFixtureSide + c)] = fixtureField(c, r, i);
  s.valid[kUnavailableSample] = 0;
  s.fields[kUnavailableSample] = {};
  s.unavailableReasons[kUnavailableSample] = "Inside extraction surface";
  recountExchangeSlice(s);
  s.regions.push_back({{2.5, 2.5, 0.5}, {3.0, 3.0, 1.5}});
  return s;
}

// Installs the slice shown, with the primary emitter as its transmitter (placed when the project
// has none).
inline void installSlice(App& app, ExchangeSlice slice) {
  LocalVolumeState& v = app.localVolume;
  app.document.project.hasEmitter = true;
  const Source& emitter = app.document.project.emitter(0);
  v.exchangeStudy.sourceId = emitter.id;
  v.exchangeStudy.sourceState = transmitterFingerprint(emitter);
  slice.sourceId = emitter.id;
  v.slice = std::move(slice);
  ++v.sliceRevision;
  v.sliceSettings.active = true;
  v.sliceSettings.visible = true;
  v.sliceSettings.animate = false;
}

}  // namespace pelk::testing
