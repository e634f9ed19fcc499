// The plane-wave fits of a curved incident field on this machine's CPU: the least-squares solve
// at the two sizes the fit uses, one fit per option set for a dipole half a metre from a support
// of half a wavelength, and the emitter fit of a 48-cell volume as the curved study starts it.
#include "studies/wavefront_fit.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench_timing.hpp"
#include "studies/ideal_dipole.hpp"
#include "studies/source_wavefront.hpp"
#include "studies/wavefront_basis.hpp"

namespace {

using pelk::since;
using Complex = std::complex<double>;

constexpr double kCarrierGHz = 2.4;
constexpr float kCellM = 0.005f;

// Times the solver alone on a random complex system. The fixed seed gives the same matrix and
// right-hand side on every run, so timings can be compared.
void solves(std::size_t rows, std::size_t columns) {
  std::mt19937 rng(1);
  std::normal_distribution<double> g;
  pelk::WavefrontBasis a{rows, columns, {}};
  for (std::size_t i = 0; i < rows * columns; ++i) a.values.emplace_back(g(rng), g(rng));
  std::vector<Complex> b(rows);
  for (Complex& z : b) z = {g(rng), g(rng)};
  // The helper returns a rate, which is inverted for printing: 250 calls per second become 4 ms.
  const double perSecond = pelk::callsPerSecond([&] { pelk::solveWavefrontBasis(a, b); });
  fmt::print("solve {} x {}: {:.3f} ms\n", rows, columns, 1000.0 / perSecond);
}

pelk::Source emitter() {
  pelk::Source s;
  s.frequency = float(kCarrierGHz);
  s.power = 10.0f;
  s.antennaAzimuth = 20.0f;
  s.antennaElevation = 60.0f;
  s.pos = {3.52f, 2.40f};
  s.height = 1.30f;
  return s;
}

// Calls the function once untimed and then once per round, so it runs rounds + 1 times. Callers
// capture their result by reference and read what the last call left.
double medianMs(int rounds, const std::function<void()>& run) {
  std::vector<double> ms;
  run();
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(since(start));
  }
  return pelk::median(ms);
}

void fits() {
  const pelk::VolumeGrid grid =
      pelk::makeVolumeGrid({40, 40, 40}, {kCellM, kCellM, kCellM}, 1.0f, false, 4);
  // The support is a cube of 0.06 m side in the grid's local metres, about half of the 0.125 m
  // wavelength at 2.4 GHz.
  const glm::dvec3 low(0.065), high(0.125), centre = 0.5 * (low + high);
  const glm::dvec3 origin(3.0, 2.0, 1.0);
  pelk::Source s = emitter();
  // The offsets 0.4, 0.25 and 0.165 m from the support's centre give a distance of about 0.5 m.
  s.pos = {float(origin.x + centre.x + 0.4), float(origin.y + centre.y + 0.25)};
  s.height = float(origin.z + centre.z + 0.165);
  // The fit samples in local coordinates while the dipole stands in plan coordinates, so the
  // origin is added to each point.
  const pelk::WavefrontTarget field = [&](const glm::dvec3& x) {
    return pelk::idealDipolePhasor(s, origin + x);
  };
  // Points from the emitter to the support's centre, here about (-0.4, -0.25, -0.165).
  const glm::dvec3 d = origin + centre - glm::dvec3(s.pos.x, s.pos.y, s.height);
  struct Options {
    const char* name;
    bool evanescent, wide, dense;
  };
  // The three flags follow the order of the struct's members, which is also the order in which the
  // fit call passes them.
  const Options options[] = {{"none (8 waves, 9 sets)", false, false, false},
                             {"wide (32 waves, 18 sets)", false, true, false},
                             {"evanescent (26 sets)", true, false, false},
                             {"wide and dense (125 points, 26 sets)", false, true, true},
                             {"all three (34 sets)", true, true, true}};
  for (const Options& o : options) {
    pelk::VolumeWavefrontFit fit;
    const double ms = medianMs(7, [&] {
      fit = pelk::fitVolumeWavefront(grid, kCarrierGHz, d, low, high, field, o.evanescent, o.wide,
                                     o.dense);
    });
    fmt::print("fit, {}: {:.1f} ms (E {:.4f}, H {:.4f}, {} waves)\n", o.name, ms, fit.electricError,
               fit.magneticError, fit.components.size());
  }
}

void sourceFit() {
  pelk::VolumeGrid grid =
      pelk::makeVolumeGrid({48, 48, 48}, {kCellM, kCellM, kCellM}, 1.0f, false, 4);
  grid.cpml = true;
  // Cells 18 to 29 are 12 per axis, leaving 18 cells free on either side of the 48. The index runs
  // fastest in x: cell (18, 18, 18) is (18 * 48 + 18) * 48 + 18 = 42354.
  for (int32_t z = 18; z <= 29; ++z)
    for (int32_t y = 18; y <= 29; ++y)
      for (int32_t x = 18; x <= 29; ++x)
        grid.cells[(uint64_t(z) * 48 + y) * 48 + x].epsilon = {2.0f, 2.0f, 2.0f};
  const pelk::Source s = emitter();
  pelk::VolumeWavefrontFit fit;
  const double ms = medianMs(5, [&] {
    fit = pelk::fitSourceVolumeWavefront(grid, {3.0, 2.0, 1.0}, s);
  });
  fmt::print("emitter fit over a 12-cell block in 48^3 cells: {:.1f} ms ({}resolved, {} waves)\n",
             ms, fit.resolved ? "" : "un", fit.components.size());
}

}  // namespace

int main() {
  // Both systems have far more rows than columns, so they are overdetermined: 162 equations for 16
  // unknowns, then 750 for 64.
  solves(162, 16);
  solves(750, 64);
  fits();
  sourceFit();
  return 0;
}
