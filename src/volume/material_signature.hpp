#pragma once
#include "platform/crypto.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

// The SHA-256 of a validated grid's material data: cells per axis, relaxation times, cell
// records, tensor lists and local relaxation. Equal material data give equal signatures.
Sha256Digest volumeMaterialSignature(const VolumeGrid& grid);

}  // namespace pelk
