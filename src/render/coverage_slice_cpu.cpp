// The coverage slice on the CPU engine: the ray model at every texel point on the worker pool,
// uploaded into the same textures as the kernels fill. A worker first computes a coarse slice
// (256 x 256, less for plans that take longer) and then the full resolution; the textures keep
// the previous slice until the frame's collect uploads the coarse one, upsampled, and then the
// full one. A newer slice stops an older one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"
#include "radio/path_phasors.hpp"
#include "studies/project_validation.hpp"
#include "radio/ray_paths.hpp"
#include "render/mip_chain.hpp"
#include "render/coverage_slice_cpu.hpp"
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
          sum += milliwattsOfDbm(sumPathPower(paths, false, model.coherent));
          if (model.coherent) phasor = coherentPathSum(paths, false);
        }
        const std::size_t i = r * std::size_t(n) + std::size_t(c);
        field.dbm[i] = float(dbmOfMilliwatts(sum));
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

CpuCoverageField resizedCoverage(const CpuCoverageField& field, int n) {
  if (field.n <= 0 || n <= 0) throw std::runtime_error("Invalid coverage readback size");
  if (n % field.n == 0) return upsampleCoverage(field, n);
  if (field.n % n != 0) throw std::runtime_error("Invalid coverage readback size");
  CpuCoverageField out;
  out.n = n;
  out.dbm = averageCoverage(field.dbm, field.n, n);
  if (!field.phasors.empty()) {
    const int f = field.n / n;
    out.phasors.assign(2 * out.dbm.size(), 0.0f);
    for (int r = 0; r < field.n; ++r) {
      for (int c = 0; c < field.n; ++c) {
        const std::size_t from = std::size_t(r) * std::size_t(field.n) + std::size_t(c);
        const std::size_t to = std::size_t(r / f) * std::size_t(n) + std::size_t(c / f);
        for (int k = 0; k < 2; ++k)
          out.phasors[2 * to + k] += field.phasors[2 * from + k] / float(f * f);
      }
    }
  }
  return out;
}

namespace {

// The field into the power field (dBm with its mip chain, as the kernels' slice has it) and, with
// coherent paths, the coherent field.
void uploadCpuField(Renderer& r, CpuCoverageField field, const std::array<float, 4>& bounds) {
  CoverageSlice& s = r.coverage;
  if (field.mips.empty()) field.mips = meanMipLevels(field.dbm, field.n);
  uploadMipChain(s.powerField, field.dbm, field.mips);
  if (!field.phasors.empty()) uploadGlTexture(s.coherentField, field.phasors.data());
  r.check("Upload field");
  r.check("Generate field mipmaps");
  field.mips.clear();
  s.cpuField = std::move(field);
  s.fieldBounds = bounds;
}

// A field as the worker hands it over, with its mip chain made.
std::optional<CpuCoverageField> withMips(std::optional<CpuCoverageField> field) {
  if (field) field->mips = meanMipLevels(field->dbm, field->n);
  return field;
}

// The worker's part of a slice: the model, the coarse slice when asked for (`first` below `n`)
// and the full one, each handed to `job` as it is done.
void computeSliceJob(WorkerPool& pool, CpuCoverageRefinement& job, const Project& project, int n,
                     int first, const std::function<bool()>& stopped) {
  std::optional<CpuCoverageField> field;
  std::string error;
  try {
    const CoverageModel model = coverageModel(project, job.bounds);
    if (first < n) {
      const auto start = std::chrono::steady_clock::now();
      std::optional<CpuCoverageField> coarse = computeCoverageOnCpu(model, first, pool, stopped);
      const double ms = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start).count();
      if (coarse) {
        CpuCoverageField shown = upsampleCoverage(*coarse, n);
        shown.mips = meanMipLevels(shown.dbm, n);
        std::lock_guard lock(job.mutex);
        job.coarse = std::move(shown);
        job.coarseSide = first;
        job.coarseMs = ms;
      }
    }
    if (!stopped()) field = withMips(computeCoverageOnCpu(model, n, pool, stopped));
  } catch (const std::exception& e) {
    error = e.what();
  }
  std::lock_guard lock(job.mutex);
  job.field = std::move(field);
  job.error = std::move(error);
  job.done = true;
  job.finished.notify_all();
}

}  // namespace

void Renderer::dispatchCoverageOnCpu(const Project& project,
                                     const std::optional<std::array<float, 4>>& fixedBounds,
                                     bool preview) {
  // The slice of an earlier dispatch stops at its next row, whether or not this one succeeds.
  const std::uint64_t generation = coverage.cpuGeneration.advance();
  coverage.refinement.reset();
  architecturalCacheIdentity.clear();
  validateProject(project);
  coverageBounds = pelk::coverageBounds(project, fixedBounds);
  createCoverageTextures(coverageResolution);
  const int n = coverageResolution;
  // New textures of another side keep showing the previous slice.
  if (coverage.cpuField.n > 0 && coverage.cpuField.n != n)
    uploadCpuField(*this, resizedCoverage(coverage.cpuField, n), coverage.fieldBounds);

  auto job = std::make_shared<CpuCoverageRefinement>();
  job->bounds = coverageBounds;
  coverage.refinement = job;
  const int first = preview ? std::min(n, coverage.coarseResolution) : n;
  WorkerPool& pool = workerPool();
  pool.submit([&pool, job, project, n, first, counter = coverage.cpuGeneration.counter,
               generation] {
    computeSliceJob(pool, *job, project, n, first,
                    [&] { return counter->load() != generation; });
  });
}

bool Renderer::coverageRefining() const { return bool(coverage.refinement); }

void Renderer::stopCoverageRefinement() {
  coverage.cpuGeneration.advance();
  coverage.refinement.reset();
}

bool Renderer::collectCoverage() {
  const std::shared_ptr<CpuCoverageRefinement> job = coverage.refinement;
  if (!job) return false;
  std::optional<CpuCoverageField> field;
  std::string error;
  bool done = false;
  {
    std::lock_guard lock(job->mutex);
    done = job->done;
    if (done) {
      field = std::move(job->field);
      error = std::move(job->error);
    } else {
      field = std::move(job->coarse);
    }
    job->coarse.reset();
    if (job->coarseSide > 0) {
      coverage.coarseResolution = nextCoarseCoverageResolution(job->coarseSide, job->coarseMs);
      job->coarseSide = 0;
    }
  }
  if (done) coverage.refinement.reset();
  if (!error.empty()) throw std::runtime_error(error);
  // A resolution change since the slice started leaves it without a place.
  if (!field || field->n != coverageResolution || coverage.powerField.width != field->n) {
    return false;
  }
  uploadCpuField(*this, std::move(*field), job->bounds);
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

std::function<std::vector<float>()> Renderer::laterCoverage(int m) {
  const int n = coverageResolution;
  if (computeEngine == ComputeEngine::cpu && !coverage.refinement && coverage.cpuField.n == n &&
      coverage.powerField.width == n) {
    if (m <= 0 || m > n || n % m != 0) throw std::runtime_error("Invalid coverage readback size");
    check("Create field readback");
    return [field = coverage.cpuField.dbm, n, m] { return averageCoverage(field, n, m); };
  }
  return [levels = readCoverage(m)] { return levels; };
}

std::vector<float> Renderer::readCoverage(int m) {
  if (const std::shared_ptr<CpuCoverageRefinement> job = coverage.refinement) {
    // The caller needs the full resolution: the one wait on a worker, and one the caller asks for.
    std::unique_lock lock(job->mutex);
    job->finished.wait(lock, [&] { return job->done; });
    lock.unlock();
    collectCoverage();
  }
  return currentCoverage(m);
}

}  // namespace pelk
