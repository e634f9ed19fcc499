#pragma once
// What the local-volume topics share: their fixture pieces, the study settings they write whole,
// and the build, step and finiteness steps they take through the App.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

struct App;
struct FrameHold;

// A layer of one isotropic material: thickness m, epsilon, sigma S/m, Debye step and time (ns).
WallLayer plainLayer(float thickness, float epsilon, float sigma = 0.0f, float debyeDelta = 0.0f,
                     float debyeTauNs = 0.05f);

Wall fixtureWall(std::string id, PlanPoint a, PlanPoint b, float thickness, float height,
                 int32_t material = 0, std::vector<WallLayer> layers = {});

// The current project becomes a default one in place: undo, redo, path and studies stay.
void useDefaultProject(App& app);

// Moves the primary emitter and sets its height (m) and frequency (GHz).
void placeEmitter(App& app, PlanPoint at, float height, float frequencyGHz);

// The whole study record: the given grid, current moment 1e-6, every switch off but the
// absorber's, no fixed absorber, 0.06 / 0.006 / 0.006 m dipoles, no custom centre, full
// proportions.
void writeStudySettings(App& app, int32_t resolution, float span, float radius, bool cpml);

// The 2D wave field neither shows nor advances.
void stop2DField(App& app);

// Starts the local build and waits for it (bounded), taking the scene in as a frame's poll
// would, so that the checks after it read this build's outcome.
void buildVolumeNow(App& app);
// Waits for a build that a rebuild variant started, the same way; nothing when none runs.
void finishVolumeBuild(App& app);

void stepLiveField(App& app, uint32_t steps);
double liveFieldTimeNs(App& app);

// Whether every component of every cell's electric field of the live field is finite.
bool liveFieldFinite(App& app);
// Every cell of the main 2D field's scalar state is zero.
bool fieldScalarStateCleared(App& app);

// Starts the local movie `name` under the validation folder: playing off, the movie's length (s)
// and end time (ns), then the export (true: the chapter waits for it).
bool beginLocalMovie(App& app, std::string_view name, int32_t seconds, float endNs);
// While the local movie is being written; its check after it: state 4 (done).
bool localMovieRunning(App& app);
bool localMovieDone(App& app);
// Holds the frame while the local movie is written, then requires it done with `failed` as the
// message; true while holding.
bool holdLocalMovie(App& app, FrameHold& hold, int32_t& frame, std::string_view failed);

bool contains(std::string_view text, std::string_view part);

}  // namespace pelk
