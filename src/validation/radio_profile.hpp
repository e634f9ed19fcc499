#pragma once
// The projects the radio profile can put in place of its sample scenes.
#include "model/project.hpp"

namespace pelk {

// Two walls ("south" and "west") meeting at the origin, no reflections: the map of the widest
// grid the profile asks for.
Project radioProfileStressProject();
// The validation fixture with 88 (variant 0) or 40 thin walls and as many furniture objects
// added in rows; variant 1 adds reflections and the floor and ceiling, variant 2 also polarized
// antennas, coherent paths, all emitters and an RF screen.
Project radioProfileDenseProject(int variant);

}  // namespace pelk
