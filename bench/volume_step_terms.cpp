// The per-step terms a full-wave volume stepper calls besides its curl updates, on a 64^3 and a
// 128^3 grid lit by a closed oblique wave: the TF/SF correction asked of every curl difference
// (twelve per cell and step), the incident field where it is injected, a passive tensor product
// on the permittivity operator's edges, and the local relaxation terms at their full budget.
#include <fmt/format.h>

#include <random>

#include "bench_timing.hpp"
#include "platform/worker_pool.hpp"
#include "volume/illumination.hpp"
#include "volume/local_relaxation.hpp"
#include "volume/passive_tensors.hpp"
#include "volume/tensor_helpers.hpp"

namespace {

using namespace pelk;

VolumeGrid litGrid(int32_t n) {
  VolumeGrid g = makeVolumeGrid({n, n, n}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 8);
  g.illumination = makeClosedIllumination(g, {1.0, 0.6, 0.3}, {0.0, 0.0, 1.0}, 1.5);
  g.illuminationEnabled = true;
  return g;
}

// Every curl difference of one electric and one magnetic half step, as a stepper asks them.
double correctionsOfOneStep(const VolumeGrid& g) {
  double sum = 0.0;
  for (int electric = 0; electric < 2; ++electric)
    for (int32_t z = 0; z < g.size[2]; ++z)
      for (int32_t y = 0; y < g.size[1]; ++y)
        for (int32_t x = 0; x < g.size[0]; ++x)
          for (int c = 0; c < 3; ++c)
            for (int part = 0; part < 2; ++part) {
              const int u = (c + 1 + part) % 3, w = (c + 2 - part) % 3;
              sum += tfsfCorrection(g, {x, y, z}, electric != 0, c, u, w, 0.37);
            }
  return sum;
}

}  // namespace

int main() {
  fmt::print("load average at start: {}\n", loadAverage());
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-1.0, 1.0), value(0.0, 2.0);
  for (int32_t n : {64, 128}) {
    const VolumeGrid g = litGrid(n);
    const size_t cells = g.cells.size();
    const double steps = callsPerSecond([&] { correctionsOfOneStep(g); });
    const double calls = 12.0 * double(cells);
    fmt::print("{}^3 TF/SF corrections of one step: {:.1f} ms ({:.1f} ns per call, {:.0f} "
               "Mcall/s)\n",
               n, 1e3 / steps, 1e9 / (steps * calls), steps * calls / 1e6);
    for (bool electric : {true, false}) {
      const double incident = callsPerSecond([&] {
        volatile double v = incidentField(g, {10, 11, 12}, electric, 1, 0.37);
        (void)v;
      });
      fmt::print("{}^3 incident {} field of one sample: {:.0f} ns\n", n,
                 electric ? "electric" : "magnetic", 1e9 / incident);
    }

    std::vector<CellTensor> passive(cells);
    for (CellTensor& t : passive)
      t = rotatePrincipalTensor({value(rng), value(rng), value(rng)}, {u(rng), u(rng), 1.0},
                                90.0 * u(rng));
    const TensorOperator3D edges = makeTensorOperator3D(g.size, std::vector<CellTensor>(cells),
                                                        periodicFlags(g), conductorMasks(g));
    EdgeField3D field(cells), out(cells);
    for (auto& e : field) e = {u(rng), u(rng), u(rng)};
    for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &sharedWorkerPool()}) {
      const double applies =
          callsPerSecond([&] { applyPassiveTensorsInto(edges, passive, field, out, pool); });
      fmt::print("{}^3 passive tensor product, {} threads: {:.1f} ms ({:.0f} Medge/s)\n", n,
                 pool ? pool->concurrency() : 1, 1e3 / applies, applies * 3.0 * cells / 1e6);
    }
  }

  // The whole budget: 29,411 cells of 17 poles in a 128^3 grid.
  VolumeGrid g = makeVolumeGrid({128, 128, 128}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size()));
  std::vector<LocalRelaxationCell> local(29411);
  for (size_t i = 0; i < local.size(); ++i) {
    local[i].index = 1000 + 67 * i;
    local[i].poles.assign(17, {{0.5, 0.4, 0.3, 0.1, 0.0, 0.05}, 0.01 + 0.001 * double(i % 17)});
  }
  g.setLocalRelaxation(std::move(local));
  const TensorOperator3D op = makeTensorOperator3D(g.size, std::vector<CellTensor>(g.tensors),
                                                   periodicFlags(g), conductorMasks(g));
  EdgeField3D before(g.cells.size()), after(g.cells.size());
  for (size_t i = 0; i < before.size(); ++i) {
    before[i] = {u(rng), u(rng), u(rng)};
    after[i] = {u(rng), u(rng), u(rng)};
  }
  LocalRelaxationState state(localRelaxationStateRecords(g), {0.0, 0.0, 0.0});
  const double advances =
      callsPerSecond([&] { advanceLocalRelaxation(g, state, before, after, op.freeEdges); });
  const double currents =
      callsPerSecond([&] { addLocalRelaxationCurrent(g, state, op.freeEdges, after); });
  fmt::print("local relaxation, {} records: advance {:.2f} ms, current {:.2f} ms per step\n",
             state.size(), 1e3 / advances, 1e3 / currents);
  fmt::print("load average at end: {}\n", loadAverage());
  return 0;
}
