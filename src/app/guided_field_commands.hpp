#pragma once
#include <vector>

#include "model/elements.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

struct App;

// The guided field, "Visualize waves here" (src/app/app_guided_field.cpp,
// guided_field_preflight.cpp): open, check, start, advance once a frame and cancel; interface
// thread only.
// The region keys of the run (the saved ones, or one per object with its volume settings in
// `settings`); throws std::runtime_error with the sentence that tells the user what to change.
std::vector<HybridRegion> guidedFieldPreflight(const App& app,
                                               std::vector<VolumeStudySettings>& settings);
void openGuide(App& app);
// The guide's close box: a run goes on, and the status line tells how to come back to it.
void guideClosed(App& app);
void startGuidedField(App& app);
void tickGuidedField(App& app);
void cancelGuidedField(App& app);

}  // namespace pelk
