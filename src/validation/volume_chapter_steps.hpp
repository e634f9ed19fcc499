#pragma once
// What the local 3D field chapters share: their fixture, the settings record they start from,
// the build they wait for, the finite-field inspection and the local movie they export.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/project.hpp"
#include "validation/validation_run.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

struct App;
struct VolumeStepper;

// The default project in place of the current one, without an undo entry, with the primary
// emitter moved to the plan origin at `height` (m).
void installVolumeFixture(App& app, float height);

// Resolution 64, span 0.2 m, radius 5 mm, current moment 1e-6, every switch off.
VolumeStudySettings baseVolumeSettings();
// The base record with a resolution, span (m), radius (m) and the absorber switch.
VolumeStudySettings volumeSettings(int32_t resolution, float span, float radius, bool cpml);

// Waits for the local volume's build as waitForResult does and installs it as the next frames'
// polls would, the CPU engine's set-up off the frame included.
void waitForVolumeInstall(App& app, double limitSeconds, std::string_view what);

// `changed`, then the local volume's build, waited for and installed as the next frame's
// poll would, so that the checks after it read this build's outcome.
void buildLocalVolume(App& app);

// Holds the frame while `waiting`, bounded by the run's hold limit.
bool holdWhile(FrameHold& hold, std::int32_t& frame, bool waiting, std::string_view what);

// A frame held while a study of the local volume runs: while the study's batch or the coupled
// regions' worker steps it off the frame, the frame waits a display refresh, as a window's frame
// does. A headless run's frames follow each other at once, and each one's drawing would take
// cores from the steps.
void paceStudyFrame(App& app);

// The study that last stepped on the study batch ran there: on the CPU engine at least one batch
// of its ticks ran off the frame, else the run fails with "<what> did not step off the frame".
// Prints and returns what its batches did, for the run's results.
std::string checkStudyBatches(App& app, std::int32_t frame, std::string_view what);

// Every electric field component of the stepper's cells is finite, else the check fails with
// `message`. Returns the largest field magnitude.
double checkFiniteField(App& app, std::int32_t frame, const VolumeStepper& field,
                        std::string_view message);

// Starts the local movie into `name` under the validation folder (true: the chapter waits for it).
bool startLocalMovie(App& app, std::string_view name);
// The export wait: holds while the movie is written, then checks that it finished.
bool waitForLocalMovie(App& app, FrameHold& hold, std::int32_t& frame, bool started,
                       std::string_view message);

}  // namespace pelk
