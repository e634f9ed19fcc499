#pragma once
// The inspection probe's controls and readings, shared by the radio map controls, the 3D tools
// window and the map point details.
#include "model/physical_constants.hpp"

namespace pelk {

struct RadioMapViewState;
struct RadioProbeState;

// The "Inspection probe" switch; switching it on starts placement.
void inspectionProbeSwitch(RadioMapViewState& radioMap);
// "Explain point" (no vertical padding): opens the "Map point details" window.
void explainPointButton(RadioMapViewState& radioMap);
// The wrapped line of the map value read at the probe, from the preview or the interpolated map.
void probeMapValue(const RadioProbeState& probe);

}  // namespace pelk
