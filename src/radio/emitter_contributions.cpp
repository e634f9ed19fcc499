/*
 * Finds the power each enabled emitter alone delivers to the current receiver, then expresses it
 * as a fraction of the summed linear power.
 */
#include "radio/emitter_contributions.hpp"

#include <algorithm>
#include <cmath>

#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {
namespace {

constexpr float kNoSignalDbm = -300.0f;

}  // namespace

std::vector<EmitterContribution> emitterContributions(const Project& project) {
  std::vector<EmitterContribution> out;
  if (!project.hasEmitter) return out;
  const Receiver& receiver = project.currentReceiver;
  const PlanPoint at{receiver.position.x, receiver.position.y};
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    if (project.emitter(i).enabled)
      out.push_back(
          {i, receivedPower(singleEmitterProject(project, i), at, receiver.position.z), 0.0});
  shareContributions(out);
  return out;
}

// The sum must be complete before any share is set, hence two passes. Powers of -40 and -50 dBm
// get shares of about 0.91 and 0.09.
void shareContributions(std::vector<EmitterContribution>& contributions) {
  double sum = 0.0;
  for (EmitterContribution& c : contributions) {
    if (!std::isfinite(c.powerDbm)) c.powerDbm = kNoSignalDbm;
    sum += milliwattsOfDbm(c.powerDbm);
  }
  for (EmitterContribution& c : contributions)
    c.share = sum > 0.0 ? milliwattsOfDbm(c.powerDbm) / sum : 0.0;
}

// Reads the powers as they stand, so shareContributions must already have replaced nonfinite ones.
// Two entries of -50 dBm total about -47 dBm.
float contributionsTotalDbm(const std::vector<EmitterContribution>& contributions) {
  double sum = 0.0;
  for (const EmitterContribution& c : contributions) sum += milliwattsOfDbm(c.powerDbm);
  return float(dbmOfMilliwatts(sum));
}

}  // namespace pelk
