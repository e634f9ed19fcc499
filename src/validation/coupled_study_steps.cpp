/*
 * Builds the fixture pieces of the coupled studies and holds a frame until a build, a solve or a
 * redraw is done. The fixture helpers write straight into the open project and the volume
 * settings. A wait that returns true expects to be called again for the same frame, and the caller
 * goes on once it returns false. holdForReadyScene chains two waits, first the build and then the
 * short redraw wait, whose counter lives in this file.
 */
#include "app/app_workspace.hpp"
#include "model/project.hpp"
#include "validation/coupled_study_steps.hpp"

#include <nlohmann/json.hpp>
#include <fmt/format.h>

#include <utility>

#include "app/app.hpp"
#include "app/local_volume_state.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

constexpr double kSolveLimitSeconds = 3600.0;

int32_t passes = 0;  // of the running three-pass wait

}  // namespace

std::string compactWorkspaceText(const App& app) {
  return workspaceToJson(app).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

bool combinedFieldShownAsCurrent(App& app) {
  const LocalVolumeState& v = app.localVolume;
  return v.slice && v.sliceSettings.visible;
}

std::uint64_t availableSliceSamples(const ExchangeSlice& slice) {
  std::uint64_t n = 0;
  for (const auto valid : slice.valid) n += valid ? 1 : 0;
  return n;
}

// The remaining fields come from the primary source, so the copy differs from it only in id, name,
// position and antenna direction.
void addRemoteCopy(App& app, std::string id, std::string name, PlanPoint at) {
  Project& project = app.document.project;
  Source remote = project.primarySource;
  remote.id = std::move(id);
  remote.name = std::move(name);
  remote.pos = at;
  remote.antennaAzimuth = 90.0f;
  remote.antennaElevation = 0.0f;
  project.extraSources.push_back(std::move(remote));
}

FurnitureObject lossySpecimen(std::string id, std::string name, PlanPoint corner, float size,
                              float height) {
  FurnitureObject object;
  object.id = std::move(id);
  object.name = std::move(name);
  object.pos = corner;
  object.size = {size, size};
  object.height = height;
  object.epsilon = 3.0f;
  object.sigma = 0.003f;
  object.fieldEnabled = true;
  object.perfectConductor = false;
  object.volumeMaterial.reset();
  return object;
}

void writeCoupledSettings(App& app, int32_t resolution, float span, bool interfacePoles) {
  VolumeStudySettings s;
  s.resolution = resolution;
  s.span = span;
  s.radius = 0.008f;
  s.currentMoment = 0.0001f;
  s.cpml = true;
  s.smoothInterfaces = s.localInterfacePoles = interfacePoles;
  app.volumeSettings = s;
}

void moveReceiverTo(App& app, PlanPoint at, float height) {
  glm::vec3& r = app.document.project.currentReceiver.position;
  r.x = at.x;
  r.y = at.y;
  // A negative height, the default, keeps the present z; zero counts as a height and is written.
  if (height >= 0.0f) r.z = height;
}

bool holdWhileBuilding(App& app, FrameHold& hold, std::int32_t& frame) {
  return holdFrame(hold, frame, app.localVolume.constructing,
                   kDefaultHoldLimitSeconds, "The local volume build did not finish");
}

// Returns before looking at `ready` while the build runs, so an unfinished build is not taken for
// a failed one. After that, two calls return true and the third returns false.
bool holdForReadyScene(App& app, FrameHold& hold, std::int32_t& frame, std::string_view failed) {
  LocalVolumeState& v = app.localVolume;
  if (holdWhileBuilding(app, hold, frame)) return true;
  dumpUiFailure(app, frame, v.ready, std::string(failed) + v.status);
  v.playing = false;
  return threePassWait(frame);
}

bool holdWhileSolving(FrameHold& hold, std::int32_t& frame, bool waiting, std::string_view what) {
  return holdFrame(hold, frame, waiting, kSolveLimitSeconds, fmt::format("{} did not finish", what));
}

// The first two calls step the frame back, so that the caller's increment lands on it again; the
// third clears the counter and lets the frame pass. Callers share this one counter, so a wait has
// to reach its third call before another starts.
bool threePassWait(std::int32_t& frame) {
  if (passes >= 2) {
    passes = 0;
    return false;
  }
  ++passes;
  --frame;
  return true;
}

void clickAt(App& app, std::int32_t frame, std::int32_t first, const std::array<float, 2>& point) {
  if (frame == first) pressMouseAt(app, {point[0], point[1]});
  if (frame == first + 1) releaseMouse(app);
}

}  // namespace pelk
