/*
 * Packs a list of cell records into runs along each row and expands it again. Packing walks the
 * rows in order, opens a run wherever the bytes change, and looks each run's record up in a hash
 * map so that equal records are stored once. Unpacking relies on the row offsets and run starts
 * exactly as packing wrote them.
 */
#include "volume/volume_cell_runs.hpp"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/memory_pages.hpp"

namespace pelk {
namespace {

// Records compare and hash by their bytes: a packed list gives back the bits it was given.
std::string_view bytesOf(const VolumeCellMaterial& m) {
  return {reinterpret_cast<const char*>(&m), sizeof(VolumeCellMaterial)};
}

}  // namespace

// rowRuns has one entry more than there are rows: 5 entries with rowCells 10 mean 40 cells.
uint64_t VolumeCellRuns::cellCount() const {
  return rowRuns.empty() ? 0 : uint64_t(rowRuns.size() - 1) * uint64_t(rowCells);
}

VolumeCellRuns packVolumeCellRuns(const std::vector<VolumeCellMaterial>& cells, int32_t rowCells) {
  if (rowCells <= 0 || cells.size() % size_t(rowCells) != 0)
    throw std::invalid_argument("Invalid volume cell rows");
  const size_t rows = cells.size() / size_t(rowCells);
  VolumeCellRuns out;
  out.rowCells = rowCells;
  out.rowRuns.reserve(rows + 1);
  std::unordered_map<std::string_view, uint32_t> index;
  for (size_t r = 0; r < rows; ++r) {
    out.rowRuns.push_back(uint32_t(out.begins.size()));
    const VolumeCellMaterial* row = cells.data() + r * size_t(rowCells);
    for (int32_t i = 0; i < rowCells; ++i) {
      // The first cell of a row opens a run even if it equals the last cell of the row before.
      // Bytes decide, so 0.0 and -0.0 are different records.
      if (i > 0 && std::memcmp(&row[i], &row[i - 1], sizeof(VolumeCellMaterial)) == 0) continue;
      // The keys view the caller's records, which outlive the packing.
      auto [it, added] = index.try_emplace(bytesOf(row[i]), uint32_t(out.records.size()));
      if (added) out.records.push_back(row[i]);
      out.begins.push_back(i);
      out.recordOf.push_back(it->second);
    }
  }
  // The closing offset lets the last row find its end like the others. An empty cell list leaves
  // the single offset 0.
  out.rowRuns.push_back(uint32_t(out.begins.size()));
  out.begins.shrink_to_fit();
  out.recordOf.shrink_to_fit();
  return out;
}

std::vector<VolumeCellMaterial> unpackVolumeCellRuns(const VolumeCellRuns& runs) {
  std::vector<VolumeCellMaterial> cells;
  const size_t count = size_t(runs.cellCount());
  cells.reserve(count);
  touchPagesInParallel(cells.data(), count * sizeof(VolumeCellMaterial));
  for (size_t r = 0; r + 1 < runs.rowRuns.size(); ++r)
    for (uint32_t n = runs.rowRuns[r]; n < runs.rowRuns[r + 1]; ++n) {
      // A run ends where the next one in its row begins, the last at the row's end: begins 0 and 2
      // in a row of 3 give lengths 2 and 1.
      const int32_t end = n + 1 < runs.rowRuns[r + 1] ? runs.begins[n + 1] : runs.rowCells;
      cells.insert(cells.end(), size_t(end - runs.begins[n]), runs.records[runs.recordOf[n]]);
    }
  return cells;
}

uint64_t volumeCellRunsBytes(const VolumeCellRuns& runs) {
  return runs.records.capacity() * sizeof(VolumeCellMaterial) +
         runs.rowRuns.capacity() * sizeof(uint32_t) + runs.begins.capacity() * sizeof(int32_t) +
         runs.recordOf.capacity() * sizeof(uint32_t);
}

}  // namespace pelk
