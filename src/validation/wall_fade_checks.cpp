/*
 * Renders the apartment sample at chosen timeline times and compares pixels, fade levels and
 * renderer counters between the pictures. An opaque reference comes first; the fading wall is then
 * picked, the fade is stepped forward and back, and a tour export is replayed at the end. The
 * steps share one fixture and the caller's renderer, whose fade levels carry over from one render
 * to the next, so the order of the renders is part of the test. A failed check throws, and nothing
 * after it runs.
 */
#include "validation/wall_fade_checks.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/scene_view.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "model/fnv_hash.hpp"
#include "model/plan_analysis.hpp"
#include "render/renderer.hpp"
#include "render/translucent_walls.hpp"
#include "render/wall_fades.hpp"
#include "ui/export_frame.hpp"
#include "validation/profile_results.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// The same size goes to the scene render, the image files and the export settings, so the pixel
// buffers fit the dimensions they are written with.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTourFrames = 36;
// The first tour viewpoint repeats these three numbers as literals, so a change here needs the
// same change in tourJob.
const OrbitCamera kFixtureCamera{.yaw = 0.75f, .pitch = 0.5f, .distance = 18.0f};

struct FadeFixture {
  explicit FadeFixture(Renderer& owner) : renderer(owner) {}
  Renderer& renderer;
  Project project = apartmentSample();
  // Members are initialised in the order they are declared, and this one reads project, so it has
  // to stay below it.
  PlanGeometry plan = analyzePlan(project);
  ViewSettings view;
  std::string wall;  // the identifier of the wall that fades
};

void fail(std::string_view message) { throw std::runtime_error(std::string(message)); }

// One frame at timeline time t (s); a negative time renders on the live clock.
std::vector<std::uint8_t> renderFadeFrame(FadeFixture& f, double t) {
  SceneRenderInputs in;
  in.width = kWidth;
  in.height = kHeight;
  // Coverage and wave visuals are kept out of the picture, so a pixel difference between two
  // renders points to the walls.
  in.showCoverage = false;
  in.waveVisualsAllowed = false;
  in.view = sceneRenderView(f.view);
  in.timelineTime = t;
  f.renderer.renderScene(f.project, f.plan, in);
  return f.renderer.readExportFrame(f.renderer.sceneTexture);
}

// The flag selects between two separate sets of levels: true for the timeline, false for the live
// view. A level of 0 is opaque and 1 is fully faded.
float timelineLevel(const FadeFixture& f) { return f.renderer.wallFadeLevel(f.wall, true); }

// Takes the first wall, in project order, that fades for the fixture camera. The bounds hold
// minimum x and y, then maximum x and y, so {0, 0, 10, 8} gives the centre (5, 4). An empty result
// means that no wall qualifies.
std::string foregroundWall(const FadeFixture& f) {
  const std::array<float, 4>& b = f.renderer.coverageBounds;
  const PlanPoint centre{(b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f};
  for (const Wall& wall : f.project.walls)
    if (wallFades(f.project, wall, centre, kFixtureCamera.yaw, kFixtureCamera.pitch))
      return wall.id;
  return {};
}

void writeFadeImage(std::string_view name, const std::vector<std::uint8_t>& pixels) {
  writeRunBmp(fmt::format("wall-fade-{}.bmp", name), kWidth, kHeight, pixels);
}

VideoExportJob tourJob(const FadeFixture& f) {
  VideoExportJob job;
  job.project = f.project;
  job.plan = f.plan;
  const std::array<float, 4>& b = f.renderer.coverageBounds;
  job.planMin = {b[0], b[1]};
  job.planMax = {b[2], b[3]};
  job.threeD = true;
  job.coverage = false;
  job.view = f.view;
  job.view.revealInterior = true;
  job.cameraYaw = kFixtureCamera.yaw;
  job.cameraPitch = kFixtureCamera.pitch;
  job.cameraDistance = kFixtureCamera.distance;
  // Only the yaw changes between the two viewpoints, from 0.75 to 3.3, so the camera swings round
  // and different walls come between it and the interior.
  job.tour = {Viewpoint{"A", 0.75f, 0.5f, 18.0f, {}}, Viewpoint{"B", 3.3f, 0.5f, 18.0f, {}}};
  return job;
}

// Two passes over the tour: the same frame gives the same pixels, and some frame shows a wall
// part way through its fade.
void checkTourExport(FadeFixture& f) {
  const VideoExportJob job = tourJob(f);
  VideoExportSettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.frameCount = kTourFrames;
  std::vector<std::uint64_t> hashes;
  bool partial = false;
  // The whole tour runs twice, instead of each frame being drawn twice in a row. Frame 0 of the
  // second pass thus follows frame 35 of the first, and fade levels left from the end of the tour
  // must not leak into it.
  for (int pass = 0; pass < 2; ++pass)
    for (int frame = 0; frame < kTourFrames; ++frame) {
      const std::vector<std::uint8_t> pixels =
          renderExportFrame(f.renderer, job, nullptr, settings, frame);
      if (pixels.empty()) fail("Fade tour export returned no image");
      const std::uint64_t hash = fnv1aBytes(
          std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
      // The first pass fills the list in frame order, so the second can index it by frame. Keeping
      // 36 hashes takes 288 bytes in place of 36 full images.
      if (pass == 0)
        hashes.push_back(hash);
      else if (hashes[std::size_t(frame)] != hash)
        fail("Export fades depend on wall-clock rendering speed");
      for (const Wall& wall : f.project.walls) {
        const float level = f.renderer.wallFadeLevel(wall.id, true);
        if (level > 0.0f && level < 1.0f) partial = true;
      }
    }
  // Replay alone would also succeed if the export switched walls abruptly or never faded them, so
  // at least one level strictly between 0 and 1 is required.
  if (!partial) fail("Tour export never produced a partial wall fade");
}

}  // namespace

void runWallFadeChecks(App& app) {
  Renderer& renderer = app.renderer;
  const OrbitCamera live = renderer.camera;
  FadeFixture f(renderer);
  const std::string before = projectToJson(f.project);
  f.view.visible = false;
  renderer.camera = kFixtureCamera;

  const std::vector<std::uint8_t> opaque = renderFadeFrame(f, 0.0);
  // The counters are read after the first render, so building and uploading the sample's own
  // meshes does not count against the fade.
  const std::uint64_t rebuilds = renderer.sceneStatistics.rebuilds;
  const std::uint64_t uploads = renderer.uploadedStaticBytes;
  const std::array<std::uint64_t, 4> buffers = renderer.bufferMemory();
  f.wall = foregroundWall(f);
  if (f.wall.empty()) fail("Fade fixture has no foreground wall");

  f.view.revealInterior = true;
  if (renderFadeFrame(f, 0.01) != opaque) fail("Fade jumped before its boundary hold elapsed");
  const std::vector<std::uint8_t> early = renderFadeFrame(f, 0.12);
  // Each level is read straight after its render, because the next render moves it on.
  const float earlyLevel = timelineLevel(f);
  const std::vector<std::uint8_t> middle = renderFadeFrame(f, 0.22);
  const float middleLevel = timelineLevel(f);
  const std::vector<std::uint8_t> faded = renderFadeFrame(f, 0.38);
  // The levels must rise strictly, then reach exactly 1: 0.2, 0.7, 1 passes, while 0.2, 0.2, 1
  // fails. Written as a negated condition, the test also fails if a level is not a number.
  if (!(earlyLevel > 0.0f && earlyLevel < middleLevel && middleLevel < 1.0f &&
        timelineLevel(f) == 1.0f))
    fail("GPU fade did not progress smoothly");
  // The levels are only the renderer's own figures. Comparing the pictures shows that the
  // intermediate values really reach the pixels.
  if (middle == opaque || middle == faded || early == faded)
    fail("Shader ignored intermediate opacity");
  if (renderFadeFrame(f, 0.38) != faded) fail("Repeated export frame advanced wall opacity");

  f.view.revealInterior = false;
  // This render lets the timeline meet the changed setting; the one at 0.8 then leaves 0.4 s for
  // the wall to return, and its pixels must equal the first picture exactly.
  renderFadeFrame(f, 0.4);
  if (renderFadeFrame(f, 0.8) != opaque)
    fail("Fade-in did not restore the original opaque rendering");
  if (timelineLevel(f) != 0.0f) fail("Wall did not become opaque again");
  if (renderer.sceneStatistics.rebuilds != rebuilds || renderer.uploadedStaticBytes != uploads)
    fail("Opacity changes rebuilt or uploaded cached meshes");
  if (renderer.bufferMemory() != buffers) fail("Fade inflated geometry buffers");
  writeFadeImage("opaque", opaque);
  writeFadeImage("middle", middle);
  writeFadeImage("faded", faded);

  f.view.revealInterior = true;
  // A negative time uses the live clock and so sets the live level. No live render follows before
  // the second reading, so a difference there could only come from the tour export.
  renderFadeFrame(f, -1.0);
  const float liveLevel = renderer.wallFadeLevel(f.wall, false);
  checkTourExport(f);
  if (renderer.wallFadeLevel(f.wall, false) != liveLevel)
    fail("Export changed the live-view fade state");
  if (projectToJson(f.project) != before) fail("Wall fading modified physical data");

  writeResultFile(
      "wall-fade.txt",
      fmt::format("Intermediate GPU opacity, return to opaque, repeated-frame stability, "
                  "material-preserving cached meshes, unchanged vertex size/buffer allocations, "
                  "36-frame pixel-identical export replay and independent live state passed.\n"
                  "Mesh rebuilds during fade: {}; static bytes uploaded: {}; fade constants: {} "
                  "bytes.\n",
                  std::int64_t(renderer.sceneStatistics.rebuilds - rebuilds),
                  renderer.uploadedStaticBytes - uploads, kWallFadeTableSize * sizeof(float)));
  renderer.camera = live;
}

}  // namespace pelk
