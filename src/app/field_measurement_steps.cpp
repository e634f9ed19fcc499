#include "app/field_measurement_steps.hpp"

#include <algorithm>
#include <stdexcept>

namespace pelk {
namespace {

// The live field is paused while a measurement runs, so the measurement takes most of a frame.
constexpr double kMeasurementBudgetMs = 20.0;

}  // namespace

int32_t measurementStepsPerFrame(FieldGpu& field, int32_t maximum) {
  if (field.engine == ComputeEngine::gpu) return maximum;
  return std::min(maximum, field.gpuStepsPerFrame(kMeasurementBudgetMs));
}

void requireFieldDevice(const FieldGpu& field) {
  if (!field.device) throw std::runtime_error("The 2D field needs a graphics device.");
}

}  // namespace pelk
