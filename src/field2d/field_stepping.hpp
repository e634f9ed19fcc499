#pragma once
// How a running 2D field is advanced: the step a time asks for, the steps between the callback's
// samples, the batch size a measured step time allows, and the fixed-count Chebyshev solve of
// the coupled tensor faces.
#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

#include "field2d/field_study.hpp"

namespace pelk {

constexpr double kMaxFieldTimeNs = 1000000.0;
constexpr double kDefaultStepBudgetMs = 8.0;
constexpr int32_t kStepsBeforeTiming = 16;
constexpr int32_t kMaxStepsPerFrame = 128;

// floor(time / dt + 1e-6) for a time in [0, 1000000] ns.
uint64_t fieldTargetStep(double timeNs, float dt);

// The callback's interval in steps: about 32 samples per period of the shortest carrier, and at
// least one every 0.1 ns.
int64_t fieldCallbackInterval(const FieldStudy& study);

// Steps that fit in `budgetMs` (8 ms when it is not finite and positive) at `averageMs` per step:
// 16 while no step has been timed (average 0), otherwise between 1 and 128.
int32_t fieldStepsPerFrame(double averageMs, double budgetMs);

// The largest |exy| / sqrt(exx eyy) of the study's cells.
double tensorCouplingRatio(const FieldStudy& study);

// Chebyshev iterations that reduce the error of the Jacobi-preconditioned tensor solve by 2e7 at
// coupling ratio rho: 1 without coupling (below 1e-8), otherwise at least 2.
int32_t chebyshevIterationCount(double rho);

// The weights (omega, omega - 1) of each of `count` iterations.
std::vector<glm::vec2> chebyshevWeights(double rho, int32_t count);

}  // namespace pelk
