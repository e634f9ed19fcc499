#pragma once
#include <array>
#include <vector>

namespace pelk {

// The field's diagnostics of one 16 x 16 tile of cells: sums over its counted cells of the stored
// energy, the loss power, the boundary outflow, the source power and the x and y energy flux,
// then the largest time-centred field magnitude of the tile and the number of counted cells
// (the weight that turns the summed flux into the tile's mean).
using DiagnosticTile = std::array<float, 8>;
inline constexpr int kTileEnergy = 0;
inline constexpr int kTileLoss = 1;
inline constexpr int kTileOutflow = 2;
inline constexpr int kTileSource = 3;
inline constexpr int kTileFluxX = 4;
inline constexpr int kTileFluxY = 5;
inline constexpr int kTileLargest = 6;
inline constexpr int kTileCells = 7;

// The tiles read at one simulated time of the field.
struct EnergyHistoryEntry {
  double timeNs = 0.0;
  std::vector<DiagnosticTile> tiles;
};

}  // namespace pelk
