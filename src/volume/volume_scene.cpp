/*
 * Counts what the absorbing faces of a scene meet, and moves its cell records between the grid's
 * full list and the compact runs. Packing leaves the grid's list empty, and that emptiness is what
 * volumeSceneGrid looks for before it rebuilds the records from the runs.
 */
#include "volume/volume_scene.hpp"

#include <stdexcept>
#include <utility>

namespace pelk {

BoundaryFaceSummary summarizeBoundaryFaces(const std::array<VolumeBoundaryFace, 6>& faces) {
  BoundaryFaceSummary summary;
  for (const VolumeBoundaryFace& face : faces) {
    // A face without an absorber adds nothing, even if its other flags are set.
    if (face.absorbing == 0) continue;
    ++summary.absorbing;
    summary.changing += face.changing;
    summary.directional += face.directional;
    summary.dispersive += face.dispersive;
    summary.metal += face.metal;
  }
  return summary;
}

std::vector<VolumeCellMaterial> packVolumeSceneCells(VolumeScene& scene) {
  // A second call ends here and leaves the runs already kept untouched.
  if (scene.grid.cells.empty()) return {};
  return keepVolumeSceneCellRuns(scene, packVolumeCellRuns(scene.grid.cells, scene.grid.size[0]));
}

std::vector<VolumeCellMaterial> keepVolumeSceneCellRuns(VolumeScene& scene, VolumeCellRuns runs) {
  // Tested before anything is moved, so a refusal leaves the scene as it was. The comparison
  // covers row length and cell count, not the records themselves.
  if (runs.rowCells != scene.grid.size[0] || runs.cellCount() != scene.grid.cells.size())
    throw std::invalid_argument("Cell runs of another grid");
  scene.cellRuns = std::move(runs);
  return std::exchange(scene.grid.cells, {});
}

VolumeGrid volumeSceneGrid(const VolumeScene& scene) {
  // The expected count comes from the grid's size, since the list is empty by then.
  const bool packed = scene.grid.cells.empty() && !scene.cellRuns.empty() &&
                      scene.cellRuns.rowCells == scene.grid.size[0] &&
                      scene.cellRuns.cellCount() == volumeCellCount(scene.grid);
  if (!packed) return copyVolumeGrid(scene.grid);
  VolumeGrid grid = scene.grid;
  grid.cells = unpackVolumeCellRuns(scene.cellRuns);
  return grid;
}

}  // namespace pelk
