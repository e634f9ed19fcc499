#pragma once
#include "model/project.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// Samples every wall section between openings (along the wall and up its height), every wall
// layer and every field-enabled object inside the study box, each needing three cells across.
// Throws the project's, the plan's and the wall polygons' refusals, std::invalid_argument for
// unusable settings and std::runtime_error for a feature without thickness.
StructuralSampling sampleStructuralFeatures(const Project& project,
                                            const VolumeStudySettings& settings);

// The settings with the resolution raised to what the sampled structures need, marked so that
// later builds insist on it; span, proportions and centre stay. Throws std::runtime_error when
// 512 cells per axis do not suffice.
VolumeStudySettings refineVolumeStudySettings(const Project& project,
                                              const VolumeStudySettings& settings);

}  // namespace pelk
