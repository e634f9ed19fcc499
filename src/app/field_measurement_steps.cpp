#include "app/field_measurement_steps.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

// The live field is paused while a measurement runs, so the measurement takes most of a frame.
constexpr double kMeasurementBudgetMs = 20.0;

}  // namespace

int32_t measurementStepsPerFrame(FieldStepper& field, int32_t maximum) {
  if (field.engine == ComputeEngine::gpu) return maximum;
  // Reads the batches timed so far; the live view's cap of 128 steps does not apply here.
  const int32_t untimed = field.stepsPerFrame(kMeasurementBudgetMs);
  if (!(field.averageStepMs > 0.0)) return std::min(maximum, untimed);
  return int32_t(std::clamp(std::floor(kMeasurementBudgetMs / field.averageStepMs), 1.0,
                            double(maximum)));
}

void requireFieldDevice(const FieldStepper& field) {
  if (!field.device) throw std::runtime_error("The 2D field needs a graphics device.");
}

}  // namespace pelk
