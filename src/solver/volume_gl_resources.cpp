// The grid-dependent resources of the GL engine: material classes and their cache, kernels,
// field, absorber and material textures and the dispersion models' textures.
#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "render/embedded_shaders.hpp"
#include "solver/volume_gl_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/absorber_profiles.hpp"

namespace pelk {
namespace {

// Rebuilds the GL objects that depend on the grid. buildVolumeEngine plans each model's atlas and
// register offset, sorts the cells into material classes, loads the kernels, creates the textures
// and finally runs a compute pass that fills the material cache. The order matters: textures need
// the atlases and the class of each cell, and the cache pass needs the constant buffer. Two
// vectors, the class of each cell and the records of each class, carry state between these steps;
// when they are empty the engine does without a cache.
constexpr std::string_view kVolumeShader = "shaders/volume.glsl";
constexpr std::string_view kAdiabaticShader = "shaders/volume_adiabatic.glsl";
constexpr std::string_view kCacheShader = "shaders/volume_material_cache.glsl";
constexpr std::string_view kComputeProfile = "cs_5_0";
constexpr uint32_t kCacheGroupSize = 64;

VolumeRegister reg(const std::array<float, 3>& v, float w = 0.0f) { return {v[0], v[1], v[2], w}; }

// Slots follow VolumeKernel: 0 to 5 are the plain, plane-wave and mixed pairs, 6 and 7 the
// adiabatic pair in its own file.
std::string_view shaderFile(int slot) { return slot < 6 ? kVolumeShader : kAdiabaticShader; }

// Indexed by VolumeKernel. The last two names repeat the mixed pair's because shaderFile takes
// those slots from the adiabatic file.
constexpr std::array<std::string_view, 8> kKernelEntries = {
    "StepE", "StepH", "PlaneStepE", "PlaneStepH", "MixedStepE", "MixedStepH", "MixedStepE",
    "MixedStepH"};
// Indexed by VolumeCacheKernel, which puts the mixed kernel before the plane-wave one, unlike
// VolumeKernel.
constexpr std::array<std::string_view, 4> kCacheEntries = {"BuildMaterials", "StepE",
                                                           "MixedStepE", "PlaneStepE"};

GlProgram loadVolumeKernel(std::string_view file, std::string_view entry) {
  const std::vector<uint8_t> spirv = loadEmbeddedShader(file, entry, kComputeProfile);
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  return createGlProgram(code);
}

}  // namespace

// Registers per class, and so the stride of materialClassRecords: the fixed material records plus
// what each model adds for this grid.
uint32_t volumeClassRecords(const VolumeGrid& grid) {
  uint32_t n = kVolumeClassMaterialRecords;
  VolumeDispersionModels::forEach([&]<typename M>() { n += M::kernelClassRecords(grid); });
  return n;
}

// Numbers the distinct cell materials in order of first appearance and stores one block of records
// for each. Cells with materials P, Q, P give classes 0, 1, 0 and two blocks. Both vectors stay
// empty without dispersion.
void buildMaterialClasses(VolumeGlEngine& e, const VolumeGrid& grid) {
  std::vector<uint32_t>& materialClassOfCell = e.materialClassOfCell;
  std::vector<VolumeRegister>& materialClassRecords = e.materialClassRecords;
  materialClassOfCell.clear();
  materialClassRecords.clear();
  if (!volumeDispersionPresent(grid)) return;
  materialClassOfCell.reserve(grid.cells.size());
  // A class is the bit pattern of its records: epsilon, sigma, then each model's.
  std::vector<VolumeRegister> record(volumeClassRecords(grid));
  // Keys compare as integers, four words to a register. Comparing floats instead would break the
  // map's ordering on a NaN; the price is that 0.0 and -0.0 make separate classes.
  std::vector<uint32_t> key(4 * record.size());
  std::map<std::vector<uint32_t>, uint32_t> classes;
  for (const VolumeCellMaterial& cell : grid.cells) {
    record[0] = reg(cell.epsilon);
    record[1] = reg(cell.sigma);
    VolumeRegister* next = record.data() + kVolumeClassMaterialRecords;
    VolumeDispersionModels::forEach([&]<typename M>() {
      const uint32_t n = M::kernelClassRecords(grid);
      if (n == 0) return;
      M::writeKernelClassRecords(grid, cell, next);
      next += n;
    });
    std::memcpy(key.data(), record.data(), 4 * key.size());
    // The size is read before the insertion, so a new key gets the next free number and a known
    // key keeps its own.
    const auto [it, added] = classes.try_emplace(key, uint32_t(classes.size()));
    // 4096 classes still pass. One more empties both vectors, and the grid runs without a cache.
    if (classes.size() > kMaxMaterialClasses) {
      materialClassOfCell = {};
      materialClassRecords = {};
      return;
    }
    materialClassOfCell.push_back(it->second);
    if (added) materialClassRecords.insert(materialClassRecords.end(), record.begin(), record.end());
  }
}

namespace {

// Loads the plain pair and the pair the grid needs. The magnetic kernel sits one slot after its
// electric partner, and pairs loaded for an earlier grid are kept.
void loadKernels(VolumeGlEngine& e, const VolumeStepper& s) {
  const VolumeGrid& grid = s.grid;
  auto load = [&](VolumeKernel first) {
    const int a = int(first), b = a + 1;
    if (e.kernels[size_t(a)] && e.kernels[size_t(b)]) return;
    e.kernels[size_t(a)] = loadVolumeKernel(shaderFile(a), kKernelEntries[size_t(a)]);
    e.kernels[size_t(b)] = loadVolumeKernel(shaderFile(b), kKernelEntries[size_t(b)]);
    s.check();
  };
  load(VolumeKernel::stepE);
  load(volumeKernelPair(grid));
}

// Each model's textures on its atlas, but those the material-class cache replaces.
void createModelTextures(VolumeGlEngine& e, const VolumeStepper& s) {
  const VolumeGrid& grid = s.grid;
  const auto [nx, ny, nz] = grid.size;
  size_t m = 0;
  VolumeDispersionModels::forEach([&]<typename M>() {
    VolumeGlModel& model = e.models[m++];
    // Drops the old textures but keeps a slot for each declared one, even for an absent model, so
    // that dispatchHalf can walk the slots and unbind the empty ones.
    model.textures.clear();
    model.textures.resize(M::kKernelTextures.size());
    const uint32_t layers = M::kernelLayers(grid);
    if (layers == 0) return;
    const PoleAtlas& atlas = model.atlas;
    const auto [ax, ay, az] = atlas.atlas;
    for (size_t t = 0; t < model.textures.size(); ++t) {
      const VolumeKernelTexture& declared = M::kKernelTextures[t];
      if (declared.classCoefficients && !e.materialClassRecords.empty()) continue;
      GlTexture& texture = model.textures[t];
      texture = createGlTexture3d(ax, ay, az, GlFormat::rgba32f);
      if (declared.texel) {
        std::vector<VolumeRegister> texels(size_t(ax) * size_t(ay) * size_t(az));
        for (int32_t z = 0; z < nz; ++z)
          for (int32_t y = 0; y < ny; ++y)
            for (int32_t x = 0; x < nx; ++x) {
              const size_t cell = (size_t(z) * ny + y) * nx + x;
              for (uint32_t k = 0; k < layers; ++k) {
                std::array<int32_t, 3> at{x, y, z};
                // Layer k lies k grid lengths further along the stacking axis: with 10 cells on
                // that axis, cell 3 of layer 2 lands at 23.
                at[atlas.axis] += int32_t(k) * grid.size[atlas.axis];
                texels[(size_t(at[2]) * ay + at[1]) * ax + at[0]] = declared.texel(grid, cell, k);
              }
            }
        uploadGlTexture(texture, texels.data());
      }
      s.check();
    }
  });
}

void createTextures(VolumeGlEngine& e, const VolumeStepper& s) {
  const VolumeGrid& grid = s.grid;
  const auto [nx, ny, nz] = grid.size;
  for (GlTexture& t : e.fieldTextures) {
    // Emptying the slot first lets the previous texture go before its replacement is allocated.
    t = {};
    t = createGlTexture3d(nx, ny, nz, GlFormat::rgba32f);
    s.check();
  }
  for (GlTexture& t : e.cpmlTextures) {
    t = {};
    if (!grid.cpml) continue;
    t = createGlTexture3d(nx, ny, nz, GlFormat::rgba32f);
    s.check();
  }
  e.cpmlProfile = {};
  if (grid.cpml) {
    // x: index along the axis, y: the axis, z: integer (0) or half (1) positions.
    const int32_t n = std::max({nx, ny, nz});
    std::vector<VolumeRegister> table(size_t(n) * 6);
    for (int h = 0; h < 2; ++h)
      for (int a = 0; a < 3; ++a)
        for (int32_t i = 0; i < n; ++i) {
          // Axes shorter than n repeat their last entry: with 20 cells and n = 50, columns 20 to
          // 49 use cell 19.
          const int32_t at = std::min(i, grid.size[a] - 1);
          const std::array<float, 3> c = cpmlCoefficients(grid, at, a, h == 1);
          // Rows run over the axes, then over the two positions: n = 50, axis 1, half position and
          // i = 3 give 3 + 50 * 4 = 203.
          table[size_t(i) + size_t(n) * size_t(a + 3 * h)] =
              reg(c, adiabaticAbsorberProfile(grid, at, a, h == 1));
        }
    e.cpmlProfile = createGlTexture3d(n, 3, 2, GlFormat::rgba32f);
    uploadGlTexture(e.cpmlProfile, table.data());
    s.check();
  }
  std::vector<VolumeRegister> a(grid.cells.size()), b(grid.cells.size());
  for (size_t i = 0; i < grid.cells.size(); ++i) {
    const VolumeCellMaterial& m = grid.cells[i];
    a[i] = reg(m.epsilon, float(m.conductor));
    // The class index travels as a float, which is exact because indices stay below 4096.
    b[i] = reg(m.sigma, e.materialClassOfCell.empty() ? 0.0f : float(e.materialClassOfCell[i]));
  }
  for (size_t t = 0; t < 2; ++t) {
    e.materialTextures[t] = {};
    e.materialTextures[t] = createGlTexture3d(nx, ny, nz, GlFormat::rgba32f);
    uploadGlTexture(e.materialTextures[t], t == 0 ? a.data() : b.data());
    s.check();
  }
  createModelTextures(e, s);
}

// Computes the cache once for each class on the device. Without classes it returns early and
// materialCache stays empty, which dispatchHalf takes as the sign to use the ordinary kernels.
void buildMaterialCache(VolumeGlEngine& e, const VolumeStepper& s) {
  const VolumeGrid& grid = s.grid;
  if (e.materialClassOfCell.empty()) {
    e.materialClassOfCell = {};
    e.materialClassRecords = {};
    return;
  }
  auto load = [&](VolumeCacheKernel k) {
    GlProgram& p = e.cacheKernels[size_t(k)];
    if (!p) p = loadVolumeKernel(kCacheShader, kCacheEntries[size_t(k)]);
    s.check();
  };
  load(VolumeCacheKernel::buildMaterials);
  load(VolumeCacheKernel::stepE);
  load(volumeCacheKernel(grid));
  const size_t bytes = e.materialClassRecords.size() * sizeof(VolumeRegister);
  const GlBuffer records = createGlBuffer(bytes, e.materialClassRecords.data());
  e.materialCache = createGlBuffer(bytes);
  s.check();
  // Only the time step and the dispersion registers are filled for this pass. stepVolumeEngine
  // overwrites the whole block before its first dispatch.
  VolumeConstants c{};
  writeTimeStepRegister(c, grid.dt);
  writeDispersionRegisters(c, e, grid);
  updateGlBuffer(e.constants, 0, sizeof c, &c);
  bindGlUniformBuffer(volume_binding::kConstants, e.constants);
  bindGlStorageBuffer(volume_binding::kClassRecords, records);
  bindGlStorageBuffer(volume_binding::kCacheOut, e.materialCache);
  useGlProgram(e.cacheKernels[size_t(VolumeCacheKernel::buildMaterials)]);
  const uint32_t classes = uint32_t(e.materialClassRecords.size() / volumeClassRecords(grid));
  // Rounds up so that a partly filled last group still runs: 130 classes take (130 + 63) / 64 = 3
  // groups.
  dispatchGlCompute((classes + kCacheGroupSize - 1) / kCacheGroupSize, 1, 1);
  // Makes the cache written here visible to the storage reads of later dispatches.
  glBarrier(gl_barrier::kStorageBuffer);
  bindGlStorageBuffer(volume_binding::kClassRecords, GlBuffer{});
  bindGlStorageBuffer(volume_binding::kCacheOut, GlBuffer{});
  s.check();
  // The build is done with them: the class of each cell now lives in the w channel of the second
  // material texture.
  e.materialClassOfCell = {};
  e.materialClassRecords = {};
}

}  // namespace

// Reads the grid from s.grid, so the stepper must already hold the new grid when this is called.
void buildVolumeEngine(VolumeGlEngine& e, VolumeStepper& s, const VolumeGrid&,
                       const std::stop_token&) {
  const VolumeGrid& grid = s.grid;
  size_t m = 0;
  uint32_t classRecord = kVolumeClassMaterialRecords;
  VolumeDispersionModels::forEach([&]<typename M>() {
    VolumeGlModel& model = e.models[m++];
    const uint32_t layers = M::kernelLayers(grid);
    model.atlas = layers > 0 ? planPoleAtlas(grid.size, layers) : PoleAtlas{};
    // Running offset of the model's records within a class. It must advance in the same model
    // order and by the same counts as the writes in buildMaterialClasses.
    model.classRecord = classRecord;
    classRecord += M::kernelClassRecords(grid);
  });
  e.sourceRecords = volumeSourceRecords(grid);
  e.injection = volumeInjection(grid);
  e.tensor.configure(s.device, grid);
  // A cache left from the previous grid would make dispatchHalf pick the cache kernels even when
  // the new grid has no classes.
  e.materialCache = {};
  buildMaterialClasses(e, grid);
  loadKernels(e, s);
  // The buffer's size does not depend on the grid, so it survives rebuilds.
  if (!e.constants) {
    e.constants = createGlBuffer(kVolumeConstantBytes);
    s.check();
  }
  createTextures(e, s);
  buildMaterialCache(e, s);
  if (volumeEngineConfigured(e)) s.clear();
}

}  // namespace pelk
