#pragma once
#include <array>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "model/project.hpp"
#include "volume/interface_response.hpp"
#include "volume/structure_raster.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// A cell that one vertical face of a wall, a wall layer or an object cuts.
struct PlanarCellCut {
  std::array<int32_t, 3> cell{};
  int32_t axis = 0;                // 0: face normal to x, 1: normal to y, -1: oblique
  double fraction = 0.0;           // of the cell on the face's low side, in (0, 1)
  bool conflict = false;           // another face cuts the cell differently
  std::array<double, 2> normal{};  // oblique faces: unit plan normal
  double offset = 0.0;             // oblique faces: the plane's offset in cells
};

// The cuts of a volume grid's cells in ascending cell order.
struct CutMap {
  std::array<int32_t, 3> size{};
  double spacing = 0.0;
  std::array<double, 3> origin{};                        // m, world position of cell 0's low corner
  std::vector<std::pair<uint64_t, PlanarCellCut>> cuts;  // appended, then ordered by `finishCutMap`
};

// A face at world coordinate `c` normal to `axis` (0 x, 1 y), spanning (lo, hi) along the other
// plan axis and (bottom, top) in height. Faces on a grid plane and cells near the face's ends, its
// bottom, its top or the grid's faces get no cut.
void addAxisFaceCuts(CutMap& map, int32_t axis, double c, double lo, double hi, double bottom,
                     double top);
// A face through the plan points a and b, moved by `offset` (m) along its left normal.
void addObliqueFaceCuts(CutMap& map, std::array<double, 2> a, std::array<double, 2> b,
                        double offset, double bottom, double top);
// Orders the cuts by cell; where several faces cut one cell the first is kept, marked as
// conflicting when another differs from it.
void finishCutMap(CutMap& map);

// The cuts of every wall face and wall layer boundary and of every field-enabled dielectric
// object's sides in `project`. Throws "Field construction cancelled." when `stop` is requested.
CutMap collectInterfaceCuts(const Project& project, const VolumeScene& scene,
                            std::stop_token stop = {});

// The fraction of the plan cell [j, j + 1] x [i, i + 1] (cells) on the side nx x + ny y <= f.
// Throws std::invalid_argument "Invalid planar cell cut" for a non-finite value or a zero normal.
double cellCutFraction(std::array<double, 2> normal, double f, int32_t j, int32_t i);

// Gives the cells that one clean vertical planar face cuts the passive effective tensor of the
// two media on its sides, rewriting them in `structure` and counting them in `scene`. Cells whose
// neighbourhood does not show a clean face keep their average and are marked as fallback.
// Returns the rewritten cells in ascending order. Polls `stop` per wall, object and cell layer.
std::vector<InterfaceCellRecord> buildInterfaceCells(const Project& project, VolumeScene& scene,
                                                     VolumeStructureCells& structure,
                                                     bool boundedPoleSharing,
                                                     bool localInterfacePoles,
                                                     std::stop_token stop = {});

}  // namespace pelk
