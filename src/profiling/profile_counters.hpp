#pragma once
#include <cstdint>
#include <mutex>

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
  // The phases of the local volume's time step, in the leapfrog's order.
  kProfileVolumeInjection = 9,
  kProfileVolumeMagneticCurl = 10,
  kProfileVolumeCurrents = 11,
  kProfileVolumeElectricCurl = 12,
  kProfileVolumeDispersion = 13,  // every dispersion model's update (printed volume_debye_poles)
  kProfileVolumeConductors = 14,
  kProfileVolumeTensorSolve = 15,
  kProfileVolumeLocalPoles = 16,
  // The parts of a frame of the 2D wave field's window.
  kProfileFieldSteps = 17,
  kProfileFieldColour = 18,
  kProfileSceneRender = 19,
  kProfileInterfaceDraw = 20,
  kProfilePresent = 21,
  kProfileFieldConfigure = 22,
};
inline constexpr int kProfileCategoryCount = 23;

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

// Work a thread hands to the worker pool counts for it: the share takes the handing thread's
// switch, each task opens a ProfileTask on the thread that runs it, and the handing thread adds
// the share to its own counters once the work is done.
struct ProfileShare {
  bool enabled = false;
  std::mutex mutex;
  ProfileCategoryCounters categories[kProfileCategoryCount]{};
};

// The calling thread's switch, for a share of the work it hands out.
void beginProfileShare(ProfileShare& share);
// Adds what the tasks counted to the calling thread's counters.
void addProfileShare(const ProfileShare& share);

// While it lives, the thread counts with the share's switch; what it counted goes to the share
// and the thread's own counters come back as they were.
struct ProfileTask {
  ProfileShare* share = nullptr;
  ProfileCounters saved;

  explicit ProfileTask(ProfileShare& share);
  ~ProfileTask();
  ProfileTask(const ProfileTask&) = delete;
  ProfileTask& operator=(const ProfileTask&) = delete;
};

// Zeroes the calling thread's counters; the enabled and synchronous-probe flags stay.
void resetProfileCounters();

// Replaces output with the calling thread's counters, one member per category plus the totals.
void writeProfileCategories(nlohmann::json& output);

}  // namespace pelk
