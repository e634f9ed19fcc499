#pragma once
// The local volume's build task, running off the interface thread.
#include <future>

#include "volume/volume_scene.hpp"

namespace pelk {

// The scene comes back through `scene` once the task ends; invalid while no build runs.
struct VolumeConstruction {
  std::future<VolumeScene> scene;
};

}  // namespace pelk
