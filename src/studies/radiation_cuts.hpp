#pragma once
#include <array>
#include <vector>

#include "studies/surface_quadrature.hpp"

namespace pelk {

constexpr int kRadiationCutSamples = 181;  // 0 to 360 degrees in steps of 2, both ends
// Two cuts of 181 directions each, "XY" then "XZ", at 0, 2, ..., 360 degrees.
constexpr int kFarFieldCutDirections = 2 * kRadiationCutSamples;
std::vector<glm::dvec3> farFieldCutDirections();

// The field of settled surface phasors on two circles about the surface centre, in the
// directions of farFieldCutDirections, far enough
// out to be in the far field of the box (and at least 1 m): XY first, then XZ, each in dB
// relative to the shared peak with a -60 dB floor.
struct RadiationCuts {
  double radius = 1.0;                  // m
  std::vector<glm::dvec3> receivers;    // grid metres, 362
  std::vector<VolumePhasor> samples;    // 362
  std::vector<float> xy;                // 181
  std::vector<float> xz;                // 181
};

// Throws as exteriorReceiverField does.
RadiationCuts radiationCuts(const VolumeSurface& surface, const std::vector<VolumePhasor>& fields,
                            double frequencyGHz);

}  // namespace pelk
