#pragma once
#include <string>

#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// What to change when a built scene does not resolve its shortest wavelength or its emitter, in
// the interface language; empty when it resolves both. Never throws for an unplannable
// suggestion.
std::string volumeGridAdvice(const VolumeStudySettings& settings, const VolumeScene& scene);

}  // namespace pelk
