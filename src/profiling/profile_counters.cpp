#include "profiling/profile_counters.hpp"

#include <chrono>

#include <nlohmann/json.hpp>

namespace pelk {
namespace {

thread_local ProfileCounters threadCounters;

constexpr const char* kCategoryNames[kProfileCategoryCount] = {
    "frame",      "trace_paths",    "project_serialization", "map_key",       "probe_refresh",
    "obstacles",  "counterfactual", "readback_wait",         "map_submission",
    "field_steps", "field_colour",  "scene_render",          "interface_draw",
    "present",     "field_configure",
};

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
  ProfileCategoryCounters& slot = counters.categories[category];
  slot.calls += 1;
  slot.newCalls += counters.totalNewCalls - newCallsAtStart;
  slot.requestedBytes += counters.totalRequestedBytes - requestedBytesAtStart;
  slot.cpuMs += static_cast<double>(steadyNanoseconds() - startTime) / 1'000'000.0;
}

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
