// The CPU engine's life under the stepper: building it for a grid, clearing, stepping, reading
// and restarting its field, and the drawing copies it holds on the device.
#include "solver/volume_cpu_stepper.hpp"

#include "platform/worker_pool.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_grid_lists.hpp"

namespace pelk {

bool volumeEngineConfigured(const VolumeCpuStepper& e) { return e.configured; }

void admitVolumeEngine(const VolumeCpuStepper&, const VolumeStepper&, const VolumeGrid&) {}

uint64_t volumeEngineHostBytes(const VolumeCpuStepper& e, const VolumeGrid& grid) {
  return e.configured ? volumeCpuEngineBytes(grid) : 0;
}

void buildVolumeEngine(VolumeCpuStepper& e, VolumeStepper& s, const VolumeGrid& configured,
                       const std::stop_token& stop) {
  e.cpu = VolumeCpuEngine{};
  e.configured = false;
  // The drawing's copies of the field are made again for the new grid.
  for (GlTexture& t : e.fieldTextures) t = {};
  e.materialTexture = {};
  e.spriteListReady = false;
  e.spriteListKey = {};
  e.cpu = makeVolumeCpuEngine(configured, s.pool ? s.pool : &sharedWorkerPool(), stop);
  releaseVolumeCellLists(s.grid);
  e.configured = true;
}

void dropVolumeEngine(VolumeCpuStepper& e) {
  e.cpu = VolumeCpuEngine{};
  e.configured = false;
}

void clearVolumeEngine(VolumeCpuStepper& e, const VolumeStepper&) { clearVolumeCpuEngine(e.cpu); }

void stepVolumeEngine(VolumeCpuStepper& e, VolumeStepper& s, uint32_t count) {
  stepVolumeCpuEngine(e.cpu, s.grid, s.stepCount, count);
  s.countSteps(count);
}

std::vector<VolumeValue> readVolumeEngine(const VolumeCpuStepper& e, const VolumeStepper&) {
  return readVolumeCpuEngine(e.cpu);
}

void resetVolumeEngine(VolumeCpuStepper& e, const VolumeStepper&,
                       const std::vector<VolumeValue>& state,
                       const std::vector<VolumeValue>* cpmlState) {
  loadVolumeCpuEngine(e.cpu, state, cpmlState);
}

void addVolumeEngineMemory(const VolumeCpuStepper& e, VolumeStepperMemory& m) {
  for (const GlTexture& t : e.fieldTextures) addVolumeTexture(m.textures, t);
  addVolumeTexture(m.textures, e.materialTexture);
}

}  // namespace pelk
