/*
 * Counts calls, allocations and CPU time per category in a record that belongs to the calling
 * thread, so a scope takes no lock. A scope notes the clock and the running allocation totals when
 * it opens and adds the differences to its category when it closes. Work for other threads passes
 * through a share: beginProfileShare copies the switch in, each task counts in a fresh record and
 * merges it under the share's mutex, and addProfileShare brings the sums home. That last step
 * reads without the lock, so the tasks must have ended by then.
 */
#include "profiling/profile_counters.hpp"

#include <chrono>
#include <mutex>

#include <nlohmann/json.hpp>

namespace pelk {
namespace {

thread_local ProfileCounters threadCounters;

// Indexed by the ProfileCategory value, so the order must follow the enum. A name left out would
// still compile and leave a null pointer at the end.
constexpr const char* kCategoryNames[kProfileCategoryCount] = {
    "frame",           "trace_paths",          "project_serialization", "map_key",
    "probe_refresh",   "obstacles",            "counterfactual",        "readback_wait",
    "map_submission",  "volume_injection",     "volume_magnetic_curl",  "volume_currents",
    "volume_electric_curl", "volume_debye_poles", "volume_conductors", "volume_tensor_solve",
    "volume_local_poles", "field_steps",      "field_colour",          "scene_render",
    "interface_draw",  "present",              "field_configure",
};

void addCategories(ProfileCategoryCounters* to, const ProfileCategoryCounters* from) {
  for (int i = 0; i < kProfileCategoryCount; ++i) {
    to[i].calls += from[i].calls;
    to[i].newCalls += from[i].newCalls;
    to[i].requestedBytes += from[i].requestedBytes;
    to[i].cpuMs += from[i].cpuMs;
  }
}

std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ProfileCounters& profileCounters() { return threadCounters; }

ProfileScope::ProfileScope(ProfileCategory category_) : category(category_) {
  const ProfileCounters& counters = threadCounters;
  active = counters.enabled;
  if (!active) return;  // the off path reads no clock
  startTime = steadyNanoseconds();
  newCallsAtStart = counters.totalNewCalls;
  requestedBytesAtStart = counters.totalRequestedBytes;
}

ProfileScope::~ProfileScope() {
  if (!active) return;
  ProfileCounters& counters = threadCounters;
  // Nested scopes each count their full span: 2 ms in an inner scope inside a 5 ms outer one gives
  // 2 and 5, not 2 and 3.
  ProfileCategoryCounters& slot = counters.categories[category];
  slot.calls += 1;
  slot.newCalls += counters.totalNewCalls - newCallsAtStart;
  slot.requestedBytes += counters.totalRequestedBytes - requestedBytesAtStart;
  slot.cpuMs += static_cast<double>(steadyNanoseconds() - startTime) / 1'000'000.0;
}

void beginProfileShare(ProfileShare& share) { share.enabled = threadCounters.enabled; }

void addProfileShare(const ProfileShare& share) {
  addCategories(threadCounters.categories, share.categories);
}

ProfileTask::ProfileTask(ProfileShare& s) : share(&s), saved(threadCounters) {
  threadCounters = ProfileCounters{};
  threadCounters.enabled = s.enabled;
}

ProfileTask::~ProfileTask() {
  if (share->enabled) {
    std::lock_guard lock(share->mutex);
    addCategories(share->categories, threadCounters.categories);
  }
  // The task may run on a thread with scopes of its own open. Their start totals belong to the
  // saved record, and against the task's smaller totals the unsigned differences would wrap.
  threadCounters = saved;
}

// Call it with no active scope open on this thread: the scope's start totals would exceed the
// zeroed ones and its differences would wrap.
void resetProfileCounters() {
  ProfileCounters& counters = threadCounters;
  const bool enabled = counters.enabled;
  const bool synchronousProbe = counters.synchronousProbe;
  counters = ProfileCounters{};
  counters.enabled = enabled;
  counters.synchronousProbe = synchronousProbe;
}

void writeProfileCategories(nlohmann::json& output) {
  const ProfileCounters& counters = threadCounters;
  output = nlohmann::json::object();
  for (int i = 0; i < kProfileCategoryCount; ++i) {
    const ProfileCategoryCounters& c = counters.categories[i];
    output[kCategoryNames[i]] = {{"calls", c.calls},
                                 {"cpu_ms", c.cpuMs},
                                 {"new_calls", c.newCalls},
                                 {"requested_bytes", c.requestedBytes}};
  }
  output["dispatches"] = counters.dispatches;
  output["gpu_calculation_ms"] = counters.gpuCalculationMs;
  output["total_new_calls"] = counters.totalNewCalls;
  output["total_requested_bytes"] = counters.totalRequestedBytes;
}

}  // namespace pelk
