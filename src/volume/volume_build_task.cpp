/*
 * Runs the volume build as an asynchronous task that its caller can poll; the scene or the thrown
 * exception travels back through the future.
 */
#include "volume/volume_build_task.hpp"

#include <chrono>
#include <utility>

namespace pelk {

VolumeScene volumeBuildTask(Project project, VolumeStudySettings settings, std::stop_token stop,
                            VolumeBuildOptions options) {
  return buildVolumeScene(project, settings, std::move(stop), options);
}

// A future from std::async waits in its destructor, so dropping it blocks until the build ends.
std::future<VolumeScene> launchVolumeBuild(const Project& project,
                                           const VolumeStudySettings& settings,
                                           std::stop_token stop,
                                           const VolumeBuildOptions& options) {
  // The copies are made here, on the caller's thread: the task never reads the caller's project.
  return std::async(std::launch::async, volumeBuildTask, project, settings, std::move(stop),
                    options);
}

// False for a future without a state, such as after get(); a build that threw counts as finished.
bool volumeBuildFinished(const std::future<VolumeScene>& build) {
  return build.valid() && build.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace pelk
