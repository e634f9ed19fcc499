#pragma once
// The inspection probe's two controls, shared by the radio map controls and the 3D tools window.

namespace pelk {

struct App;

// The "Inspection probe" switch; switching it on starts placement.
void inspectionProbeSwitch(App& app);
// "Explain point" (no vertical padding): opens the "Map point details" window.
void explainPointButton(App& app);

}  // namespace pelk
