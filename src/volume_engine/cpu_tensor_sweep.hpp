#pragma once
// The order of the tensor solve's Chebyshev passes. Over a grid closed along y and z several
// passes run in one sweep along z, each a couple of planes behind the one before, so that the
// planes of the iterates are read from memory once for all of them; a grid periodic along y or z
// takes each pass over all rows in turn.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "volume_engine/cpu_lattice.hpp"

namespace pelk {

struct WorkerPool;

// rows(pass, k, j0, j1) runs one pass on rows j0 .. j1 - 1 of plane k. A pass reads what the pass
// before it wrote one cell away along y and z, and overwrites what that pass read there: each
// plane of a pass waits for the planes around it of the pass before, and a pass keeps the plane
// of the next one waiting. Passes first .. last - 1 in order; planeBytes is what one plane of a
// pass reads and writes; bit a of periodicAxes is set when axis a wraps.
void sweepTensorPasses(const VolumeCell& size, uint32_t periodicAxes, WorkerPool* pool,
                       size_t first, size_t last, size_t planeBytes,
                       const std::function<void(size_t, int32_t, int32_t, int32_t)>& rows);

}  // namespace pelk
