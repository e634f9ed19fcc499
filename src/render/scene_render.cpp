/*
 * Draws one 3D scene frame and rebuilds its static geometry only when needed. The display modes
 * are settled first, then a hash of the static inputs tells whether the cached building mesh still
 * holds. Overlays join the frame's vertex list, the camera's depth range is fitted, wall fades
 * advance, and one draw description goes to the scene passes. The vertex cache, the wall pieces
 * and the stored hash must describe the same build, because later frames reuse them as a set.
 */
#include "render/scene_render.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/furniture_catalogue.hpp"
#include "platform/clock.hpp"
#include "render/renderer.hpp"
#include "render/scene_overlays.hpp"
#include "render/scene_passes.hpp"
#include "render/translucent_walls.hpp"
#include "render/wall_fades.hpp"
#include "render/wave_particle_pass.hpp"

namespace pelk {
namespace {

uint64_t hashFlag(uint64_t hash, bool flag) { return hashFloat(hash, flag ? 1.0f : 0.0f); }

uint64_t hashInteger(uint64_t hash, int64_t value) { return hashFloat(hash, float(value)); }

RadioMapView radioMapView(const SceneRenderView& view) {
  RadioMapView v;
  v.settings = view.radioMapSettings;
  v.coverageLowDbm = view.coverageLowDbm;
  v.coverageHighDbm = view.coverageHighDbm;
  v.section = view.section;
  v.sectionPosition = view.sectionPosition;
  v.palette = view.coveragePalette;
  return v;
}

// The first and second line regions and the opaque overlay of the frame (the slice quads and
// guides included), appended to `list`.
SceneDrawRegions appendOverlays(Renderer& r, const Project& project, const SceneRenderInputs& in,
                                const SceneFrameModes& modes, ReceiverPathList& receiverPaths,
                                std::vector<SceneVertex>& list) {
  const SceneRenderView& view = in.view;
  SceneDrawRegions g;
  if (view.heightSlice && modes.coverage && !in.slice) {
    addHeightSlicePlane(list, project, r.coverageBounds, view.sliceHeight);
  }
  // Each end is the list size so far, so a region runs from the previous end to its own and may be
  // empty. Without a static buffer the list already holds the building, which falls in the opaque
  // region: 3000 building vertices and a 6-vertex plane would give 3006.
  g.opaqueEnd = int32_t(list.size());
  if (!modes.fieldSurface && !modes.clean) {
    addSurfaceOutline(list, project);
    addAntennaMarkers(list, project);
  }
  if (pathsAvailable(project) && !modes.clean) {
    auto paths = [&]() -> const std::vector<RadioPath>& { return receiverPaths.get(); };
    const PathLineView lines{view.inspect, view.pathLimit, view.minimumPathDbm, view.reflected,
                             view.direct};
    addPathLines(list, project, paths, in.selectedPath, lines);
  }
  g.firstLinesEnd = int32_t(list.size());
  if (in.slice && !(in.slice->volumetric && in.slice->section.layers > 1)) {
    addExchangeSliceQuads(in.slice->section, in.slice->colour, list);
  }
  g.sliceEnd = int32_t(list.size());
  if (in.slice) addSliceGuides(list, *in.slice, r.sceneStatistics.energyFlowArrows);
  g.secondLinesEnd = int32_t(list.size());
  return g;
}

}  // namespace

// Settles requests that compete for the view. A slice wins over the radio map, then come the 2D
// field, the architectural volume and coverage, and at most one of those last four is set. With
// the radio map and the field both requested and no slice, radioMap is true, fieldSurface false
// and clean true.
SceneFrameModes sceneFrameModes(const SceneRenderView& view, bool showCoverage,
                                bool waveVisualsAllowed, bool fieldGiven, bool sliceGiven) {
  SceneFrameModes m;
  m.radioMap = view.radioMap && !sliceGiven;
  const bool field = view.mesh.field;
  m.wavesAllowed = waveVisualsAllowed && !m.radioMap && !field && !sliceGiven;
  // Where wave visuals are not allowed the volume is dropped, and coverage may then show in its
  // place.
  m.architectural = view.architecturalVolume && !field && !sliceGiven && waveVisualsAllowed &&
                    !m.radioMap;
  m.coverage = showCoverage && !m.radioMap && !m.architectural && !field && !sliceGiven;
  m.fieldSurface = fieldGiven && field && !sliceGiven && !m.radioMap;
  m.clean = view.clean || m.radioMap || m.architectural || field || sliceGiven;
  m.wavesVisible = view.visible && !m.radioMap && !field && !sliceGiven;
  return m;
}

// Every value that shapes the static mesh has to go in here, since an input left out would let
// renderScene keep a stale mesh. Camera angles stay out unless walls are being lowered, so that
// plain orbiting costs no rebuild.
uint64_t sceneChangeHash(const Project& project, const SceneMeshView& view, const SceneFrame& frame,
                         std::string_view sliceEmitterId, bool perWallLowering) {
  uint64_t h = wallGeometryHash(project);
  h = hashFlag(h, frame.sliceShown);
  h = hashFlag(h, frame.liveVolumeView);
  if (frame.sliceShown) h ^= hashText(sliceEmitterId);
  h = hashFlag(h, frame.showWalls);
  h = hashFlag(h, view.cutaway);
  h = hashFlag(h, view.lowerFrontWalls);
  const bool lowering = view.revealInterior && view.lowerFrontWalls;
  h = hashFlag(h, lowering);
  if (lowering) {
    // With one flag hashed per wall, a turn from yaw 0.50 to 0.52 that flips no wall keeps the
    // hash; with the raw angles the same turn forces a rebuild.
    if (perWallLowering) {
      const PlanPoint centre{(frame.bounds[0] + frame.bounds[2]) / 2.0f,
                             (frame.bounds[1] + frame.bounds[3]) / 2.0f};
      for (const Wall& wall : project.walls) {
        h = hashFlag(h, wallFades(project, wall, centre, frame.yaw, frame.pitch));
      }
    } else {
      h = hashFloat(h, frame.yaw);
      h = hashFloat(h, frame.pitch);
    }
  }
  h = hashFlag(h, view.field);
  h = hashFlag(h, view.field && view.fieldSelectedOnly);
  h = hashFlag(h, frame.showFurniture);
  for (float bound : frame.bounds) h = hashFloat(h, bound);
  for (const Opening& o : project.openings) {
    h ^= hashText(o.wall);
    for (float x : {o.center, o.width, o.bottom, o.height}) h = hashFloat(h, x);
    for (bool flag : {o.open, o.window, o.flip, o.reverseSwing}) h = hashFlag(h, flag);
  }
  for (const FurnitureObject& f : project.furniture) {
    for (float x : {f.pos.x, f.pos.y, f.size.x, f.size.y, f.height, f.elevation, f.yaw}) {
      h = hashFloat(h, x);
    }
    h = hashInteger(h, f.appearance);
    h = hashInteger(h, materialPreset(f));
    h ^= hashText(f.name);
  }
  h = hashInteger(h, project.activeEmitter);
  h = hashInteger(h, int32_t(project.emitterView));
  h = hashInteger(h, project.emitterCount());
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& e = project.emitter(i);
    for (float x : {e.pos.x, e.pos.y, e.height}) h = hashFloat(h, x);
    h = hashInteger(h, e.color);
    h = hashFlag(h, e.enabled);
    h = hashFlag(h, e.visible);
  }
  h = hashFlag(h, project.hasReceiver);
  for (float x : {project.currentReceiver.position.x, project.currentReceiver.position.y,
                  project.currentReceiver.position.z}) {
    h = hashFloat(h, x);
  }
  h = hashInteger(h, project.receiverCount());
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const glm::vec3 p = project.receiver(i).position;
    for (float x : {p.x, p.y, p.z}) h = hashFloat(h, x);
  }
  h = hashFlag(h, view.probes);
  h = hashFlag(h, view.secondProbe);
  for (const PlanPoint& p : view.probePoints) {
    h = hashFloat(h, p.x);
    h = hashFloat(h, p.y);
  }
  return h;
}

glm::vec3 sceneOrbitTarget(const std::array<float, 4>& bounds, const SceneSlice* slice,
                           glm::vec3 pan) {
  glm::vec3 t{(bounds[0] + bounds[2]) / 2.0f, kOrbitTargetHeightM, (bounds[1] + bounds[3]) / 2.0f};
  if (slice) {
    const auto& lo = slice->section.low;
    const auto& hi = slice->section.high;
    // The section box is stored as plan x, plan y, height, while the scene has height as its
    // second axis, hence the swapped indices: a box from (1, 2, 0) to (3, 6, 2) gives the target
    // (2, 1, 4) before the pan.
    t = {float((lo[0] + hi[0]) / 2.0), float((lo[2] + hi[2]) / 2.0),
         float((lo[1] + hi[1]) / 2.0)};
  }
  return t + pan;
}

// Stages are cumulative: stage 3 sets the first three flags and leaves the last two off. A change
// of renderStages[1] or renderStages[4] drops the buffers that depend on it, so each is compared
// before the new value is stored.
void Renderer::setRenderStage(unsigned stage) {
  resetRadioMap();
  renderStages[0] = stage >= 1;
  const bool adaptive = stage >= 2;
  if (adaptive != renderStages[1]) {
    // The vertex input is cleared before its buffer is released, and the capacities go to zero
    // with the buffers so that no later reservation counts on storage that is gone.
    clearGlVertexBuffer(sceneInput);
    sceneVertices = {};
    particleStorage = {};
    architecturalCache = {};
    architecturalCacheValid = {};
    vertexCapacity = 0;
    particleCapacity = 0;
    architecturalCapacity = 0;
  }
  renderStages[1] = adaptive;
  renderStages[2] = stage >= 3;
  renderStages[3] = stage >= 4;
  const bool staticBuffer = stage >= 5;
  if (staticBuffer != renderStages[4]) {
    clearGlVertexBuffer(sceneInput);
    sceneVertices = {};
    vertexCapacity = 0;
    staticVertices = {};
    staticVertexCapacity = 0;
    // Without a matching hash the next renderScene rebuilds the mesh and, with the static buffer
    // on, uploads it.
    geometryHash = 0;
  }
  renderStages[4] = staticBuffer;
  if (!renderStages[2]) releaseRadioMapVolume();
  reserveSceneVertices(0);
  reserveParticleStorage(0);
}

std::array<std::uint64_t, 4> Renderer::bufferMemory() const {
  return {sceneVertices.bytes, particleStorage.bytes, architecturalCache.bytes,
          staticVertices.bytes};
}

// The vertex budget is tested after a rebuild has been committed, so a mesh built in a frame that
// then throws can still be reused by the next one.
void Renderer::renderScene(const Project& project, const PlanGeometry& plan,
                           const SceneRenderInputs& in) {
  const SceneRenderView& view = in.view;
  const bool sliceGiven = in.slice != nullptr;
  const SceneFrameModes modes =
      sceneFrameModes(view, in.showCoverage, in.waveVisualsAllowed, bool(in.field), sliceGiven);
  if (modes.radioMap) updateRadioMap(project, view.radioMapSettings);

  GpuFrameScope frameScope = profiler.beginFrame();

  if (modes.architectural) {
    releaseUnderMemoryPressure(modes.radioMap, true, false);
    sceneStatistics.architecturalCells = prepareArchitecturalVolume(project, view);
  } else {
    releaseUnderMemoryPressure(modes.radioMap, false, false);
    sceneStatistics.architecturalCells = 0;
  }

  sceneStatistics.availableSliceSamples = 0;
  sceneStatistics.missingSliceSamples = 0;
  sceneStatistics.energyFlowArrows = 0;
  createSceneTargets(in.width, in.height);
  if (!sceneProgram || !ambientProgram || !antialiasProgram) createScenePrograms(*this);
  if (!coverage.powerField) createCoverageTextures(coverageResolution);

  const bool staticBuffer = renderStages[4];
  SceneFrame frame;
  frame.bounds = coverageBounds;
  frame.yaw = camera.yaw;
  frame.pitch = camera.pitch;
  frame.showWalls = in.showWalls;
  frame.showFurniture = in.showFurniture;
  frame.sliceShown = sliceGiven;
  frame.liveVolumeView = in.liveVolumeView;
  const uint64_t hash = sceneChangeHash(project, view.mesh, frame,
                                        sliceGiven ? in.slice->sourceEmitterId : std::string_view{},
                                        staticBuffer);
  // A matching hash is not enough: the vertices must still be held, and with a static buffer the
  // GPU copy must exist too. A scene whose static mesh is empty is therefore built anew each
  // frame.
  const bool reuse = hash == geometryHash && !staticVertexCache.empty() &&
                     (!staticBuffer || bool(staticVertices));
  if (!reuse) {
    // Built aside, so that a failed rebuild keeps the previous geometry and hash.
    buildStaticScene(project, plan, view.mesh, frame, rebuildSpare);
    // The old vertices wait in the spare while the new ones are uploaded. If that throws they are
    // swapped back, so that the cache still matches the wall pieces and hash, which have not been
    // touched yet.
    std::swap(rebuildSpare.vertices, staticVertexCache);
    if (staticBuffer) {
      try {
        uploadStaticVertices();
      } catch (...) {
        std::swap(rebuildSpare.vertices, staticVertexCache);
        throw;
      }
    }
    std::swap(rebuildSpare.ranges, wallPieces);
    // The number of pieces may have changed, so the draw order starts again as 0, 1, 2 and so on;
    // old indices could point past the end.
    wallDrawOrder.resize(wallPieces.size());
    for (size_t i = 0; i < wallDrawOrder.size(); ++i) wallDrawOrder[i] = int32_t(i);
    // Stored after the steps that can fail: a throw before this leaves the old hash, and the next
    // frame tries again.
    geometryHash = hash;
    ++sceneStatistics.rebuilds;
  }

  frameVertices.clear();
  if (!staticBuffer) frameVertices = staticVertexCache;
  // Nonzero only when the building has its own buffer. For 5000 building and 200 overlay vertices
  // this is 5000 beside a frame list of 200, or 0 beside a list of 5200; the budget test sees 5200
  // either way.
  const std::size_t staticCount = staticBuffer ? staticVertexCache.size() : 0;

  // The receiver path list is traced at most once, by the first of the pulse rings and the path
  // lines that needs it.
  ReceiverPathList receiverPaths{&project, std::nullopt};
  WaveParticleFrame particles = prepareWaveParticles(*this, project, in, modes, receiverPaths);
  if (scenePasses[kParticleGenerationPass]) {
    GpuPassScope scope(&profiler, kParticleGenerationPass);
    generateWaveParticles(*this, project, particles);
  }

  SceneFrameDraw draw;
  draw.regions = appendOverlays(*this, project, in, modes, receiverPaths, frameVertices);
  draw.regions.staticCount = int32_t(staticCount);
  if (staticCount + frameVertices.size() > kMaxSceneVertices) {
    throw std::runtime_error(kSceneBudgetExceeded);
  }
  if (!frameVertices.empty()) {
    reserveSceneVertices(frameVertices.size());
    const std::size_t bytes = frameVertices.size() * sizeof(SceneVertex);
    uploadedVertexBytes += bytes;
    updateGlBuffer(sceneVertices, 0, bytes, frameVertices.data());
  }

  // Camera: the extent of everything drawn along the view decides the far plane.
  const glm::vec3 target = sceneOrbitTarget(coverageBounds, in.slice, camera.pan);
  const glm::vec3 direction = cameraDirection(camera.yaw, camera.pitch);
  float low = kSceneFloorDepthM;
  float high = std::fmax(project.surfaceHeight, kMinSceneTopM);
  const float receiverHeight = project.currentReceiver.position.z;
  // A raised field may reach its relief above or below the receiver: at height 1 and relief 0.35
  // the range must take in 0.65 to 1.35. A flat field adds only its own height.
  if (modes.fieldSurface) {
    const float relief = view.fieldRaised ? view.fieldRelief : 0.0f;
    low = std::fmin(low, receiverHeight - relief);
    high = std::fmax(high, receiverHeight + relief);
  }
  // The building vertices are passed apart only when they have their own buffer; otherwise they
  // are already in frameVertices and would be measured twice.
  const SceneDepthRange depth =
      sceneDepthRange(target, direction,
                      staticBuffer ? std::span<const SceneVertex>(staticVertexCache)
                                   : std::span<const SceneVertex>(),
                      frameVertices, coverageBounds, low, high);
  viewProjection = sceneViewProjection(camera, target, depth.far, depth.span, sceneTargetWidth,
                                       sceneTargetHeight);

  // The tracker advances even when fading is not allowed, so that switching the reveal off lets
  // faded walls ease back to solid. levelsShown is the harder switch: a cutaway, lowered walls, a
  // slice or the live volume hides the levels at once.
  const bool fadeAllowed = wallFadeAllowed(view.mesh, in.showWalls, sliceGiven, in.liveVolumeView);
  const WallFadeTracker& tracker =
      advanceWallFades(project, fadeAllowed, in.timelineTime, monotonicSeconds());
  const bool levelsShown =
      !view.mesh.cutaway && !view.mesh.lowerFrontWalls && !sliceGiven && !in.liveVolumeView;
  draw.fades = wallFadeTable(project, tracker, levelsShown, wallPieces);

  SceneLook look;
  look.coverageOn = modes.coverage;
  look.coverageLowDbm = view.coverageLowDbm;
  look.coverageHighDbm = view.coverageHighDbm;
  look.scenePalette = view.scenePalette;
  look.heightSlice = view.heightSlice;
  look.style = view.style;
  look.materials = view.materials;
  look.depth = view.depth;
  look.coveragePalette = view.coveragePalette;
  draw.constants = pelk::sceneConstants(viewProjection, camera, sceneTargetWidth, sceneTargetHeight, look);
  draw.pass = pelk::passConstants(sceneTargetWidth, sceneTargetHeight, camera.distance, view.ambient,
                            view.depth, depth.span);
  // Has to follow passConstants, whose result would otherwise replace the reduced sample count.
  if (scenePassChoice.passes == ScenePasses::reduced)
    draw.pass.ambientSamples = float(kReducedAmbientSamples);
  draw.radioMap = modes.radioMap;
  draw.radioMapView = radioMapView(view);
  draw.field = modes.fieldSurface ? &in.field : nullptr;
  draw.receiverHeight = receiverHeight;
  // The description points at this local and at the caller's inputs, so it must not be kept beyond
  // this call.
  draw.particles = &particles;
  drawScenePasses(*this, draw);
  // GL queues the errors of draws; they are reported here rather than by a later test.
  check("Scene draw passes");
}

// The returned function holds references to the renderer and the display settings, so both must
// outlive it, and later changes to the settings show at its next call.
SceneFieldSurface fieldSurfaceOf(Renderer& renderer, const FieldSettings& display) {
  return [&renderer, &display](const GlBuffer& camera, const GlSampler& sampler, float height) {
    // Translucent: it takes the depth of what stands in front and hides nothing behind it.
    applyGlDepth(renderer.particleDepth);
    applyGlRaster({});
    renderer.field.drawSurface(camera, sampler, display, height);
  };
}

}  // namespace pelk
