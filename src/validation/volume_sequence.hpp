#pragma once
// The preview-and-export sequence of the local material chapters, from their first frame F:
// F builds the chapter's fixture and checks the build, F + 1 and F + 2 let the preview play,
// F + 3 checks the live field finite, captures the window and starts the movie, F + 4 waits for
// the movie.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/elements.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

struct App;
struct VolumeScene;

struct VolumeSequence {
  std::int32_t first = 0;
  const char* topic = "";          // "validation/" + topic + "-ui.bmp" and "-export.mp4"
  const char* buildMessage = "";   // followed by the local volume's status
  const char* divergence = "";
  const char* exportMessage = "";
  void (*fixture)(App& app) = nullptr;  // project, settings and view, before the build
  bool (*built)(const VolumeScene& scene) = nullptr;  // with the ready flag
  std::uint32_t steps = 128;
};

// Runs the sequence's actions of `frame` (nothing outside F to F + 4); true when it holds.
bool driveVolumeSequence(App& app, std::int32_t& frame, const VolumeSequence& sequence);

// The chapters' fixture: the default project in place of the current one, without an undo
// entry, with the primary emitter at (x, y), 1 m high, at `frequency` GHz.
void installMaterialFixture(App& app, float x, float y, float frequency);
// A wall of catalogue material 0 with `layers`.
Wall materialWall(const char* id, PlanPoint a, PlanPoint b, float thickness, float height,
                  std::initializer_list<WallLayer> layers);
// {thickness, epsilon, sigma, debyeDelta, debyeTauNs, epsilonX, epsilonY, tensorAngle}.
WallLayer materialLayer(float thickness, float epsilon, float sigma, float debyeDelta,
                        float debyeTauNs, float epsilonX, float epsilonY, float tensorAngle);
// The chapters' study record: cpml and interface smoothing on, the rest as the base record.
VolumeStudySettings materialSettings(std::int32_t resolution, float span, float radius);
// The window's view: open or left as it is, movie of 1 s ending at `movieEndNs`, the contrast
// (0 keeps it), Ez, the standard orbit.
void setMaterialView(App& app, bool open, float movieEndNs, float contrast);

// Two 32 mm walls 0.1 m apart, each one Debye layer, relaxing in 0.05 ns and `secondTauNs`,
// around a 1.5 GHz emitter, on a 64-cell study of 0.2 m.
void installTwoRelaxationWalls(App& app, float secondTauNs);

// Whether the scene's grid holds passive tensor couplings: a conductivity or susceptibility
// tensor list.
bool hasPassiveTensors(const VolumeScene& scene);

}  // namespace pelk
