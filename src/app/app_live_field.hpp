#pragma once
#include <glm/vec3.hpp>

#include <string>

namespace pelk {

struct App;
struct DocumentState;
struct LocalVolumeState;
struct VolumeStudySettings;

// Stops and joins the live field's running batch, before anything reads or changes
// `liveStepper`.
void settleLiveField(LocalVolumeState& localVolume);

// The local region's centre: the typed one, or the active emitter; and the text whose change
// makes the live field stale.
glm::vec3 localVolumeCenter(const DocumentState& document,
                            const VolumeStudySettings& volumeSettings);
std::string liveFieldSnapshotText(const DocumentState& document,
                                  const VolumeStudySettings& volumeSettings);

// The live field: its build, and once a frame its step and the local volume's tick.
void buildLiveField(App& app);
void regionChanged(App& app);
bool localFieldOutOfDate(const App& app);
void tickLocalVolume(App& app);
void advanceLocalField(App& app);  // the shown field's step batch, at most once per frame

// The Local 3D window's batch of the live field, started once its image is drawn.
void launchLiveFieldAfterImage(App& app);

}  // namespace pelk
