#pragma once
#include "model/project.hpp"

namespace pelk {

// Limits of a valid project that editing operations also check before they change anything.
inline constexpr float kCoordinateLimitM = 100.0f;
inline constexpr float kMinWallLengthM = 0.05f;
inline constexpr size_t kMaxEmitterNameBytes = 80;
inline constexpr size_t kMaxProjectNameBytes = 120;
inline constexpr size_t kMaxElementNameBytes = 240;  // receivers, notes and other named elements
inline constexpr size_t kMaxIdBytes = 128;  // an element's identity

// The rules of a valid project that its own records state, without the captured local regions
// (whose texts are compared against the studies' descriptions: `validateProject` adds them).
// Checks the rules in a fixed order and throws std::runtime_error with the first violated rule's
// sentence (shown to the user after translation); the project is not changed.
void validateProjectRecords(const Project& project);

}  // namespace pelk
