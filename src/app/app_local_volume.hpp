#pragma once
#include <string>

namespace pelk {

struct App;
struct LocalVolumeState;

// Stops the live field engine's set-up off the frame.
void stopLiveFieldPreparation(LocalVolumeState& localVolume);

// Asks the build to stop and waits for its task to end.
void stopVolumeConstruction(LocalVolumeState& localVolume);

// Every study's result and the built steppers go; the typed incoming waves stay for the rebuild.
void resetVolumeStudies(LocalVolumeState& localVolume);

// A replaced workspace or project: no build, no volume, no movie.
void resetLocalVolume(LocalVolumeState& localVolume);

// The local volume's build and its study reset.
void beginVolumeStudy(App& app);
void pollVolumeConstruction(App& app);
void enlargeVolumeStudyBoundary(App& app);
void thickenVolumeStudyAbsorber(App& app);
void refineVolumeStudyStructures(App& app);
void invalidateLiveField(App& app, const std::string& message);

}  // namespace pelk
