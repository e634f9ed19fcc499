/*
 * Compares the loss models alone: two captures with different loss samples, channels, directions
 * or frequencies still match when the listed lossModel members are equal.
 */
#include "studies/scattering_capture.hpp"

namespace pelk {

bool ScatteringCapture::matches(const ScatteringCapture& other) const {
  const MaterialLossModel& a = lossModel;
  const MaterialLossModel& b = other.lossModel;
  return a.size == b.size && a.periodic == b.periodic && a.conductorMasks == b.conductorMasks &&
         a.halfCellVolume == b.halfCellVolume && a.lossyEdges == b.lossyEdges &&
         a.tensorCells == b.tensorCells && a.sampleEdges == b.sampleEdges;
}

}  // namespace pelk
