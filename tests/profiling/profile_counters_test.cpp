/*
 * Tests the call counts and CPU times that ProfileScope records for the thread it runs on. Each
 * thread has its own counters and switch, so a test turns the switch on, runs scopes and reads the
 * counts on one thread. Second threads show that nothing leaks across and that a ProfileShare can
 * carry work back. The counters outlive a test, so the tests reset them and leave the switch off
 * at the end.
 */
#include "profiling/profile_counters.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace pelk {
namespace {

// Gives one test zeroed counters with the switch on. The destructor turns it off even when a test
// ends early, because the next test may rely on starting with it off.
struct ProfilingOn {
  ProfilingOn() {
    profileCounters().enabled = true;
    resetProfileCounters();
  }
  ~ProfilingOn() { profileCounters().enabled = false; }
};

TEST(ProfileScope, CountsOnlyScopesBegunWhileOn) {
  resetProfileCounters();
  {
    // Whether a scope counts is settled when it begins. This one begins with the switch off and
    // adds nothing, though the switch is on when it ends; the scope below is the reverse and
    // counts once.
    ProfileScope beganOff(kProfileTracePaths);
    profileCounters().enabled = true;
  }
  EXPECT_EQ(profileCounters().categories[kProfileTracePaths].calls, 0u);
  {
    ProfileScope beganOn(kProfileTracePaths);
    profileCounters().enabled = false;
  }
  EXPECT_EQ(profileCounters().categories[kProfileTracePaths].calls, 1u);
}

TEST(ProfileScope, NestedScopesAndExceptionsEachCountOnce) {
  ProfilingOn on;
  {
    ProfileScope outer(kProfileMapSubmission);
    ProfileScope inner(kProfileMapKey);
    // A scope nested in another of its own category is still a separate call, which makes 2 for
    // this category.
    ProfileScope same(kProfileMapSubmission);
  }
  try {
    ProfileScope unwound(kProfileObstacles);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  const auto& c = profileCounters().categories;
  EXPECT_EQ(c[kProfileMapSubmission].calls, 2u);
  EXPECT_EQ(c[kProfileMapKey].calls, 1u);
  EXPECT_EQ(c[kProfileObstacles].calls, 1u);
  // The map key scope lies wholly inside the outer submission scope, so it cannot have taken
  // longer. Equality is allowed because scopes this short may measure the same.
  EXPECT_GE(c[kProfileMapSubmission].cpuMs, c[kProfileMapKey].cpuMs);
}

TEST(ProfileCounters, ResetKeepsTheFlagsAndOtherThreadsStayOff) {
  ProfilingOn on;
  profileCounters().synchronousProbe = true;
  { ProfileScope s(kProfileFrame); }
  profileCounters().dispatches = 4;
  resetProfileCounters();
  EXPECT_TRUE(profileCounters().enabled);
  EXPECT_TRUE(profileCounters().synchronousProbe);
  EXPECT_EQ(profileCounters().categories[kProfileFrame].calls, 0u);
  EXPECT_EQ(profileCounters().dispatches, 0u);
  // ProfilingOn restores only the enabled switch, so this one is put back by hand.
  profileCounters().synchronousProbe = false;

  bool otherEnabled = true;
  std::thread([&] {
    ProfileScope s(kProfileFrame);
    otherEnabled = profileCounters().enabled;
  }).join();
  EXPECT_FALSE(otherEnabled);
}

// Work handed to another thread, or run on the handing thread under a task, counts for the
// handing thread once it adds the share, and only while its switch is on; the threads that ran
// the tasks keep their own counters.
TEST(ProfileShare, WorkOnOtherThreadsCountsForTheThreadThatHandedItOut) {
  struct Case {
    const char* name;
    bool enabled;
    uint64_t calls;
  };
  for (const Case& c : {Case{"on", true, 3}, Case{"off", false, 0}}) {
    SCOPED_TRACE(c.name);
    profileCounters().enabled = c.enabled;
    resetProfileCounters();
    ProfileShare share;
    beginProfileShare(share);
    // A value the test never expects, so the later check for 0 also proves that the thread stored
    // its count.
    uint64_t workerOwnCalls = 99;
    std::thread([&] {
      {
        // A new thread starts with its switch off, so these two scopes can count only because the
        // share carries the handing thread's switch.
        ProfileTask task(share);
        ProfileScope outer(kProfileVolumeMagneticCurl);
        ProfileScope inner(kProfileVolumeMagneticCurl);
      }
      workerOwnCalls = profileCounters().categories[kProfileVolumeMagneticCurl].calls;
    }).join();
    {
      ProfileTask task(share);
      ProfileScope here(kProfileVolumeMagneticCurl);
    }
    EXPECT_EQ(profileCounters().categories[kProfileVolumeMagneticCurl].calls, 0u);
    // Until this call the handing thread shows 0, even for the scope it ran itself under a task.
    // Adding the share then brings 2 + 1 = 3 calls, or 0 when the switch was off.
    addProfileShare(share);
    EXPECT_EQ(profileCounters().categories[kProfileVolumeMagneticCurl].calls, c.calls);
    EXPECT_EQ(workerOwnCalls, 0u);
    EXPECT_EQ(profileCounters().enabled, c.enabled);
  }
  profileCounters().enabled = false;
}

TEST(ProfileCounters, JsonHasEveryMemberInByteOrder) {
  ProfilingOn on;
  { ProfileScope s(kProfileProjectSerialization); }
  profileCounters().dispatches = 3;
  // Starts as a number to show that the writer replaces whatever the value held.
  nlohmann::json out = 42;
  writeProfileCategories(out);
  const std::string prefix =
      R"({"counterfactual":{"calls":0,"cpu_ms":0.0,"new_calls":0,"requested_bytes":0},)"
      R"("dispatches":3,"field_colour":{"calls":0,"cpu_ms":0.0,)";
  EXPECT_EQ(out.dump().substr(0, prefix.size()), prefix);
  std::vector<std::string> keys;
  for (auto& [key, value] : out.items()) keys.push_back(key);
  const std::vector<std::string> expected = {
      "counterfactual",       "dispatches",         "field_colour",
      "field_configure",      "field_steps",        "frame",
      "gpu_calculation_ms",   "interface_draw",     "map_key",
      "map_submission",       "obstacles",          "present",
      "probe_refresh",        "project_serialization", "readback_wait",
      "scene_render",         "total_new_calls",    "total_requested_bytes",
      "trace_paths",          "volume_conductors",  "volume_currents",
      "volume_debye_poles",   "volume_electric_curl", "volume_injection",
      "volume_local_poles",   "volume_magnetic_curl", "volume_tensor_solve"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(out["project_serialization"]["calls"], 1);
  // Allocation counting is not built in: every allocation figure stays zero.
  EXPECT_EQ(out["project_serialization"]["new_calls"], 0);
  EXPECT_EQ(out["total_requested_bytes"], 0);
}

}  // namespace
}  // namespace pelk
