#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/local_volume_state.hpp"

namespace pelk {

struct AntennaPattern;
struct DocumentState;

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

// Evaluations of a finished capture at the plan's receivers and links, and keeping the capture
// as a scattering object (src/app/app_volume_scattering*.cpp, app_volume_wavefront.cpp); each
// reports in its section's status.
void keepScatteringCapture(LocalVolumeState& localVolume, const DocumentState& document);
void evaluateScatteringLink(LocalVolumeState& localVolume, const DocumentState& document);
void evaluateScatteringReceiver(LocalVolumeState& localVolume, const DocumentState& document);
void evaluateScatteringNetwork(LocalVolumeState& localVolume, const DocumentState& document);
void evaluateWavefrontReceiver(LocalVolumeState& localVolume, const DocumentState& document);
// What the built volume and the chosen transmitter lack for a curved capture, empty when nothing.
std::string curvedIlluminationBlocker(const LocalVolumeState& localVolume,
                                      const DocumentState& document);
// Throws when a saved coupled region no longer describes the same plan, or, with the flag, when
// the coupled study's transmitter is gone or its radio settings changed
// (src/app/app_coupled_regions.cpp).
void validateExchangeRegions(const LocalVolumeState& localVolume, const DocumentState& document,
                             bool requireTransmitter);

// The local region's centre: the typed one, or the active emitter; and the text whose change
// makes the live field stale (src/app/app_live_field.cpp).
glm::vec3 localVolumeCenter(const DocumentState& document,
                            const VolumeStudySettings& volumeSettings);
std::string liveFieldSnapshotText(const DocumentState& document,
                                  const VolumeStudySettings& volumeSettings);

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
