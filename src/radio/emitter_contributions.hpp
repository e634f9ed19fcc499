#pragma once
// How much each transmitting emitter adds to the signal at the current receiver.
#include <cstdint>
#include <vector>

namespace pelk {

struct Project;

struct EmitterContribution {
  int32_t emitter = 0;
  float powerDbm = -300.0f;
  double share = 0.0;  // of the summed linear power, 0..1
};

// One entry per enabled emitter, in emitter order. A power that is not finite counts as no
// signal, so the total and the shares stay finite.
std::vector<EmitterContribution> emitterContributions(const Project& project);
// Sets each share from the powers; a power that is not finite becomes -300 dBm first.
void shareContributions(std::vector<EmitterContribution>& contributions);
// 10 log10 of the summed linear powers, floored at 1e-30 mW (-300 dBm).
float contributionsTotalDbm(const std::vector<EmitterContribution>& contributions);

}  // namespace pelk
