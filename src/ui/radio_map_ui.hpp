#pragma once
// The inspection probe's controls and readings, shared by the radio map controls, the 3D tools
// window and the map point details.
#include "model/physical_constants.hpp"
#include "ui/panel_records.hpp"

namespace pelk {

struct RadioProbeState;

// The "Inspection probe" switch; switching it on starts placement.
void inspectionProbeSwitch(const PanelRecords& r);
// "Explain point" (no vertical padding): opens the "Map point details" window.
void explainPointButton(const PanelRecords& r);
// The wrapped line of the map value read at the probe, from the preview or the interpolated map.
void probeMapValue(const RadioProbeState& probe);

}  // namespace pelk
