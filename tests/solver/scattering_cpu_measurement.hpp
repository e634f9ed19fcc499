#pragma once
// A settled harmonic measurement of an illuminated grid on the CPU engine, for the scattering
// tests: it steps a fixed number of carrier periods, fits the phasors of every Yee sample over
// the last two, and interpolates them at the surfaces, probes and loss edges the study asks for
// and at the lattice flux samples of the measurement and inward boxes.
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "field2d/harmonic_fit.hpp"
#include "platform/worker_pool.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "studies/scattering_study.hpp"
#include "studies/surface_projection.hpp"

namespace pelk::test {

struct CpuChannelRun {
  VolumeGrid grid;
  RadiationSettings settings;
  std::vector<glm::dvec3> probes;
  std::unique_ptr<VolumeCpuEngine> engine;
  uint64_t step = 0;
  uint64_t steps = 0;        // in all
  uint64_t windowStart = 0;  // the fit runs over the steps after this one
  VolumeSurface surface;
  std::array<VolumeSurface, 3> exterior{};
  MaterialLossModel loss;
  std::vector<glm::dvec3> points;  // in the order the readout takes them
  // The lattice flux samples of the measurement box and of the inward box, after the points.
  std::array<std::vector<LatticeFluxSample>, 2> flux;
  // Per component (E then H) the fits of consecutive runs of Yee samples.
  std::array<std::vector<HarmonicFit>, 6> fits;
};

// The trilinear value at p (m) of the samples v of field component c on the Yee lattice.
template <typename T>
T yeeValue(const std::vector<T>& v, const VolumeGrid& g, bool electric, int c,
           const glm::dvec3& p) {
  std::array<int64_t, 3> base{};
  std::array<double, 3> frac{};
  for (int a = 0; a < 3; ++a) {
    const double offset = ((a == c) == electric) ? 0.5 : 0.0;
    const double u = p[a] / double(g.spacing[a]) - offset;
    base[a] = int64_t(std::floor(u));
    frac[a] = u - double(base[a]);
  }
  T sum{};
  for (int corner = 0; corner < 8; ++corner) {
    double w = 1.0;
    std::array<int64_t, 3> q{};
    for (int a = 0; a < 3; ++a) {
      const int bit = (corner >> a) & 1;
      q[a] = base[a] + bit;
      w *= bit ? frac[a] : 1.0 - frac[a];
    }
    sum += w * v[q[0] + g.size[0] * (q[1] + int64_t(g.size[1]) * q[2])];
  }
  return sum;
}

inline WorkerPool& measurementPool() {
  static WorkerPool pool(3);
  return pool;
}

// Hooks that run `run` through a turn-on of at most `rampCycles`, `settlePeriods` more and a
// two-period fit window.
inline ScatteringMeasurement cpuScatteringMeasurement(std::shared_ptr<CpuChannelRun> run,
                                                      double rampCycles, double settlePeriods) {
  ScatteringMeasurement m;
  m.begin = [run, rampCycles, settlePeriods](const VolumeGrid& grid,
                                             const RadiationSettings& settings,
                                             const std::vector<std::array<float, 3>>& probes) {
    // A small scatterer settles within a few periods; a shorter turn-on keeps the test quick.
    run->grid = grid;
    run->grid.illumination.rampCycles = std::min(grid.illumination.rampCycles, rampCycles);
    run->settings = settings;
    run->engine =
        std::make_unique<VolumeCpuEngine>(makeVolumeCpuEngine(run->grid, &measurementPool()));
    run->step = 0;
    const double f = grid.illumination.frequency;
    const double period = 1.0 / (f * double(grid.dt));
    const uint64_t window = uint64_t(std::lround(2.0 * period));
    run->windowStart =
        uint64_t(std::lround((run->grid.illumination.rampCycles + settlePeriods) * period));
    run->steps = run->windowStart + window;
    const int32_t n = grid.pmlCells;
    glm::dvec3 low, high;
    for (int a = 0; a < 3; ++a) {
      low[a] = double(n + 3) * grid.spacing[a];
      high[a] = double(grid.size[a] - n - 4) * grid.spacing[a];
    }
    run->surface = {low, high, settings.surfaceSubdivisions};
    const glm::dvec3 cell{grid.spacing[0], grid.spacing[1], grid.spacing[2]};
    run->exterior = {run->surface, VolumeSurface{low, high, 2 * settings.surfaceSubdivisions},
                     VolumeSurface{low + cell, high - cell, 2 * settings.surfaceSubdivisions}};
    run->loss = makeMaterialLossModel(grid, f, 0);
    run->points.clear();
    for (const VolumeSurface& s : run->exterior)
      for (const SurfaceCell& c : s.quadrature()) run->points.push_back(c.position);
    for (const auto& p : probes) run->points.push_back({p[0], p[1], p[2]});
    for (int b = 0; b < 2; ++b) {
      run->flux[b] = latticeFluxSamples(latticeBoxOf(run->exterior[2 * b], latticeSpacing(grid)));
      for (const LatticeFluxSample& f : run->flux[b]) run->points.push_back(f.position);
    }
    const uint64_t cells = volumeCellCount(grid);
    for (std::vector<HarmonicFit>& component : run->fits) {
      component.clear();
      for (uint64_t at = 0; at < cells; at += kMaxHarmonicLocations)
        component.emplace_back(std::min<uint64_t>(kMaxHarmonicLocations, cells - at),
                               std::vector<double>{f});
    }
  };
  m.tick = [run](uint32_t budget) {
    const VolumeGrid& g = run->grid;
    VolumeCpuEngine& e = *run->engine;
    if (run->step < run->windowStart) {
      const uint32_t batch = uint32_t(std::min<uint64_t>(budget, run->windowStart - run->step));
      stepVolumeCpuEngine(e, g, run->step, batch);
      run->step += batch;
      budget -= batch;
    }
    for (uint32_t i = 0; i < budget && run->step < run->steps; ++i, ++run->step) {
      stepVolumeCpuEngine(e, g, run->step, 1);
      // After step s the electric field holds time (s + 1) dt, the magnetic (s + 1/2) dt.
      const double te = double(run->step + 1) * g.dt, th = te - 0.5 * g.dt;
      measurementPool().parallelFor(run->fits[0].size() * 6, 1, [&](size_t b, size_t end) {
        for (size_t job = b; job < end; ++job) {
          const size_t c = job % 6, chunk = job / 6;
          const float* v = (c < 3 ? e.electric.total[c] : e.magnetic.total[c - 3]).data();
          HarmonicFit& fit = run->fits[c][chunk];
          fit.addSample(c < 3 ? te : th,
                        {v + chunk * kMaxHarmonicLocations, size_t(fit.locationCount)});
        }
      });
    }
  };
  m.done = [run] { return run->step >= run->steps; };
  m.readout = [run] {
    std::array<std::vector<std::complex<double>>, 6> phasors;
    for (int c = 0; c < 6; ++c)
      for (const HarmonicFit& fit : run->fits[c]) {
        const std::vector<std::complex<double>> part = fitCarrierHarmonics(fit);
        phasors[c].insert(phasors[c].end(), part.begin(), part.end());
      }
    std::vector<VolumePhasor> all(run->points.size());
    for (size_t p = 0; p < all.size(); ++p)
      for (int c = 0; c < 3; ++c) {
        all[p].electric[c] = yeeValue(phasors[c], run->grid, true, c, run->points[p]);
        all[p].magnetic[c] = yeeValue(phasors[3 + c], run->grid, false, c, run->points[p]);
      }
    ScatteringChannelReadout r;
    r.converged = r.surfaceChecked = r.lossAudited = true;
    r.surface = run->surface;
    r.exteriorSurfaces = run->exterior;
    size_t at = 0;
    for (int s = 0; s < 3; ++s) {
      const size_t count = run->exterior[s].quadrature().size();
      r.exteriorPhasors[s].assign(all.begin() + at, all.begin() + at + count);
      at += count;
    }
    r.surfacePhasors = r.exteriorPhasors[0];
    const size_t probeEnd = all.size() - run->flux[0].size() - run->flux[1].size();
    r.probePhasors.assign(all.begin() + at, all.begin() + probeEnd);
    for (const SampleEdge& edge : run->loss.sampleEdges)
      r.lossSamples.push_back(phasors[edge.axis][edge.cell]);
    std::array<double, 2> power{};
    for (int b = 0, from = int(probeEnd); b < 2; from += int(run->flux[b].size()), ++b) {
      const std::span<const VolumePhasor> box(all.data() + from, run->flux[b].size());
      const std::vector<LatticeFluxValue> values = latticeFluxValues(run->flux[b], box);
      power[b] = latticeFluxPower(run->flux[b], values);
      if (b == 0) r.surfaceFlux = values;
    }
    r.quality.outwardPower = power[0];
    r.quality.absorbedPower = materialAbsorption(run->loss, r.lossSamples);
    r.quality.surfacePowerSpread = std::fabs(power[1] - power[0]) / power[0];
    // Far fields of the nested surfaces in a few directions.
    const std::vector<glm::dvec3> dirs{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const double wavelength = 0.299792458 / run->grid.illumination.frequency;
    const glm::dvec3 centre = 0.5 * (run->surface.low + run->surface.high);
    std::array<std::vector<VolumePhasor>, 3> far;
    for (int s = 0; s < 3; ++s)
      far[s] = projectFarFields(run->exterior[s], r.exteriorPhasors[s], wavelength, dirs, centre);
    for (int pair = 0; pair < 2; ++pair) {
      double diff = 0.0, ref = 0.0;
      for (size_t d = 0; d < dirs.size(); ++d)
        for (int c = 0; c < 3; ++c) {
          diff += std::norm(far[pair + 1][d].electric[c] - far[pair][d].electric[c]);
          ref += std::norm(far[1][d].electric[c]);
        }
      r.quality.surfaceFarFieldSpread =
          std::max(r.quality.surfaceFarFieldSpread, std::sqrt(diff / ref));
    }
    return r;
  };
  m.stop = [] {};
  return m;
}

}  // namespace pelk::test
