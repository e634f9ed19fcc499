#pragma once
#include <future>
#include <stop_token>

#include "model/project.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_scene_build.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// The body of the build task: the build of its own copies, stopped through `stop`.
VolumeScene volumeBuildTask(Project project, VolumeStudySettings settings, std::stop_token stop,
                            VolumeBuildOptions options);

// Starts the build on a thread of its own. The project and settings are copied before this
// returns, so the caller may go on editing its project while the build runs. The future holds
// the scene, or the build's error ("Field construction cancelled." after a stop request).
std::future<VolumeScene> launchVolumeBuild(const Project& project,
                                           const VolumeStudySettings& settings,
                                           std::stop_token stop,
                                           const VolumeBuildOptions& options = {});

// Whether the build has ended, without waiting for it.
bool volumeBuildFinished(const std::future<VolumeScene>& build);

}  // namespace pelk
