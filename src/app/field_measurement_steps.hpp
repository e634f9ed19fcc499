#pragma once
#include <cstdint>

#include "render/field_stepper.hpp"

namespace pelk {

inline constexpr const char* kAnotherStudyRunning = "Another study is running.";

// The steps a 2D measurement advances its field this frame: its own maximum on the GPU engine;
// on the CPU engine no more than fit the frame's budget, so that the interface stays responsive
// while the workers step.
int32_t measurementStepsPerFrame(FieldStepper& field, int32_t maximum);

// Throws when there is no graphics device to hold the measurement's field.
void requireFieldDevice(const FieldStepper& field);

}  // namespace pelk
