// The scattering engines on this machine's CPU: the material-loss model and its absorption for a
// large lossy block, the response solve at the observation budget, and a network of eight
// captured objects around one emitter (56 links, 112 amplitudes).
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "../tests/studies/scattering_fixtures.hpp"
#include "bench_timing.hpp"
#include "studies/material_loss.hpp"
#include "studies/scattering_matrices.hpp"
#include "studies/scattering_network.hpp"

namespace {

using pelk::since;
using Complex = std::complex<double>;

// Runs independent measurements one after another, each on synthetic input it builds itself. Work
// that is repeated goes through callsPerSecond, and its time is printed as 1000 divided by that
// rate, in milliseconds. Work done once, such as building the loss model or solving the network,
// is clocked directly. The loss model is measured twice, with conductivities written into the
// grid's cells and then with full tensors, over the same block of cells.
void lossModel(bool tensors) {
  // Both bounds are inclusive, so the block has 71 - 24 + 1 = 48 cells along each axis, with 24
  // cells left free on either side.
  constexpr int32_t n = 96, lo = 24, hi = 71;
  pelk::VolumeGrid g = pelk::makeVolumeGrid({n, n, n}, {0.005f, 0.005f, 0.005f}, 1.0f, false, 8);
  const auto inside = [&](int32_t x, int32_t y, int32_t z) {
    return x >= lo && x <= hi && y >= lo && y <= hi && z >= lo && z <= hi;
  };
  if (tensors) {
    g.setPermittivityTensors(std::vector<pelk::CellTensor>(pelk::volumeCellCount(g)));
    // Cells are stored with x running fastest, then y, then z: cell (24, 24, 24) is at 24 + 96 *
    // (24 + 96 * 24) = 223512. Cells outside the block keep the zero tensor.
    std::vector<pelk::CellTensor> sigma(pelk::volumeCellCount(g), pelk::kZeroCellTensor);
    for (int32_t z = 0; z < n; ++z)
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
          if (inside(x, y, z)) sigma[x + n * (y + n * z)] = {0.1, 0.2, 0.1, 0.02, 0.0, 0.01};
    g.setPassiveTensors(sigma, {});
  } else {
    // The loops visit just the block, so the cells around it keep what makeVolumeGrid gave them.
    for (int32_t z = lo; z <= hi; ++z)
      for (int32_t y = lo; y <= hi; ++y)
        for (int32_t x = lo; x <= hi; ++x) g.cells[x + n * (y + n * z)].sigma = {0.1f, 0.2f, 0.1f};
  }
  auto start = std::chrono::steady_clock::now();
  const pelk::MaterialLossModel m = pelk::makeMaterialLossModel(g, 2.4, 0);
  const double build = since(start);
  // There is one sample for each sample edge of the model, so the list can be sized only once the
  // model is built.
  const std::vector<Complex> samples(m.sampleEdges.size(), Complex(1.0, 0.5));
  const double perSecond = pelk::callsPerSecond([&] { pelk::materialAbsorption(m, samples); });
  fmt::print(
      "loss model of a 48^3 {} block in a 96^3 grid: build {:.1f} ms, absorption {:.2f} ms"
      " ({} sample edges)\n",
      tensors ? "tensor" : "edge", build, 1000.0 / perSecond, m.sampleEdges.size());
}

void matrices() {
  const std::array<pelk::ComplexVector, 2> p{pelk::ComplexVector{1.0, 0.0, 0.0},
                                             pelk::ComplexVector{0.0, Complex(0.0, 1.0), 0.0}};
  std::vector<glm::dvec3> dirs = pelk::patternDirections(48, 85);
  // This fixes the number of directions at the limit, whatever count patternDirections returned.
  // It has to come before the loop below, which adds one far-field entry per direction.
  dirs.resize(pelk::kMaxScatteringDirections);
  std::array<std::vector<pelk::VolumePhasor>, 2> far;
  for (const glm::dvec3& r : dirs)
    for (int c = 0; c < 2; ++c) {
      // far[c][i] belongs to polarization p[c] and direction dirs[i], so the order of these loops
      // ties the three arrays together. Only the electric part is filled in.
      pelk::VolumePhasor v;
      v.electric = pelk::test::transverse(p[c], r);
      far[c].push_back(v);
    }
  const double perSecond = pelk::callsPerSecond([&] {
    pelk::solveScatteringMatrices(0.125, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, p, dirs, far);
  });
  fmt::print("scattering matrices for 4096 directions: {:.2f} ms\n", 1000.0 / perSecond);
}

void network() {
  using namespace pelk::test;
  const glm::dvec3 emitter(10.0, 10.0, 1.5);
  pelk::Project project = scatterProject(emitter);
  std::vector<pelk::FurnitureObject> cubes;
  std::vector<glm::dvec3> centres;
  for (int k = 0; k < 8; ++k) {
    // The angles start at 13.5 degrees and step by 45, which puts no object on the x or y axis
    // through the emitter. Neighbours on the 6 m circle are about 4.6 m apart.
    const double a = 2.0 * std::numbers::pi * (k + 0.3) / 8.0;
    cubes.push_back(cube(
        "body" + std::to_string(k),
        emitter + glm::dvec3(6.0 * std::cos(a), 6.0 * std::sin(a), 0.0) - 0.5 * double(kCubeM)));
    project.furniture.push_back(cubes.back());
    centres.push_back(cubeCentre(cubes.back()));
  }
  const glm::dvec3 source(project.primarySource.pos.x, project.primarySource.pos.y,
                          project.primarySource.height);
  std::vector<pelk::ScatteringObject> objects(8);
  auto start = std::chrono::steady_clock::now();
  // The first response of each object is for the wave from the source, and the rest follow the
  // other objects in rising order with its own number left out: object 2 holds source, 0, 1, 3, 4,
  // 5, 6, 7. All cubes are already in the project here, so each response is made from the same
  // scene.
  for (int k = 0; k < 8; ++k) {
    objects[k].responses.push_back(
        scattererResponse(project, cubes[k], centres[k] - source, Complex(0.05, 0.0)));
    for (int j = 0; j < 8; ++j)
      if (j != k)
        objects[k].responses.push_back(
            scattererResponse(project, cubes[k], centres[k] - centres[j], Complex(0.05, 0.0)));
  }
  // The setup time is taken before the clock restarts, so the time printed for the network covers
  // the solve alone.
  const double setup = since(start);
  start = std::chrono::steady_clock::now();
  const pelk::ScatteringNetworkResult r =
      pelk::scatteringNetwork(project, 0, objects, emitter + glm::dvec3(1.0, 0.5, -0.3),
                              pelk::ScatteringBackground::freeSpace);
  fmt::print(
      "network of 8 objects: {:.0f} ms ({} sweeps, contraction {:.3f}); making its 64 "
      "responses {:.0f} ms\n",
      since(start), r.iterations, r.contraction, setup);
}

}  // namespace

int main() {
  lossModel(false);
  lossModel(true);
  matrices();
  network();
  return 0;
}
