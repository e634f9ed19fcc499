#pragma once
#include "model/elements.hpp"

namespace pelk {

// Some layer of the wall is thinner than three cells of a grid whose spacing along the wall's
// normal is `normalSpacing` (m); never for a spacing of 0 or less.
bool layersUnderResolved(const Wall& wall, double normalSpacing);

}  // namespace pelk
