#pragma once
#include <array>
#include <cstdint>
#include <stop_token>

#include "model/project.hpp"
#include "volume/volume_grid_budget.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

struct WorkerPool;

// What a build asks of the machine.
struct VolumeBuildOptions {
  uint64_t (*availableMemory)() = availableHostBytes;  // host bytes free now, 0 when unknown
};

// The local volume of `settings` around the project's active emitter (or the chosen centre): the
// plan's walls, openings, objects, floor and ceiling in a validated grid, the enabled emitters
// inside the box as current sources, and how well the grid resolves them. Reads only `project`
// and `settings`. Throws std::runtime_error with the sentence for the status line, "Field
// construction cancelled." once `stop` is requested.
VolumeScene buildVolumeScene(const Project& project, const VolumeStudySettings& settings,
                             std::stop_token stop = {}, const VolumeBuildOptions& options = {});

// The unit vector of an antenna at `azimuthDeg`, `elevationDeg`; elevation 90 points up.
std::array<float, 3> emitterDirection(float azimuthDeg, float elevationDeg);

// By how much a pulse of `cycles` carrier cycles (0: continuous) raises the highest frequency
// the grid must resolve. Throws std::invalid_argument.
double pulseSamplingFactor(double cycles);

// The six absorber faces of a grid (x low, x high, y low, y high, z low, z high) and what their
// first interior layer and absorber cells hold; all zero without an absorber.
std::array<VolumeBoundaryFace, 6> volumeBoundaryFaces(const VolumeGrid& grid, WorkerPool* pool);

}  // namespace pelk
