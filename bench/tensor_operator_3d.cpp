// The 3D tensor operator of the local volume (per-cell symmetric tensors on the Yee edges) at 64^3
// and 128^3 on one thread and on the shared worker pool: edges per second of one application, and
// the time of one conjugate-gradient solve iteration. A random anisotropic medium with closed
// faces and a few conductor edges, the operator's general case.
#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <string>

#include "bench_timing.hpp"
#include "platform/worker_pool.hpp"
#include "volume/tensor_helpers.hpp"
#include "volume/tensor_operator_3d.hpp"

namespace {

pelk::TensorOperator3D randomMedium(int32_t n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), value(1.0, 6.0);
  const size_t cells = size_t(n) * size_t(n) * size_t(n);
  std::vector<pelk::CellTensor> tensors(cells);
  for (auto& t : tensors)
    t = pelk::rotatePrincipalTensor({value(rng), value(rng), value(rng)},
                                    {u(rng), u(rng), u(rng) + 1e-3}, 180.0 * u(rng));
  std::vector<uint32_t> masks(cells, 0);
  for (size_t i = 0; i < cells / 100; ++i) masks[rng() % cells] = rng() % 8;
  return pelk::makeTensorOperator3D({n, n, n}, std::move(tensors), {false, false, false},
                                    std::move(masks));
}

}  // namespace

int main() {
  fmt::print("load average at start: {}\n", pelk::loadAverage());
  pelk::WorkerPool& shared = pelk::sharedWorkerPool();
  std::mt19937 rng(1);
  fmt::print("{:>5} {:>14} {:>18} {:>18} {:>9} {:>14} {:>14}\n", "N", "edges", "1 thread Medge/s",
             fmt::format("{} threads Medge/s", shared.concurrency()), "speed-up",
             "1T CG iter ms", "all CG iter ms");
  for (int32_t n : {64, 128}) {
    const pelk::TensorOperator3D op = randomMedium(n, rng);
    const size_t cells = op.tensors.size();
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    pelk::EdgeField3D field(cells), out;
    for (auto& e : field) e = {u(rng), u(rng), u(rng)};
    const pelk::EdgeField3D loss(cells, {0.1, 0.1, 0.1});
    double applies[2] = {}, iterations[2] = {};
    for (int t = 0; t < 2; ++t) {
      pelk::WorkerPool* pool = t == 0 ? nullptr : &shared;
      applies[t] = pelk::callsPerSecond([&] { op.applyInto(field, out, pool); });
      // Ten iterations of a solve that does not converge in them: the cost of one iteration.
      iterations[t] = pelk::callsPerSecond([&] {
        try {
          pelk::solveTensorConstitutive3D(op, loss, field, 1e-10, 10, pool);
        } catch (const std::runtime_error&) {
        }
      }) * 10.0;
    }
    const double edges = 3.0 * double(cells);
    fmt::print("{:>5} {:>14} {:>18.0f} {:>18.0f} {:>9.1f} {:>14.1f} {:>14.1f}\n", n, edges,
               applies[0] * edges / 1e6, applies[1] * edges / 1e6, applies[1] / applies[0],
               1e3 / iterations[0], 1e3 / iterations[1]);
  }
  fmt::print("load average at end: {}\n", pelk::loadAverage());
  return 0;
}
