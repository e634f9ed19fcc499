#pragma once
// The engine a volume stepper runs on, by implementation. Only the code that runs or reads an
// engine includes this; readers of the stepper see neither engine.
#include <variant>

#include "solver/volume_cpu_stepper.hpp"
#include "solver/volume_gl_engine.hpp"
#include "solver/volume_stepper.hpp"

namespace pelk {

// The GL engine until attach chooses.
struct VolumeEngine {
  std::variant<VolumeGlEngine, VolumeCpuStepper> implementation;
};

// The CPU engine of a stepper; null on the GL engine and before the first attach.
VolumeCpuStepper* volumeCpuStepper(VolumeStepper& stepper);
const VolumeCpuStepper* volumeCpuStepper(const VolumeStepper& stepper);

}  // namespace pelk
