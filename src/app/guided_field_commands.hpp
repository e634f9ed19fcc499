#pragma once
#include <vector>

#include "model/elements.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

struct App;

// The guided field's check: the region keys of the run (the saved ones, or one per object with its volume settings in
// `settings`); throws std::runtime_error with the sentence that tells the user what to change.
std::vector<HybridRegion> guidedFieldPreflight(const App& app,
                                               std::vector<VolumeStudySettings>& settings);

}  // namespace pelk
