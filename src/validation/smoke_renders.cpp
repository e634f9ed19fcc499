// The smoke test's rendered checks: the ambient shading pass darkens contacts and never
// brightens a flat interior, the wave-front particles follow the path model, and the preview
// stills of a few characteristic scenes.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "app/app.hpp"
#include "app/scene_view.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "radio/ray_paths.hpp"
#include "render/renderer.hpp"
#include "validation/failure_capture.hpp"
#include "validation/fixture_project.hpp"
#include "validation/smoke_renders.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr int kAmbientWidth = 640;
constexpr int kAmbientHeight = 480;
constexpr int kFlatRadius = 7;  // a 15 x 15 neighbourhood

// Renders at wave time 0 and reads the scene texture back. The callers index the result as rows of
// kAmbientWidth pixels with four bytes each and no padding between rows.
std::vector<std::uint8_t> renderPixels(App& app, const Project& project, const ViewSettings& view) {
  app.renderer.renderScene(project, analyzePlan(project),
                         sceneInputs(view, kAmbientWidth, kAmbientHeight, 0.0f));
  return app.renderer.readExportFrame(app.renderer.sceneTexture);
}

// Each colour byte of the neighbourhood within 1 of the centre pixel's.
bool flatAround(const std::vector<std::uint8_t>& bgra, int x, int y) {
  // There is no range check here: x and y must keep kFlatRadius pixels from every edge, which
  // checkAmbientShading tests before it calls. For the pixel (7, 7) the first neighbour read is
  // (0, 0).
  const std::uint8_t* centre = &bgra[(size_t(y) * kAmbientWidth + size_t(x)) * 4];
  for (int dy = -kFlatRadius; dy <= kFlatRadius; ++dy)
    for (int dx = -kFlatRadius; dx <= kFlatRadius; ++dx) {
      const std::uint8_t* p = &bgra[(size_t(y + dy) * kAmbientWidth + size_t(x + dx)) * 4];
      // The fourth byte is left out. One colour byte that differs by 2 is enough to make the
      // neighbourhood count as not flat.
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(centre[c])) > 1) return false;
    }
  return true;
}

void renderPreview(App& app, const Project& project, const ViewSettings& view, float waveNs,
                   const char* name, std::optional<RadioPath> path = std::nullopt) {
  SceneRenderInputs inputs = sceneInputs(view, 1280, 720, waveNs);
  // Without a path the optional stays empty and the still shows no selected path.
  inputs.selectedPath = std::move(path);
  app.renderer.renderScene(project, analyzePlan(project), inputs);
  saveExportFrameBmp(app, validationPath(name));
}

Project oneWallWithDoor(bool open) {
  Project p;
  Wall wall;
  wall.id = "preview-wall";
  wall.a = {2.0f, 4.0f};
  wall.b = {8.0f, 4.0f};
  p.walls = {wall};
  Opening door;
  door.id = "preview-door";
  // An opening names its host wall by id, so this must equal the id given to the wall above.
  door.wall = wall.id;
  door.open = open;
  p.openings = {door};
  return p;
}

}  // namespace

SceneRenderInputs sceneInputs(const ViewSettings& view, int width, int height, float waveNs) {
  SceneRenderInputs inputs;
  inputs.width = width;
  inputs.height = height;
  inputs.pulseTimeNs = waveNs;
  // Replaces the whole render view; callers that need other contacts, bands, density or isolation
  // change them on the returned inputs.
  inputs.view = sceneRenderView(view);
  return inputs;
}

float renderedFrontError(App& app, const Project& project, const SceneRenderInputs& inputs) {
  app.renderer.renderScene(project, analyzePlan(project), inputs);
  float worst = 0.0f;
  // One render serves all emitters. Each is then compared with a project reduced to that emitter,
  // while e still names its index in the full project and selects its opacity. With no emitter in
  // the list the result is 0.
  for (const int32_t e : transmittingEmitters(project, false))
    worst = std::max(worst, app.renderer.validateParticles(
                                singleEmitterProject(project, e), inputs.pulseTimeNs,
                                inputs.view.density, e, project.waveOpacity(inputs.view.isolate, e),
                                inputs.view.direct, inputs.view.reflected));
  return worst;
}

void checkAmbientShading(App& app) {
  ViewSettings view;
  view.visible = false;
  view.cutaway = true;
  view.ambient = false;
  // The two renders differ only in view.ambient, so a difference between the buffers comes from
  // the shading pass.
  const std::vector<std::uint8_t> plain = renderPixels(app, app.document.project, view);
  view.ambient = true;
  const std::vector<std::uint8_t> shaded = renderPixels(app, app.document.project, view);
  int darkened = 0, flat = 0;
  long long plainSum = 0, shadedSum = 0;
  for (int y = 0; y < kAmbientHeight; ++y)
    for (int x = 0; x < kAmbientWidth; ++x) {
      // Byte offset of the pixel: (10, 20) gives (20 * 640 + 10) * 4 = 51240. The sums and
      // comparisons below use this first byte of the pixel only.
      const size_t i = (size_t(y) * kAmbientWidth + size_t(x)) * 4;
      plainSum += plain[i];
      shadedSum += shaded[i];
      // A drop of 1 is tolerated as rounding: 120 to 119 does not count, 120 to 118 does.
      if (int(shaded[i]) + 1 < int(plain[i])) ++darkened;
      // The edge tests stand before flatAround so that it never reads outside the image. Flatness
      // is judged on the plain image, because the shading itself would make a flat area uneven.
      if (x < kFlatRadius || y < kFlatRadius || x >= kAmbientWidth - kFlatRadius ||
          y >= kAmbientHeight - kFlatRadius || !flatAround(plain, x, y))
        continue;
      ++flat;
      expect(int(shaded[i]) <= int(plain[i]) + 1, "Ambient shading brightened a flat interior");
    }
  // The minimum of flat pixels gives the brightening check above something to work on; with none
  // found it would pass without having tested a pixel.
  expect(darkened >= 100 && flat >= 100 && shadedSum < plainSum,
         "Ambient pass produced no contact shading");
}

int checkParticleFronts(App& app) {
  const auto start = std::chrono::steady_clock::now();
  int count = 0;
  float worst = 0.0f;
  for (const float frequency : {2.4f, 5.0f, 6.0f})
    for (const bool open : {false, true}) {
      // Reduced to the active emitter, which is why the validation below uses emitter index 0 and
      // full opacity 1.
      Project p = singleEmitterProject(app.document.project, app.document.project.activeEmitter);
      p.primarySource.frequency = frequency;
      // 5 and 6 GHz run with layered walls, 2.4 GHz with the walls as the project has them.
      if (frequency >= 5.0f) layerWallsForTest(p);
      for (Opening& opening : p.openings) opening.open = open;
      p.horizontalSurfaces = true;
      p.reflections = true;
      // The wave time and density change only the fronts: one coverage solve per project.
      app.renderer.dispatchCoverage(p, std::nullopt);
      // Time and density are no part of the project, so one plan analysis serves its four renders.
      const PlanGeometry plan = analyzePlan(p);
      for (const float timeNs : {8.0f, 16.0f})
        for (const int density : {1, 3}) {
          ViewSettings view;
          view.visible = true;
          SceneRenderInputs inputs = sceneInputs(view, kAmbientWidth, kAmbientHeight, timeNs);
          inputs.view.density = density;
          // The wall-contact sprites are not fronts: left out.
          inputs.view.contacts = false;
          app.renderer.renderScene(p, plan, inputs);
          worst = std::max(
              worst, app.renderer.validateParticles(p, timeNs, density, 0, 1.0f, inputs.view.direct,
                                                  inputs.view.reflected));
          // Three frequencies, two opening states, two times and two densities give 24, the number
          // that ends up in the closing summary line.
          ++count;
        }
    }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  writeResultFile("particle-test.txt",
                  fmt::format("{} GPU front scenarios; maximum strength error {:g}; total {:g} ms "
                              "including coverage solve, rendering and synchronous readback.\n",
                              count, worst, ms));
  return count;
}

void checkEmitterFronts(App& app, const Project& project) {
  const std::vector<int32_t> emitters = transmittingEmitters(project, false);
  // An emitter missing from the list would be left out of the comparison without notice, so the
  // list must be as long as the project's emitter count.
  expect(int32_t(emitters.size()) == project.emitterCount(),
         "Not every emitter's fronts were generated.");
  struct Display {
    bool direct, reflected;
  };
  // Focused on the active emitter throughout, so the others' fronts are fainter.
  for (const Display d : {Display{true, true}, Display{false, true}, Display{true, false},
                          Display{false, false}}) {
    ViewSettings view;
    view.visible = true;
    // No coverage is dispatched here; the caller eightEmitters does it for the same project just
    // before.
    SceneRenderInputs inputs = sceneInputs(view, 1280, 720, 12.0f);
    inputs.view.isolate = true;
    inputs.view.direct = d.direct;
    inputs.view.reflected = d.reflected;
    inputs.view.contacts = false;
    renderedFrontError(app, project, inputs);
  }
}

void writeSmokePreviews(App& app) {
  const ViewSettings view;
  const Project experiment = experimentProject(4);
  renderPreview(app, experiment, view, 30.0f, "screen-front-3d.bmp");
  saveProjectFile(experiment, validationPath("top-diffraction.pelk"), std::string());

  Project clutter;
  FurnitureObject cabinet;
  cabinet.id = "preview-cabinet";
  cabinet.name = "Cabinet";
  cabinet.pos = {4.0f, 3.0f};
  cabinet.size = {1.2f, 0.6f};
  cabinet.height = 1.8f;
  clutter.furniture = {cabinet};
  // The same project is rendered twice with only the clutter switch changed, so the pair of stills
  // can be compared directly.
  for (const bool on : {false, true}) {
    clutter.rfClutter = on;
    renderPreview(app, clutter, view, 15.0f, on ? "rf-clutter-on.bmp" : "rf-clutter-off.bmp");
  }

  Project focus = apartmentSample();
  // The second source is derived from the project as it stands before the source is added.
  focus.extraSources.push_back(accessPoint2(focus));
  renderPreview(app, focus, view, 15.0f, "source-focus.bmp");

  Project polarized = apartmentSample();
  polarized.polarizedAntennas = true;
  polarized.coherentPaths = true;
  const glm::vec3 at = polarized.currentReceiver.position;
  // The paths are traced to the receiver's own plan position and height, so the highlighted path
  // ends where the receiver stands.
  std::vector<RadioPath> paths = tracePaths(polarized, {at.x, at.y}, at.z);
  std::optional<RadioPath> highlighted;
  // front() on an empty list is undefined, so without a path the still is rendered with nothing
  // highlighted.
  if (!paths.empty()) highlighted = paths.front();
  renderPreview(app, polarized, view, 15.0f, "horizontal-polarized.bmp", highlighted);

  // The two projects are the same except for the door's open flag.
  renderPreview(app, oneWallWithDoor(false), view, 15.0f, "wall-closed.bmp");
  renderPreview(app, oneWallWithDoor(true), view, 15.0f, "wall-open.bmp");
}

}  // namespace pelk
