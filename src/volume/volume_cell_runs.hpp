#pragma once
// A grid's cell records as runs along x of one record: each distinct record once, and per row
// where its runs begin. Walls, floors and air fill long runs, so a built scene keeps its records
// in this form while its field runs, and makes the whole list again for whoever needs it.
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

struct VolumeCellRuns {
  int32_t rowCells = 0;                     // cells of a row (the grid's size along x)
  std::vector<VolumeCellMaterial> records;  // each distinct record once, bit for bit
  std::vector<uint32_t> rowRuns;            // runs of row r: rowRuns[r] .. rowRuns[r + 1]
  std::vector<int32_t> begins;              // the first cell of each run along x
  std::vector<uint32_t> recordOf;           // the record of each run

  bool empty() const { return rowRuns.empty(); }
  uint64_t cellCount() const;
};

// The runs of `cells`, rows of `rowCells` cells each (the cell count a multiple of it).
VolumeCellRuns packVolumeCellRuns(const std::vector<VolumeCellMaterial>& cells, int32_t rowCells);
// The whole list again, bit for bit.
std::vector<VolumeCellMaterial> unpackVolumeCellRuns(const VolumeCellRuns& runs);
// Host bytes the runs hold.
uint64_t volumeCellRunsBytes(const VolumeCellRuns& runs);

}  // namespace pelk
