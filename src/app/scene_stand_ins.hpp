#pragma once
#include <glm/vec3.hpp>

#include <optional>

#include "model/elements.hpp"

namespace pelk {

struct App;

// Stand-ins for what the 3D view and the framing read of topics that have not arrived yet: the
// combined field of the local volume and the receiver walkthrough. Each does the least it honestly can and is replaced when its topic lands.

// The combined field as the views read it: no sampled result exists and the "Combined field"
// switch is off.
struct CombinedFieldState {
  bool switchOn = false;
  bool available = false;  // a sampled result exists
  bool shown = false;      // switch and availability, as of the last toggle of the switch
  glm::dvec3 boxLow{0.0, 0.0, 0.0};  // its sampling box, m (x, plan y, height)
  glm::dvec3 boxHigh{0.0, 0.0, 0.0};
};
CombinedFieldState combinedFieldStandIn(const App& app);

// In place of the combined-field branch of `App::beginExport` (the slice frozen into the job and
// its frames): refuses with "Combined-field video export is not available in this build."
[[noreturn]] void beginCombinedFieldExportStandIn(App& app);


}  // namespace pelk
