// The CPU engine's time step, in the leapfrog's order. On the rows of one plane the magnetic half
// adds the injection to the curl update with the absorbers, then runs the units present from its
// table: the injection's clearing. The electric half sums the source currents, adds the
// injection to the curl update with the absorbers and materials, then runs the units present
// from its table: the currents, the dispersion models, the injection's clearing and the
// conductors.
// Over the whole grid the tensor solve, with its local poles, completes the electric half. Each
// phase runs inside a profiling scope.
#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
#include "volume/volume_sources.hpp"
#include "volume_engine/cpu_rows.hpp"

namespace pelk {

VolumeCpuScratch::VolumeCpuScratch(int32_t nx) : next(size_t(nx)), released(size_t(nx)) {
  for (auto* rows : {&outA, &outB, &outSum})
    for (auto& row : *rows) row.assign(size_t(nx), 0.0f);
  for (auto& row : current) row.assign(size_t(nx), 0.0f);
  for (auto& row : correction) row.assign(size_t(nx), 0.0f);
}

VolumeCpuStepInputs volumeCpuStepInputs(const VolumeGrid& grid, uint64_t step) {
  VolumeCpuStepInputs in;
  in.step = step;
  for (size_t s = 0; s < grid.sources.size(); ++s)
    in.currents[s] = sourceCurrentAtStep(grid, grid.sources[s], step);
  const double dt = grid.dt;
  in.magneticWaves = waveTimeFactors(grid, double(step) * dt);
  in.electricWaves = waveTimeFactors(grid, (double(step) + 0.5) * dt);
  return in;
}

namespace {

// A half's table of units: each has its profiling scope, whether it acts on the row, and its
// step on the row after the curl update; the half's fields name what they work on.
template <typename Fields, typename... Units>
struct RowUnitTable {
  // Each unit present on the row, in the table's order. The table is a list of types so that
  // the row loop calls the units directly.
  static void run(const Fields& f) {
    auto one = [&f]<typename Unit>() {
      if (!Unit::present(f)) return;
      ProfileScope scope(Unit::scope);
      Unit::run(f);
    };
    (one.template operator()<Units>(), ...);
  }
};

// What the units after the magnetic curl update work on, for one row.
struct MagneticRowFields {
  static constexpr bool electric = false;
  const VolumeCpuEngine& engine;
  size_t row;
  const RowInjection& injected;
  VolumeCpuScratch& scratch;
};

// What the units after the electric curl update work on, for one row.
struct ElectricRowFields {
  static constexpr bool electric = true;
  const VolumeCpuEngine& engine;
  size_t row;
  const ElectricRow& updated;
  const RowCurrents& currents;
  const RowInjection& injected;
  VolumeCpuScratch& scratch;
};

struct CurrentsRowUnit {
  static constexpr ProfileCategory scope = kProfileVolumeCurrents;
  static bool present(const ElectricRowFields& f) { return f.currents.present; }
  static void run(const ElectricRowFields& f) {
    applyCurrents(f.engine, f.row, f.updated, f.currents, f.scratch);
  }
};
// A dispersion model's update of the row, where its state holds any.
template <typename Model>
struct DispersionRowUnit {
  static constexpr ProfileCategory scope = kProfileVolumeDispersion;
  static bool present(const ElectricRowFields& f) {
    return Model::Cpu::rowPresent(f.engine.dispersion.of<Model>());
  }
  static void run(const ElectricRowFields& f) {
    Model::Cpu::row(f.engine, f.row, f.updated, f.scratch);
  }
};
// Either half: the row's injection terms back to zero.
struct InjectionRowUnit {
  static constexpr ProfileCategory scope = kProfileVolumeInjection;
  template <typename Fields>
  static bool present(const Fields&) { return true; }
  template <typename Fields>
  static void run(const Fields& f) {
    clearInjectedRow(f.engine, Fields::electric, f.row, f.injected, f.scratch);
  }
};
struct ConductorsRowUnit {
  static constexpr ProfileCategory scope = kProfileVolumeConductors;
  static bool present(const ElectricRowFields&) { return true; }
  static void run(const ElectricRowFields& f) { applyConductors(f.engine, f.row); }
};

// The units that complete a row's half, in the leapfrog's order.
using MagneticRowUnits = RowUnitTable<MagneticRowFields, InjectionRowUnit>;
template <typename List>
struct ElectricRowTable;
template <typename... Models>
struct ElectricRowTable<DispersionModelList<Models...>> {
  using Units = RowUnitTable<ElectricRowFields, CurrentsRowUnit, DispersionRowUnit<Models>...,
                             InjectionRowUnit, ConductorsRowUnit>;
};
using ElectricRowUnits = ElectricRowTable<VolumeDispersionModels>::Units;

}  // namespace

void magneticHalfRows(const VolumeCpuEngine& e, const VolumeCpuStepInputs& in, int32_t k,
                      int32_t j0, int32_t j1, VolumeCpuScratch& s) {
  for (int32_t j = j0; j < j1; ++j) {
    RowInjection injected;
    {
      ProfileScope scope(kProfileVolumeInjection);
      injected = injectRow(e, in.magneticWaves, false, j, k, s);
    }
    {
      ProfileScope scope(kProfileVolumeMagneticCurl);
      magneticCurlRow(e, j, k, injected.corrected, s);
    }
    const MagneticRowFields fields{e, volumeRow(e, j, k), injected, s};
    MagneticRowUnits::run(fields);
  }
}

void electricHalfRows(const VolumeCpuEngine& e, const VolumeCpuStepInputs& in, int32_t k,
                      int32_t j0, int32_t j1, VolumeCpuScratch& s) {
  for (int32_t j = j0; j < j1; ++j) {
    const size_t row = volumeRow(e, j, k);
    RowCurrents currents;
    if (!e.sources.empty()) {
      ProfileScope scope(kProfileVolumeCurrents);
      currents = rowCurrents(e, in, j, k, s);
    }
    RowInjection injected;
    {
      ProfileScope scope(kProfileVolumeInjection);
      injected = injectRow(e, in.electricWaves, true, j, k, s);
    }
    const ElectricRow* curl = nullptr;
    {
      ProfileScope scope(kProfileVolumeElectricCurl);
      curl = &electricCurlRow(e, j, k, injected.corrected, currents, s);
    }
    const ElectricRowFields fields{e, row, *curl, currents, injected, s};
    ElectricRowUnits::run(fields);
  }
}

namespace {

// Below this a step is too short to share: the pool's wake-up costs more than the step.
constexpr size_t kSerialCells = 32768;

std::array<float*, 3> arrays(const std::array<VolumeFloats, 3>& part) {
  return {part[0].data(), part[1].data(), part[2].data()};
}

}  // namespace

void stepVolumeCpuEngine(VolumeCpuEngine& e, const VolumeGrid& grid, uint64_t first,
                         uint32_t count) {
  WorkerPool* pool = e.cells() < kSerialCells ? nullptr : e.pool;
  if (e.tensor.plan.active) {
    // The tensor solve couples the whole grid: one step at a time.
    for (uint32_t s = 0; s < count; ++s) {
      const std::array<float*, 3> total = arrays(e.electric.total);
      {
        ProfileScope scope(kProfileVolumeTensorSolve);
        captureVolumeCpuTensor(e.tensor, {total[0], total[1], total[2]}, pool);
      }
      // One thread sweeps the planes once for both halves; on the pool a sweep of one step cuts
      // the planes into thin bands, and the halves over all rows took half its CPU time.
      if (e.periodic[2] || pool)
        halfStepsOverAllRows(e, grid, pool, first + s, 1);
      else
        sweepPlanes(e, grid, pool, first + s, 1);
      ProfileScope scope(kProfileVolumeTensorSolve);
      stepVolumeCpuTensor(e.tensor, total, arrays(e.electric.partA), arrays(e.electric.partB),
                          e.pool);
    }
    return;
  }
  if (e.periodic[2])
    halfStepsOverAllRows(e, grid, pool, first, count);
  else
    sweepPlanes(e, grid, pool, first, count);
}

}  // namespace pelk
