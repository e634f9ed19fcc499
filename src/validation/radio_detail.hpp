#pragma once
// The radio-detail run's fixture and its interface steps.
#include "model/project.hpp"

namespace pelk {

struct App;

// "Étude de la carte radio": one emitter, the receiver at (8, 5), two walls at the origin and
// no reflections: a map with wide smooth regions.
Project radioDetailFixture();

// The map's controls in both languages, the probe handle in 3D and the study-area drawing in the
// plan, on interface frames drawn by the shell.
void radioDetailInterfaceChecks(App& app);

}  // namespace pelk
