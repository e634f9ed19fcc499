#pragma once
// Regions whose material is a passive point absorber at the block's centre: the solve of a region
// drives an ideal dipole p = alpha E with the fitted incident field at the centre and reports the
// settled fields of that dipole. The coupled answer of such regions is a small linear system, so
// an exchange of them can be checked against a direct solution.
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "curved_fixtures.hpp"
#include "dipole_fields.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/exchange_domain.hpp"
#include "studies/field_exchange.hpp"
#include "studies/ideal_dipole.hpp"

namespace pelk::test {

inline double exchangeWavenumber() { return 2.0 * std::numbers::pi * kCurvedCarrierGHz / 0.299792458; }

// -i beta: absorbs three times what it scatters (half the polarizability of the absorber that
// takes twice its scattering).
inline std::complex<double> absorberPolarizability() {
  const double reaction = std::numbers::pi * kCurvedCarrierGHz * 1e9 * kVacuumPermittivityFPerM;
  const double k = exchangeWavenumber();
  return {0.0, -0.25 * reaction * 12.0 * std::numbers::pi * 376.730313668 / std::pow(k, 4)};
}

// Grid-local centre of the fixture block (cells 18..29 of 5 mm).
inline glm::dvec3 absorberCentre() { return glm::dvec3(23.5 * kCurvedCellM); }

inline Dipole absorberDriven(const ComplexVector& incident) {
  const std::complex<double> alpha = absorberPolarizability();
  return {{alpha * incident[0], alpha * incident[1], alpha * incident[2]},
          absorberCentre(),
          exchangeWavenumber()};
}

// The settled readout of the absorber lit by `fit` (grid-local), probes as the study placed them.
inline CurvedMeasurementReadout absorberReadout(const VolumeGrid& grid,
                                                const VolumeWavefrontFit& fit,
                                                const std::vector<std::array<float, 3>>& probes) {
  const ComplexVector e = wavefrontField(grid, fit, absorberCentre()).electric;
  const Dipole scatterer = absorberDriven(e);
  const double reaction = std::numbers::pi * kCurvedCarrierGHz * 1e9 * kVacuumPermittivityFPerM;
  const double e2 = std::norm(e[0]) + std::norm(e[1]) + std::norm(e[2]);
  CurvedMeasurementReadout r;
  r.settled = r.surfacesCompared = r.lossAudited = true;
  r.outwardPower = scatterer.radiatedPower();
  r.materialLoss = reaction * -absorberPolarizability().imag() * e2 - r.outwardPower;
  r.lossChange = 0.001;
  r.surfacePowerDifferences = {0.001, 0.001};
  r.surfaceFieldDifferences = {0.001, 0.001};
  for (const std::array<float, 3>& p : probes) {
    const glm::dvec3 x(p[0], p[1], p[2]);
    r.probeFields.push_back(addPhasors(wavefrontField(grid, fit, x), scatterer.at(x)));
  }
  const double d = kCurvedCellM;
  const glm::dvec3 low(9.0 * d), high(38.0 * d);
  r.exteriorSurfaces = {VolumeSurface{low, high, 20}, VolumeSurface{low, high, 40},
                        VolumeSurface{low + d, high - d, 40}};
  for (int s = 0; s < 3; ++s) r.exteriorFields[s] = sampleOn(r.exteriorSurfaces[s], scatterer);
  return r;
}

// A solve that settles on its second tick with the absorber's fields; counts its begins.
struct AbsorberSolves {
  int begins = 0;
  int ticks = 0;

  HarmonicSolve operator()(const CurvedIllumination& study) {
    struct Run {
      VolumeGrid grid;
      std::vector<std::array<float, 3>> probes;
      int ticks = 0;
    };
    auto run = std::make_shared<Run>();
    HarmonicSolve solve;
    solve.begin = [this, run](const VolumeGrid& grid, const RadiationSettings&,
                              const std::vector<std::array<float, 3>>& probes, std::stop_token) {
      ++begins;
      run->grid = grid;
      run->grid.illuminationEnabled = false;
      run->grid.compositeWaves.clear();
      run->probes = probes;
    };
    solve.tick = [this, run](uint32_t) {
      ++ticks;
      ++run->ticks;
    };
    solve.complete = [run] { return run->ticks >= 2; };
    solve.stop = [] {};
    solve.readout = [run, s = &study] { return absorberReadout(run->grid, s->fit, run->probes); };
    solve.progress = [run] { return run->ticks >= 2 ? 1.0 : 0.5; };
    return solve;
  }
};

// Two fixture regions half a metre apart, the emitter of the curved tests outside both.
inline std::vector<VolumeExchangeDomain> twoAbsorberRegions() {
  return {{blockGrid(), kCurvedOrigin}, {blockGrid(), kCurvedOrigin + glm::dvec3(0.0, -0.5, 0.0)}};
}

inline std::vector<SharedExchangeDomain> shared(std::vector<VolumeExchangeDomain> regions) {
  std::vector<SharedExchangeDomain> list;
  for (VolumeExchangeDomain& d : regions) list.push_back(shareExchangeDomain(std::move(d)));
  return list;
}

// The capture a fixture region leaves when its absorber is driven by the emitter alone, with
// exterior surfaces of `subdivisions` (reference) and twice that.
inline VolumeExchangeCapture absorberCapture(const glm::dvec3& origin, int32_t subdivisions = 20) {
  const Source tx = curvedEmitter();
  const Dipole p =
      absorberDriven(idealDipolePhasor(tx, origin + absorberCentre()).electric);
  const double d = kCurvedCellM;
  const glm::dvec3 low(9.0 * d), high(38.0 * d);
  VolumeExchangeCapture c;
  c.fields.surfaces = {VolumeSurface{low, high, subdivisions},
                       VolumeSurface{low, high, 2 * subdivisions},
                       VolumeSurface{low + d, high - d, 2 * subdivisions}};
  for (int s = 0; s < 3; ++s) {
    c.fields.channel0[s] = sampleOn(c.fields.surfaces[s], p);
    c.fields.channel1[s].assign(c.fields.channel0[s].size(), VolumePhasor{});
  }
  c.origin = origin;
  c.frequency = double(tx.frequency);
  return c;
}

}  // namespace pelk::test
