#pragma once
// The CPU engine's half steps on rows of cells, for its schedules.
#include <array>
#include <cstdint>
#include <vector>

#include "solver/volume_cpu_engine.hpp"

namespace pelk {

// What one time step needs beyond the engine: its index, its source currents and the time
// factors of the incident waves at each half.
struct VolumeCpuStepInputs {
  uint64_t step = 0;
  std::array<std::array<float, 3>, kMaxVolumeSources> currents{};
  WaveTimeFactors magneticWaves;
  WaveTimeFactors electricWaves;
};

VolumeCpuStepInputs volumeCpuStepInputs(const VolumeGrid& grid, uint64_t step);

// Row buffers of one thread.
struct VolumeCpuScratch {
  std::vector<float> partA, partB, field, next, released;
  std::array<std::vector<float>, 3> current;
  std::array<std::vector<float>, 6> correction;  // component x 2 + part; zero between rows

  explicit VolumeCpuScratch(int32_t nx);
};

// Fills the engine's injection table when its waves share one ramp (see VolumeCpuInjectionTable).
void buildVolumeCpuInjectionTable(VolumeCpuEngine& engine, const VolumeGrid& grid);

// The magnetic (electric) half step of rows j0 .. j1 - 1 of plane k. A magnetic row reads the
// electric field of its own row and of the rows above it in y and z; an electric row the new
// magnetic field of its own row and of the rows below it.
void magneticRows(const VolumeCpuEngine& engine, const VolumeCpuStepInputs& inputs, int32_t k,
                  int32_t j0, int32_t j1, VolumeCpuScratch& scratch);
void electricRows(const VolumeCpuEngine& engine, const VolumeCpuStepInputs& inputs, int32_t k,
                  int32_t j0, int32_t j1, VolumeCpuScratch& scratch);

}  // namespace pelk
