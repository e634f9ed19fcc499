#pragma once
// The radio-detail run's fixture and its interface steps.
#include <string_view>

#include "model/project.hpp"

namespace pelk {

struct App;

// One line of "radio-detail/results.txt", appended.
void writeRadioDetailLine(std::string_view line);

// "Étude de la carte radio": one emitter, the receiver at (8, 5), two walls at the origin and
// no reflections: a map with wide smooth regions.
Project radioDetailFixture();

// The map's controls in both languages, the probe handle in 3D and the study-area drawing in the
// plan, on interface frames drawn by the shell.
void radioDetailInterfaceChecks(App& app);
// The map point details window with the obstacle list, captured in both languages.
void radioDetailObstacleCaptures(App& app);
// The probe placed by a click on each of the three section planes.
void radioDetailSectionPlacement(App& app);

}  // namespace pelk
