#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/local_volume_state.hpp"

namespace pelk {

struct AntennaPattern;
struct App;
struct DocumentState;

// The local-volume studies' commands that change or read only the volume's record; those that
// also start a study, change the project or read the views take the App (at the end).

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
// Every need of a capture that the built volume and the plan do not meet, each as its refusal
// sentence, in the order the start checks them; empty when the capture can start.
std::vector<std::string> curvedIlluminationNeeds(const LocalVolumeState& localVolume,
                                                 const DocumentState& document);
std::vector<std::string> scatteringCaptureNeeds(const LocalVolumeState& localVolume,
                                                const DocumentState& document);
// What the built volume lacks for the pulse comparison: each refusal sentence followed by where
// its setting is changed; empty when the comparison can be asked for.
std::vector<std::string> pulseComparisonNeeds(const LocalVolumeState& localVolume);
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
// The finite-distance cuts, the current-mode matrix and the receiving response
// (app_volume_radiation.cpp, app_volume_ports.cpp, app_volume_receive.cpp).
void saveRadiationCutsCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path);
void saveCurrentModesCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path);
void saveReceiveCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path);

// Shows the converged building feedback's field in the Local 3D window; throws before a
// converged study or during a movie export.
void previewBuildingFeedback(LocalVolumeState& localVolume);

// The local volume's build and study reset (src/app/app_local_volume.cpp); once a frame, the live
// field (src/app/app_live_field.cpp) and the combined field's slice (app_exchange_slice.cpp).
void beginVolumeStudy(App& app);
void pollVolumeConstruction(App& app);
void enlargeVolumeStudyBoundary(App& app);
void thickenVolumeStudyAbsorber(App& app);
void refineVolumeStudyStructures(App& app);
void buildLiveField(App& app);
void invalidateLiveField(App& app, const std::string& message);
void regionChanged(App& app);
bool localFieldOutOfDate(const App& app);
void tickLocalVolume(App& app);
void advanceLocalField(App& app);  // the shown field's step batch, at most once per frame
// The Local 3D window's batch of the live field, started once its image is drawn.
void launchLiveFieldAfterImage(App& app);
// What a new solve or sampling does to the combined field on screen: drops it at once, or keeps
// it (as the result of the project as it stands) until the new slice replaces it.
enum class ShownField { drop, keep };
// The combined field of the converged coupled regions, sampled on the slice job's worker.
void beginExchangeSlice(App& app, ShownField shown = ShownField::drop);
void tickExchangeSlice(App& app);
void clearExchangeSlice(App& app);
// Before the coupled regions or their solve change under the slice on screen: the slice then
// stands for the project as it is now, and hides, as a restored one does, once that changes.
void keepShownExchangeSlice(App& app);
// The radiation measurement (src/app/app_volume_radiation.cpp). Begin reports in
// `LocalVolumeState::radiationStudy`; the pattern, its transfer and the saves throw.
void beginVolumeRadiation(App& app);
void buildRadiationPattern(App& app);
void applyRadiationPattern(App& app);
void saveFarFieldCsv(App& app, const std::filesystem::path& path);
void saveFullSphereCsv(App& app, const std::filesystem::path& path);
// The grid and pulse comparisons (src/app/app_volume_accuracy.cpp); begin reports in their
// statuses in `LocalVolumeState::accuracy`.
void beginVolumeAccuracy(App& app, bool fartherBoundary);
void beginVolumeTransient(App& app);
// The current-mode matrix and the receiving measurement of the sources
// (src/app/app_volume_ports.cpp, app_volume_receive.cpp). Begin reports in their sections'
// status; apply throws.
void beginVolumePorts(App& app);
void applyCoupledCurrents(App& app);
void beginVolumeReceive(App& app);
void applyReceiveLoads(App& app);
// The coupled regions (src/app/app_volume_exchange.cpp); refusals and failures go to
// `exchangeStudy.status`.
void keepExchangeRegion(App& app);
void clearExchangeRegions(App& app, ShownField shown = ShownField::drop);
void beginVolumeExchange(App& app, ShownField shown = ShownField::drop);
void beginExchangeAudit(App& app);
void evaluateExchangeReceiver(App& app);
void cancelExchangeStudies(App& app);
// Opens the Local 3D window with its coupled-region section open and scrolled into view.
void openExchangeControls(App& app);
// The scattering capture with its objects (src/app/app_volume_scattering*.cpp). Refusals land in
// `LocalVolumeState::scatteringStatus`.
void beginVolumeScattering(App& app, bool fromTransmitter, int32_t savedObject);
void tickVolumeScattering(App& app, uint32_t steps);  // steps 0: the frame's share
void refineVolumeScatteringAngles(App& app);
// The building feedback study (src/app/app_volume_feedback.cpp). Begin reports in
// `feedbackStudy.status`; the transfer and the audit start throw.
void beginVolumeFeedback(App& app);
void applyBuildingFeedback(App& app);
void beginFeedbackAudit(App& app);
// Curved illumination (src/app/app_volume_wavefront.cpp); every failure lands in
// `curvedStudy.status`.
void beginVolumeWavefront(App& app);
// The movie of the local volume (src/app/app_volume_export.cpp). Begin throws the user's
// sentence; the tick reports the end and its own failures in `LocalVolumeState::status`.
void beginVolumeExport(App& app, const std::filesystem::path& destination);

}  // namespace pelk
