#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "model/project.hpp"

// A consistency check of the ray model against a radiated power measured elsewhere: the power
// that the path model sends through three spheres about the emitter (order N and 2N on radius R,
// 2N on 2R). It takes 54 N^2 path-model evaluations, so it runs on a worker thread of its own.
namespace pelk {

enum class ExteriorAuditState : int32_t {
  idle = 0,
  running = 1,
  done = 2,
  cancelled = 3,
  failed = 4
};

struct ExteriorAuditResult {
  double firstPassPower = 0.0;   // W, order N on radius R
  double refinedPower = 0.0;     // W, order 2N on radius R
  double outerPower = 0.0;       // W, order 2N on radius 2R: the audit's radiated power
  double angularChange = 0.0;    // |refined - first| / outer
  double distanceChange = 0.0;   // |outer - refined| / outer
  double energyImbalance = 0.0;  // |outer - expected| / expected
  bool energyAvailable = false;  // an expected power was given
  bool samplingPassed = false;   // both changes below 0.005
  bool hasResult = false;
};

struct ExteriorAuditStatus {
  ExteriorAuditState state = ExteriorAuditState::idle;
  double progress = 0.0;  // fraction of the samples done
  ExteriorAuditResult result;
  std::string message;  // empty, the cancellation notice or the failure
};

constexpr uint32_t kExteriorAuditBatch = 64;  // samples between two looks at the stop request

// The worker's own data: a private project copy and the sums of the pass under way.
struct ExteriorAuditWork {
  Project project;  // its current receiver is the default receiver
  double radius = 0.0;
  uint32_t angularOrder = 0;
  std::optional<double> expectedPower;
  uint32_t pass = 0;         // 0, 1, 2
  uint64_t sampleIndex = 0;  // within the pass
  uint64_t samplesDone = 0;
  uint64_t samplesTotal = 0;  // 18 N^2
  double sum = 0.0;
  double compensation = 0.0;
  std::array<double, 3> passPowers{};
  ExteriorAuditResult figures;
  bool active = false;  // work remains

  // Validates the project and the audit's settings and sets the work up. Throws
  // std::invalid_argument, and validateProject's std::runtime_error.
  void prepare(const Project& audited, double radiusM, uint32_t order,
               std::optional<double> expectedPowerW);
  // Up to `count` (1..16384) samples; nothing when no work remains. A failure resets the work.
  void sample(uint32_t count);
  void finishPass();
  void reset();
};

// What the interface thread reads and the worker writes, under its lock. The worker holds a
// reference of its own, so a job that is reset or moved never leaves it writing into freed state.
struct ExteriorAuditShared {
  std::mutex lock;
  ExteriorAuditStatus status;
};

struct ExteriorAuditJob {
  std::shared_ptr<ExteriorAuditShared> shared = std::make_shared<ExteriorAuditShared>();
  // Destroying or assigning the job requests a stop and joins its worker first.
  std::jthread worker;

  // Starts a run on a new worker. Throws std::logic_error while one runs; a refused preparation
  // leaves the job failed with the refusal as message and is thrown on.
  void begin(Project project, double radiusM, uint32_t order, std::optional<double> expectedPowerW);
  ExteriorAuditStatus status() const;
  // Asks the worker to stop after its current batch; does not wait.
  void cancel();
};

// The worker's body: samples in batches until done or stopped, then reports through `job`.
void runExteriorAudit(std::stop_token stop, std::shared_ptr<ExteriorAuditShared> job,
                      std::unique_ptr<ExteriorAuditWork> work);

}  // namespace pelk
