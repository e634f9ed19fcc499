#pragma once
#include "model/project.hpp"

// Stand-ins for checks that belong to the local-volume studies, the radio model and the
// project-file layer. Until those land, each refuses what it cannot check, with the sentence of
// the rule that needs it; none of them ever accepts on a guess.
namespace pelk {

// In place of feedbackFingerprint and describeLocalRegion: every local region is refused.
void checkLocalRegionPending(const HybridRegion& region);

}  // namespace pelk
