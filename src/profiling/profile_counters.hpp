#pragma once
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace pelk {

// Measuring points compiled into the engines. Only the profiling runs switch them on, on the
// interface thread; everywhere else a scope costs one thread-local flag read.
enum ProfileCategory : std::int32_t {
  kProfileFrame = 0,
  kProfileTracePaths = 1,
  kProfileProjectSerialization = 2,
  kProfileMapKey = 3,
  kProfileProbeRefresh = 4,
  kProfileObstacles = 5,
  kProfileCounterfactual = 6,
  kProfileReadbackWait = 7,
  kProfileMapSubmission = 8,
  kProfileFieldSteps = 9,
  kProfileFieldColour = 10,
  kProfileSceneRender = 11,
  kProfileInterfaceDraw = 12,
  kProfilePresent = 13,
  kProfileFieldConfigure = 14,
};
inline constexpr int kProfileCategoryCount = 15;

struct ProfileCategoryCounters {
  std::uint64_t calls = 0;
  std::uint64_t newCalls = 0;
  std::uint64_t requestedBytes = 0;
  double cpuMs = 0.0;
};

struct ProfileCounters {
  bool enabled = false;
  bool synchronousProbe = false;
  // Allocation totals; nothing advances them unless built with PELK_PROFILE_ALLOCATIONS.
  std::uint64_t totalNewCalls = 0;
  std::uint64_t totalRequestedBytes = 0;
  ProfileCategoryCounters categories[kProfileCategoryCount]{};
  std::uint64_t dispatches = 0;
  double gpuCalculationMs = 0.0;
};

// The calling thread's record: zero when the thread starts, never shared.
ProfileCounters& profileCounters();

struct ProfileScope {
  std::int32_t category = 0;
  bool active = false;
  std::uint64_t newCallsAtStart = 0;
  std::uint64_t requestedBytesAtStart = 0;
  std::int64_t startTime = 0;

  explicit ProfileScope(ProfileCategory category);
  ~ProfileScope();
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;
};

// Zeroes the calling thread's counters; the enabled and synchronous-probe flags stay.
void resetProfileCounters();

// Replaces output with the calling thread's counters, one member per category plus the totals.
void writeProfileCategories(nlohmann::json& output);

}  // namespace pelk
