#pragma once

namespace pelk {

struct App;

// Stand-in for what the "Local 3D electric field" window hosts of topics that have not arrived
// yet: the study panels draw nothing.
void volumeStudyPanelsStandIn(App& app);

}  // namespace pelk
