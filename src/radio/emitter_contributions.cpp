#include "radio/emitter_contributions.hpp"

#include <algorithm>
#include <cmath>

#include "model/project.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {
namespace {

constexpr float kNoSignalDbm = -300.0f;

double linearPower(float dbm) { return std::pow(10.0, double(dbm) / 10.0); }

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

void shareContributions(std::vector<EmitterContribution>& contributions) {
  double sum = 0.0;
  for (EmitterContribution& c : contributions) {
    if (!std::isfinite(c.powerDbm)) c.powerDbm = kNoSignalDbm;
    sum += linearPower(c.powerDbm);
  }
  for (EmitterContribution& c : contributions)
    c.share = sum > 0.0 ? linearPower(c.powerDbm) / sum : 0.0;
}

float contributionsTotalDbm(const std::vector<EmitterContribution>& contributions) {
  double sum = 0.0;
  for (const EmitterContribution& c : contributions) sum += linearPower(c.powerDbm);
  return float(10.0 * std::log10(std::max(sum, 1e-30)));
}

}  // namespace pelk
