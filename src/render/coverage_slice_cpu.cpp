// The coverage slice on the CPU engine: the ray model at every texel point on the worker pool,
// uploaded into the same textures as the kernels fill. The slice is first computed at a coarse
// resolution (256 x 256, less for plans that take longer) within the call and shown upsampled, and
// a worker computes the full resolution, which replaces it when it is done; a newer slice stops
// it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <stdexcept>

#include "model/validation.hpp"
#include "radio/ray_paths.hpp"
#include "render/renderer.hpp"

namespace pelk {

CoverageModel coverageModel(const Project& project, const std::array<float, 4>& bounds) {
  CoverageModel model;
  for (int32_t slot : transmittingEmitters(project, true)) {
    model.emitters.push_back(singleEmitterProject(project, slot));
  }
  // Each copy has its own emitter, whose side of every wall its index records.
  for (const Project& single : model.emitters) model.indexes.push_back(buildRayModelIndex(single));
  model.bounds = bounds;
  model.height = project.currentReceiver.position.z;
  model.coherent = project.coherentPolarizedPaths();
  return model;
}

std::optional<CpuCoverageField> computeCoverageOnCpu(const CoverageModel& model, int n,
                                                     WorkerPool& pool,
                                                     const std::function<bool()>& stopped) {
  CpuCoverageField field;
  field.n = n;
  field.dbm.assign(std::size_t(n) * std::size_t(n), 0.0f);
  if (model.coherent) field.phasors.assign(2 * field.dbm.size(), 0.0f);
  const std::array<float, 4>& b = model.bounds;
  std::atomic<bool> interrupted{false};
  // A few rows per block, so that a stopped slice ends within milliseconds.
  pool.parallelFor(std::size_t(n), 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t r = first; r < last; ++r) {
      if (stopped && stopped()) {
        interrupted = true;
        return;
      }
      // The texel point of the kernel, in the same single-precision operations.
      const float y = b[1] + (float(r) + 0.5f) * (b[3] - b[1]) / float(n);
      for (int c = 0; c < n; ++c) {
        const PlanPoint p{b[0] + (float(c) + 0.5f) * (b[2] - b[0]) / float(n), y};
        double sum = 0.0;
        std::complex<double> phasor{0.0, 0.0};
        for (std::size_t e = 0; e < model.emitters.size(); ++e) {
          const std::vector<RadioPath> paths =
              tracePaths(model.emitters[e], p, model.height, &model.indexes[e]);
          sum += std::pow(10.0, sumPathPower(paths, false, model.coherent) / 10.0);
          if (model.coherent) phasor = coherentPathSum(paths, false);
        }
        const std::size_t i = r * std::size_t(n) + std::size_t(c);
        field.dbm[i] = float(10.0 * std::log10(std::max(sum, 1e-30)));
        if (model.coherent) {
          field.phasors[2 * i] = float(phasor.real());
          field.phasors[2 * i + 1] = float(phasor.imag());
        }
      }
    }
  });
  if (interrupted) return std::nullopt;
  return field;
}

int nextCoarseCoverageResolution(int resolution, double ms) {
  if (ms > 2.0 * kCoarseCoverageTargetMs) return std::max(kCoarsestCoverageResolution, resolution / 2);
  if (ms < kCoarseCoverageTargetMs / 8.0) return std::min(kCoarseCoverageResolution, resolution * 2);
  return resolution;
}

CpuCoverageField upsampleCoverage(const CpuCoverageField& coarse, int n) {
  if (coarse.n <= 0 || n % coarse.n != 0) throw std::runtime_error("Invalid coverage readback size");
  CpuCoverageField out;
  out.n = n;
  const int f = n / coarse.n;
  out.dbm.resize(std::size_t(n) * std::size_t(n));
  if (!coarse.phasors.empty()) out.phasors.resize(2 * out.dbm.size());
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const std::size_t from = std::size_t(r / f) * std::size_t(coarse.n) + std::size_t(c / f);
      const std::size_t to = std::size_t(r) * std::size_t(n) + std::size_t(c);
      out.dbm[to] = coarse.dbm[from];
      if (!out.phasors.empty()) {
        out.phasors[2 * to] = coarse.phasors[2 * from];
        out.phasors[2 * to + 1] = coarse.phasors[2 * from + 1];
      }
    }
  }
  return out;
}

namespace {

// The field into the power field (dBm, then its mipmaps as the kernels' slice has them) and, with
// coherent paths, the coherent field.
void uploadCpuField(Renderer& r, CpuCoverageField field) {
  CoverageSlice& s = r.coverage;
  uploadGlTexture(s.powerField, field.dbm.data());
  if (!field.phasors.empty()) uploadGlTexture(s.coherentField, field.phasors.data());
  r.check("Upload field");
  generateGlMipmaps(s.powerField);
  r.check("Generate field mipmaps");
  s.cpuField = std::move(field);
}

}  // namespace

void Renderer::dispatchCoverageOnCpu(const Project& project,
                                     const std::optional<std::array<float, 4>>& fixedBounds) {
  // A refinement of an earlier slice stops at its next row, whether or not this one succeeds.
  const std::uint64_t generation = coverage.cpuGeneration.advance();
  coverage.refinement.reset();
  architecturalCacheIdentity.clear();
  validateProject(project);
  coverageBounds = pelk::coverageBounds(project, fixedBounds);
  createCoverageTextures(coverageResolution);
  auto model = std::make_shared<const CoverageModel>(pelk::coverageModel(project, coverageBounds));
  const int n = coverageResolution;
  const int first = std::min(n, coverage.coarseResolution);
  WorkerPool& pool = workerPool();
  const auto start = std::chrono::steady_clock::now();
  std::optional<CpuCoverageField> coarse = computeCoverageOnCpu(*model, first, pool, nullptr);
  coverage.coarseResolution = nextCoarseCoverageResolution(
      first, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count());
  uploadCpuField(*this, first == n ? std::move(*coarse) : upsampleCoverage(*coarse, n));
  if (first == n) return;

  auto refinement = std::make_shared<CpuCoverageRefinement>();
  coverage.refinement = refinement;
  pool.submit([&pool, refinement, model, n, counter = coverage.cpuGeneration.counter, generation] {
    std::optional<CpuCoverageField> field;
    std::string error;
    try {
      field = computeCoverageOnCpu(*model, n, pool,
                                   [&] { return counter->load() != generation; });
    } catch (const std::exception& e) {
      error = e.what();
    }
    std::lock_guard lock(refinement->mutex);
    refinement->field = std::move(field);
    refinement->error = std::move(error);
    refinement->done = true;
    refinement->finished.notify_all();
  });
}

bool Renderer::coverageRefining() const { return bool(coverage.refinement); }

void Renderer::stopCoverageRefinement() {
  coverage.cpuGeneration.advance();
  coverage.refinement.reset();
}

bool Renderer::collectCoverage() {
  const std::shared_ptr<CpuCoverageRefinement> refinement = coverage.refinement;
  if (!refinement) return false;
  std::optional<CpuCoverageField> field;
  std::string error;
  {
    std::lock_guard lock(refinement->mutex);
    if (!refinement->done) return false;
    field = std::move(refinement->field);
    error = std::move(refinement->error);
  }
  coverage.refinement.reset();
  if (!error.empty()) throw std::runtime_error(error);
  // A resolution change since the slice started leaves the refinement without a place.
  if (!field || field->n != coverageResolution || coverage.powerField.width != field->n) {
    return false;
  }
  uploadCpuField(*this, std::move(*field));
  return true;
}

std::vector<float> Renderer::currentCoverage(int m) {
  const int n = coverageResolution;
  if (computeEngine == ComputeEngine::cpu && coverage.cpuField.n == n &&
      coverage.powerField.width == n) {
    if (m <= 0 || m > n || n % m != 0) throw std::runtime_error("Invalid coverage readback size");
    check("Create field readback");
    return averageCoverage(coverage.cpuField.dbm, n, m);
  }
  return readCoverageTexture(m);
}

std::vector<float> Renderer::readCoverage(int m) {
  if (const std::shared_ptr<CpuCoverageRefinement> refinement = coverage.refinement) {
    // The caller needs the full resolution: the one wait on a worker, and one the caller asks for.
    std::unique_lock lock(refinement->mutex);
    refinement->finished.wait(lock, [&] { return refinement->done; });
    lock.unlock();
    collectCoverage();
  }
  return currentCoverage(m);
}

}  // namespace pelk
