#pragma once
#include <filesystem>
#include <memory>

#include "model/antenna_pattern.hpp"

namespace pelk {

struct App;
struct LocalVolumeState;

// One frame of the running study and its cancel; both report in the study's status.
void tickVolumeFeedback(LocalVolumeState& localVolume);
void cancelVolumeFeedback(LocalVolumeState& localVolume);

// The building feedback: done, converged, and its last local solve settled; the captured pattern at
// the emitters' own radiated power, and that scale.
bool feedbackSettled(const LocalVolumeState& localVolume);
std::shared_ptr<const AntennaPattern> feedbackAntennaPattern(const LocalVolumeState& localVolume,
                                                             bool withCutRadius);
double feedbackPowerScale(const LocalVolumeState& localVolume);

// Result tables; throw the refusal or the write failure.
void saveFeedbackConvergenceCsv(LocalVolumeState& localVolume, const std::filesystem::path& path);

// Shows the converged building feedback's field in the Local 3D window; throws before a
// converged study or during a movie export.
void previewBuildingFeedback(LocalVolumeState& localVolume);

// The building feedback study. Begin reports in `feedbackStudy.status`; the transfer and the audit
// start throw.
void beginVolumeFeedback(App& app);
void applyBuildingFeedback(App& app);
void beginFeedbackAudit(App& app);

}  // namespace pelk
