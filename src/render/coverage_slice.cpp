/*
 * Computes the coverage slice, a square grid of received power in dBm over the plan, with compute
 * shader passes. The project is packed into flat records and a constants block and uploaded;
 * dispatchCoverage then runs the direct, reflection and coherent passes of one emitter after
 * another into shared textures and converts the sum to dBm at the very end. The passes communicate
 * only through those textures and the constants buffer, so their order matters. Readback averages
 * the finished texture down to the size asked for. On the CPU engine the dispatch is handed over
 * whole.
 */
#include "render/coverage_slice.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "materials/wall_materials.hpp"
#include "model/physical_constants.hpp"
#include "studies/project_validation.hpp"
#include "model/antenna_pattern.hpp"
#include "radio/link_budget.hpp"
#include "render/embedded_shaders.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

// Space kept around walls and emitters when the bounds are derived from the project.
constexpr float kCoverageMarginM = 1.0f;

bool owns(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Only starts the build of the program; dispatchCoverage calls finishGlProgram before the first
// use.
GlProgram startPropagationProgram(Renderer& renderer, const char* entry) {
  const std::vector<std::uint8_t> spirv = loadEmbeddedShader("propagation.glsl", entry, "cs_5_0");
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  GlProgram program = startGlProgram(code);
  renderer.check("Create compute shader");
  return program;
}

void upload(const GlBuffer& buffer, const void* data, std::size_t bytes) {
  updateGlBuffer(buffer, 0, bytes, data);
}

// Rewrites the pass fields of the caller's block and uploads the whole block, so changes the
// caller made to it since the last pass take effect here. The resolution has to be a multiple of
// the group size, because the division drops a remainder and would leave the edge texels
// uncomputed.
void dispatchPass(Renderer& renderer, PropagationConstants& block, int32_t code, int32_t index) {
  block.passCode = code;
  block.passIndex = index;
  upload(renderer.propagationConstants, &block, sizeof block);
  const unsigned groups = unsigned(renderer.coverageResolution / kCoverageGroupSize);
  dispatchGlCompute(groups, groups, 1);
  // Every pass reads and rewrites the texels the previous one wrote.
  glBarrier(gl_barrier::kImageAccess);
  renderer.check("Dispatch propagation");
}

}  // namespace

static void setPolarization(PropagationConstants& block, const Source& source,
                            const Receiver& receiver) {
  const glm::vec3 s = antennaAxis(source.antennaAzimuth, source.antennaElevation);
  const glm::vec3 r = antennaAxis(receiver.azimuth, receiver.elevation);
  block.emitterAxisX = s.x;
  block.emitterAxisY = s.y;
  block.emitterAxisZ = s.z;
  block.emitterHalfWave = source.halfWaveDipole ? 1.0f : 0.0f;
  block.receiverAxisX = r.x;
  block.receiverAxisY = r.y;
  block.receiverAxisZ = r.z;
  block.receiverHalfWave = receiver.halfWaveDipole ? 1.0f : 0.0f;
}

// Touches only what depends on the emitter and receiver antennas. Bounds, counts and flags stay as
// they are, which lets dispatchCoverage reuse one block for all emitters.
void setEmitterConstants(PropagationConstants& block, const Source& source,
                         const Receiver& receiver) {
  block.emitterX = source.pos.x;
  block.emitterY = source.pos.y;
  block.emitterHeight = source.height;
  block.frequency = source.frequency;
  block.power = emitterLinkBudget(source, receiver);
  setPolarization(block, source, receiver);
}

// The arrays have fixed sizes and unused entries keep their defaults, so uploading them whole also
// overwrites records left from a larger project.
CoverageRecords packCoverageRecords(const Project& project) {
  CoverageRecords r;
  r.walls.resize(kMaxWalls);
  r.openings.resize(kMaxOpenings);
  r.layers.resize(kMaxWallLayerRecords);
  r.furniture.resize(kMaxFurniture);
  const int32_t emitters = project.emitterCount();
  std::size_t opening = 0;
  std::size_t layer = 0;
  for (std::size_t i = 0; i < project.walls.size() && i < r.walls.size(); ++i) {
    const Wall& w = project.walls[i];
    WallRecord& out = r.walls[i];
    // Stores where this wall's openings and layers begin in the shared arrays. If wall 0 has two
    // openings and three layers, wall 1 starts at opening 2 and layer 3.
    out = {w.a.x, w.a.y, w.b.x, w.b.y, w.thickness, w.height, w.material,
           int32_t(opening), int32_t(layer), int32_t(w.layers.size()), w.rfOpaqueScreen ? 1 : 0, 0};
    for (int32_t k = 0; k < emitters; ++k) {
      const auto& region = project.emitter(k).localRegion;
      // Bit k says that emitter k's local region owns the wall, so emitter 2 sets the value 4. It
      // is the same bit that antennaPatternBuffer puts into emitterBit.
      if (region && owns(region->walls, w.id)) out.regionMask |= 1 << k;
    }
    // Scanning all openings for each wall puts a wall's openings next to each other whatever their
    // order in the project, as the start index above requires.
    for (const Opening& o : project.openings) {
      if (o.wall != w.id || opening >= r.openings.size()) continue;
      const OpeningFill fill = openingFill(o);
      r.openings[opening++] = {int32_t(i), o.center, o.width, o.bottom, o.height, fill.material,
                               fill.thicknessM, 0};
    }
    for (const WallLayer& l : w.layers) {
      if (layer >= r.layers.size()) throw std::runtime_error("Too many wall layers for the GPU");
      r.layers[layer++] = {l.thickness, l.epsilon, l.sigma, l.debyeDelta, l.debyeTauNs, {}};
    }
  }
  // Counts the openings actually packed; one that names no packed wall is not among them.
  r.openingCount = int32_t(opening);
  for (std::size_t i = 0; i < project.furniture.size() && i < r.furniture.size(); ++i) {
    const FurnitureObject& f = project.furniture[i];
    // Bit 0 is an enabled field, bit 1 a perfect conductor, and the bits from 8 up the emitters
    // whose region owns the object. An enabled object owned by emitter 1 gives 1 + 512 = 513.
    int32_t flags = (f.fieldEnabled ? 1 : 0) | (f.perfectConductor ? 2 : 0);
    for (int32_t k = 0; k < emitters; ++k) {
      const auto& region = project.emitter(k).localRegion;
      if (region && owns(region->furniture, f.id)) flags |= 1 << (8 + k);
    }
    // The fifth value is the top of the object, not its height: elevation 0.5 and height 1 give
    // 1.5. The elevation itself follows later, after the yaw in radians.
    r.furniture[i] = {f.pos.x, f.pos.y, f.size.x, f.size.y, f.elevation + f.height, f.epsilon,
                      f.sigma, flags, f.yaw * kDegreesToRadiansF, f.elevation, {}};
  }
  return r;
}

// The result is low x, low y, high x, high y. Fixed bounds are used exactly as given, without a
// margin, and throw when they are not finite or have no area.
std::array<float, 4> coverageBounds(const Project& project,
                                    const std::optional<std::array<float, 4>>& fixedBounds) {
  if (fixedBounds) {
    const auto& b = *fixedBounds;
    const bool finite = std::all_of(b.begin(), b.end(), [](float v) { return std::isfinite(v); });
    if (!finite || !(b[0] < b[2]) || !(b[1] < b[3])) {
      throw std::invalid_argument("Invalid fixed coverage bounds");
    }
    return b;
  }
  // The starting rectangle can only grow, so a project without walls still gets a usable area. A
  // wall end at x = 15 moves the high x from 11 to 16, while one at x = 5 changes nothing.
  std::array<float, 4> b = {-1.0f, -1.0f, 11.0f, 9.0f};
  auto widen = [&b](PlanPoint p) {
    b[0] = std::min(b[0], p.x - kCoverageMarginM);
    b[1] = std::min(b[1], p.y - kCoverageMarginM);
    b[2] = std::max(b[2], p.x + kCoverageMarginM);
    b[3] = std::max(b[3], p.y + kCoverageMarginM);
  };
  for (const Wall& w : project.walls) {
    widen(w.a);
    widen(w.b);
  }
  // Covers every emitter, including those that do not transmit, so switching one off does not
  // shift the map.
  for (int32_t i = 0; i < project.emitterCount(); ++i) widen(project.emitter(i).pos);
  return b;
}

std::vector<PatternRecord> patternRecords(const AntennaPattern& pattern) {
  std::vector<PatternRecord> records(pattern.data.fields.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      // The normalization is applied in double precision before the values are narrowed to float.
      const std::complex<double> v = pattern.data.fields[i][c] * pattern.normalization;
      records[i].re[c] = float(v.real());
      records[i].im[c] = float(v.imag());
    }
  }
  return records;
}

// Averages blocks of b by b texels, so 512 to 256 uses four texels per output value. The mean is
// taken in milliwatts, since decibels do not average as power: 0 dBm and -10 dBm give 0.55 mW,
// about -2.6 dBm, and not -5 dBm.
std::vector<float> averageCoverage(const std::vector<float>& field, int n, int m) {
  if (m <= 0 || m > n || n % m != 0 || field.size() != std::size_t(n) * std::size_t(n)) {
    throw std::runtime_error("Invalid coverage readback size");
  }
  // At full size the field is returned untouched, without a rounding trip through milliwatts.
  if (m == n) return field;
  const int b = n / m;
  std::vector<float> out(std::size_t(m) * std::size_t(m));
  for (int r = 0; r < m; ++r) {
    for (int c = 0; c < m; ++c) {
      double sum = 0.0;
      for (int y = 0; y < b; ++y) {
        for (int x = 0; x < b; ++x) {
          sum += milliwattsOfDbm(field[std::size_t(r * b + y) * n + std::size_t(c * b + x)]);
        }
      }
      out[std::size_t(r) * m + std::size_t(c)] = float(dbmOfMilliwatts(sum / double(b * b)));
    }
  }
  return out;
}

void Renderer::createCoverageTextures(int n) {
  if (n != 256 && n != 512 && n != 1024) {
    throw std::runtime_error("Unsupported coverage resolution");
  }
  // Existing textures of the right size are kept. Otherwise both are emptied first, so if creation
  // fails partway the next call sees an empty texture and builds the pair again.
  if (coverage.powerField && coverage.coherentField && coverage.powerField.width == n) return;
  coverage.powerField = {};
  coverage.coherentField = {};
  coverage.powerField = createGlTexture2dMipmapped(n, n, GlFormat::r32f);
  check("Create field texture");
  check("Create field view");
  check("Create field output");
  coverage.coherentField = createGlTexture2d(n, n, GlFormat::rg32f);
  check("Create coherent field");
  check("Create coherent output");
  coverageResolution = n;
}

// The antenna pattern part of the block keeps its defaults and is filled in per emitter.
PropagationConstants propagationConstantsFor(const Project& project, const Source& source,
                                             const std::array<float, 4>& bounds,
                                             int32_t openingCount) {
  PropagationConstants block;
  setEmitterConstants(block, source, project.currentReceiver);
  block.receiverHeight = project.currentReceiver.position.z;
  block.wallCount = int32_t(project.walls.size());
  // Taken from the packed records rather than the project, because packing can leave openings out.
  block.openingCount = openingCount;
  block.boundsLowX = bounds[0];
  block.boundsLowY = bounds[1];
  block.boundsHighX = bounds[2];
  block.boundsHighY = bounds[3];
  block.horizontalSurfaces = project.horizontalSurfaces ? 1 : 0;
  block.flags = (project.polarizedAntennas ? kFlagPolarized : 0) |
                (project.coherentPolarizedPaths() ? kFlagCoherent : 0);
  block.surfaceMinX = project.surfaceMin.x;
  block.surfaceMinY = project.surfaceMin.y;
  block.surfaceMaxX = project.surfaceMax.x;
  block.surfaceMaxY = project.surfaceMax.y;
  block.surfaceHeight = project.surfaceHeight;
  block.floorMaterial = project.floorMaterial;
  block.ceilingMaterial = project.ceilingMaterial;
  // A count of zero is what switches clutter off; the furniture records are uploaded either way.
  block.clutterCount = project.rfClutter ? int32_t(project.furniture.size()) : 0;
  return block;
}

PropagationConstants Renderer::uploadPropagationConstants(
    const Project& project, const std::optional<std::array<float, 4>>& fixedBounds) {
  // Validation runs first, so a rejected project changes neither the bounds nor the GPU buffers.
  validateProject(project);
  coverageBounds = pelk::coverageBounds(project, fixedBounds);
  const CoverageRecords records = packCoverageRecords(project);
  upload(sceneRecords[0], records.walls.data(), records.walls.size() * sizeof(WallRecord));
  upload(sceneRecords[1], records.openings.data(), records.openings.size() * sizeof(OpeningRecord));
  upload(sceneRecords[2], records.layers.data(), records.layers.size() * sizeof(LayerRecord));
  upload(sceneRecords[3], records.furniture.data(),
         records.furniture.size() * sizeof(FurnitureRecord));

  // Describes the primary source; dispatchCoverage replaces the emitter fields before each
  // emitter's passes.
  const PropagationConstants block = propagationConstantsFor(
      project, project.primarySource, coverageBounds, records.openingCount);
  upload(propagationConstants, &block, sizeof block);
  check("Upload propagation constants");
  return block;
}

void Renderer::startCoverageKernels() {
  if (!coverage.mainProgram) coverage.mainProgram = startPropagationProgram(*this, "main");
  if (!coverage.litEdgeProgram) {
    coverage.litEdgeProgram = startPropagationProgram(*this, "LitEdge");
  }
}

PatternBlock Renderer::antennaPatternBuffer(const Source& source, int32_t slot) {
  const std::shared_ptr<const AntennaPattern>& pattern = source.radiationPattern;
  if (!pattern) {
    // Clears the slot, so an emitter without a pattern does not run with the previous emitter's
    // samples bound.
    bindGlStorageBuffer(5, GlBuffer{});
    return {};
  }
  auto& cache = coverage.patternBuffers;
  auto found = std::find_if(cache.begin(), cache.end(), [&](const CachedPatternBuffer& c) {
    // The address alone is not enough: a new pattern may be allocated where a destroyed one was.
    // The expired check rejects such an old entry.
    return c.address == pattern.get() && !c.pattern.expired();
  });
  if (found == cache.end()) {
    // At capacity the entry added first is dropped; a hit does not move an entry back in the line.
    if (cache.size() >= kMaxPatternBuffers) cache.erase(cache.begin());
    const std::vector<PatternRecord> records = patternRecords(*pattern);
    CachedPatternBuffer entry{pattern, pattern.get(),
                              createGlBuffer(records.size() * sizeof(PatternRecord), records.data())};
    check("Antenna pattern buffer");
    check("Antenna pattern view");
    cache.push_back(std::move(entry));
    found = cache.end() - 1;
  }
  bindGlStorageBuffer(5, found->buffer);
  PatternBlock block;
  block.polarIntervals = int32_t(pattern->data.polarIntervals);
  block.azimuthSamples = int32_t(pattern->data.azimuthSamples);
  // Has to agree with the region bits that packCoverageRecords sets for walls, and from bit 8 up
  // for furniture.
  block.emitterBit = 1 << slot;
  block.minimumDistance = float(pattern->minimumDistance);
  if (const auto& region = source.localRegion) {
    block.regionLowX = float(region->low.x);
    block.regionLowY = float(region->low.y);
    block.regionLowZ = float(region->low.z);
    block.regionPresent = 1;
    block.regionHighX = float(region->high.x);
    block.regionHighY = float(region->high.y);
    block.regionHighZ = float(region->high.z);
  }
  return block;
}

void Renderer::dispatchCoverage(const Project& project,
                                const std::optional<std::array<float, 4>>& fixedBounds,
                                bool preview) {
  if (computeEngine == ComputeEngine::cpu) {
    dispatchCoverageOnCpu(project, fixedBounds, preview);
    return;
  }
  // Makes the next prepareArchitecturalVolume see a changed identity and rebuild its cache.
  architecturalCacheIdentity.clear();
  PropagationConstants block = uploadPropagationConstants(project, fixedBounds);
  createCoverageTextures(coverageResolution);
  startCoverageKernels();
  if (!coverage.programsChecked) {
    // The slice waits for its results anyway, so it waits for the driver here.
    finishGlProgram(coverage.mainProgram);
    finishGlProgram(coverage.litEdgeProgram);
    coverage.programsChecked = true;
  }

  unbindGlTexture(0);
  useGlProgram(coverage.mainProgram);
  bindGlUniformBuffer(0, propagationConstants);
  bindGlStorageBuffer(0, sceneRecords[0]);
  bindGlStorageBuffer(1, sceneRecords[1]);
  // The binding numbers differ from the record indices: layers are record 2 at binding 3,
  // furniture record 3 at binding 4. Binding 5 is set by antennaPatternBuffer.
  bindGlStorageBuffer(3, sceneRecords[2]);
  bindGlStorageBuffer(4, sceneRecords[3]);
  bindGlImage(0, coverage.powerField, GlAccess::readWrite);
  bindGlImage(2, coverage.coherentField, GlAccess::readWrite);
  // The passes add to what the texture holds, so the previous slice has to be wiped before the
  // first one.
  clearGlTexture(coverage.powerField);
  glBarrier(gl_barrier::kImageAccess);
  check("Clear field");

  const int32_t walls = int32_t(project.walls.size());
  // Reflector indices list the walls first and then the two horizontal surfaces: with three walls,
  // 3 and 4 are the surfaces.
  const int32_t reflectors = walls + (project.horizontalSurfaces ? 2 : 0);
  for (int32_t slot : transmittingEmitters(project, true)) {
    const Source& source = project.emitter(slot);
    setEmitterConstants(block, source, project.currentReceiver);
    block.pattern = antennaPatternBuffer(source, slot);
    dispatchPass(*this, block, kPassDirect, 0);
    if (project.reflections) {
      for (int32_t i = 0; i < reflectors; ++i) {
        dispatchPass(*this, block, kPassReflection, i);
        if (i < walls && project.walls[std::size_t(i)].rfOpaqueScreen) {
          // An opaque screen gets a second pass with its own kernel for the same index. The main
          // program has to be put back, because the following passes assume it is in use.
          useGlProgram(coverage.litEdgeProgram);
          dispatchPass(*this, block, kPassReflection, i);
          useGlProgram(coverage.mainProgram);
        }
      }
    }
    // Belongs to one emitter: it runs after all of that emitter's reflections and before the next
    // emitter's direct pass.
    if (project.coherentPolarizedPaths()) dispatchPass(*this, block, kPassCoherentPower, 0);
  }
  // Runs once, after the last emitter, since contributions can no longer be added up once the
  // values are in dBm.
  dispatchPass(*this, block, kPassToDbm, 0);

  unbindGlImage(0);
  unbindGlImage(2);
  glBarrier(gl_barrier::kTextureFetch | gl_barrier::kTextureUpdate | gl_barrier::kFramebuffer);
  generateGlMipmaps(coverage.powerField);
  check("Generate field mipmaps");
  // Remembers the bounds this texture was computed for, as a later upload may change
  // coverageBounds.
  coverage.fieldBounds = coverageBounds;
}

// The size must divide the resolution evenly: at 1024, asking for 256 averages blocks of 4 by 4
// texels. A bad size, or a texture not yet created, throws before anything is read.
std::vector<float> Renderer::readCoverageTexture(int m) {
  const int n = coverageResolution;
  if (m <= 0 || m > n || n % m != 0 || !coverage.powerField) {
    throw std::runtime_error("Invalid coverage readback size");
  }
  check("Create field readback");
  glBarrier(gl_barrier::kTextureUpdate);
  const std::vector<std::uint8_t> bytes = readGlTexture(coverage.powerField);
  check("Read field");
  std::vector<float> field(std::size_t(n) * std::size_t(n));
  // The texture has one 32-bit float per texel, so the bytes copy straight into the float array.
  std::memcpy(field.data(), bytes.data(), field.size() * sizeof(float));
  return averageCoverage(field, n, m);
}

}  // namespace pelk
