#pragma once
// The far-field transform as the projector that pattern capture calls.
#include "solver/far_field_transform.hpp"
#include "studies/pattern_capture.hpp"

namespace pelk {

// A projector that pattern capture can call; the projector must outlive it.
FarFieldProjector farFieldProjector(FarFieldTransform& transform);

}  // namespace pelk
