#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/local_volume_state.hpp"

namespace pelk {

struct AntennaPattern;

// The local-volume studies' commands that change or read only the volume's record. The commands
// that also start a study, change the project or read the views stay on `App`.

// The live field (src/app/app_live_field.cpp, app_local_volume.cpp): stops and joins the running
// batch, before anything reads or changes `liveStepper`; stops the engine's set-up off the frame.
void settleLiveField(LocalVolumeState& localVolume);
void stopLiveFieldPreparation(LocalVolumeState& localVolume);
bool sliceJobPending(const LocalVolumeState& localVolume);
// Asks the build to stop and waits for its task to end.
void stopVolumeConstruction(LocalVolumeState& localVolume);
// Every study's result and the built steppers go; the typed incoming waves stay for the rebuild.
void resetVolumeStudies(LocalVolumeState& localVolume);
// A replaced workspace or project: no build, no volume, no movie.
void resetLocalVolume(LocalVolumeState& localVolume);

// One frame of each running study and its cancel; ticks and cancels report in the study's
// status (src/app/app_volume_*.cpp).
bool volumeRadiationRunning(const LocalVolumeState& localVolume);
void tickVolumeRadiation(LocalVolumeState& localVolume);
void cancelVolumeRadiation(LocalVolumeState& localVolume);
void tickVolumeAccuracy(LocalVolumeState& localVolume);
void cancelVolumeAccuracy(LocalVolumeState& localVolume);
void tickVolumeTransient(LocalVolumeState& localVolume);
void cancelVolumeTransient(LocalVolumeState& localVolume);
bool volumePortsRunning(const LocalVolumeState& localVolume);
void tickVolumePorts(LocalVolumeState& localVolume);
void cancelVolumePorts(LocalVolumeState& localVolume, const char* status);
bool volumeReceiveRunning(const LocalVolumeState& localVolume);
void tickVolumeReceive(LocalVolumeState& localVolume);
void cancelVolumeReceive(LocalVolumeState& localVolume, const char* status);
void tickVolumeExchange(LocalVolumeState& localVolume);
void tickVolumeFeedback(LocalVolumeState& localVolume);
void cancelVolumeFeedback(LocalVolumeState& localVolume);
void tickVolumeWavefront(LocalVolumeState& localVolume, uint32_t steps);
// The movie's next frame; reports the end and its own failures in `LocalVolumeState::status`.
void tickVolumeExport(LocalVolumeState& localVolume);
void updateScatteringPreview(LocalVolumeState& localVolume);

// The length of a source's current mode in the grid (src/app/app_volume_ports.cpp).
double volumeModeLength(const VolumeGrid& grid, const VolumeSource& source);

// The building feedback (src/app/app_volume_feedback.cpp): done, converged, and its last local
// solve settled; the captured pattern at the emitters' own radiated power, and that scale.
bool feedbackSettled(const LocalVolumeState& localVolume);
std::shared_ptr<const AntennaPattern> feedbackAntennaPattern(const LocalVolumeState& localVolume,
                                                             bool withCutRadius);
double feedbackPowerScale(const LocalVolumeState& localVolume);

// Result tables (src/app/app_study_csv.cpp, app_volume_accuracy.cpp, app_volume_feedback.cpp);
// throw the refusal or the write failure.
void saveGridComparisonCsv(LocalVolumeState& localVolume, const std::filesystem::path& path);
void saveVolumeTransientReport(LocalVolumeState& localVolume, const std::filesystem::path& path);
void saveFeedbackConvergenceCsv(LocalVolumeState& localVolume, const std::filesystem::path& path);

}  // namespace pelk
