// The grid-dependent resources of the GL engine: material classes and their cache, kernels,
// field, absorber, material and pole textures.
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

constexpr std::string_view kVolumeShader = "shaders/volume.glsl";
constexpr std::string_view kAdiabaticShader = "shaders/volume_adiabatic.glsl";
constexpr std::string_view kCacheShader = "shaders/volume_material_cache.glsl";
constexpr std::string_view kComputeProfile = "cs_5_0";
constexpr uint32_t kCacheGroupSize = 64;

// The bit patterns of epsilon, sigma and the susceptibilities of the poles in use, zero-filled.
using ClassKey = std::array<int32_t, 30>;

ClassKey classKey(const VolumeCellMaterial& cell, uint32_t poles) {
  ClassKey key{};
  std::memcpy(key.data(), cell.epsilon.data(), 12);
  std::memcpy(key.data() + 3, cell.sigma.data(), 12);
  for (uint32_t k = 0; k < poles; ++k) std::memcpy(key.data() + 6 + 3 * k, cell.debye[k].data(), 12);
  return key;
}

VolumeRegister reg(const std::array<float, 3>& v, float w = 0.0f) { return {v[0], v[1], v[2], w}; }

std::string_view shaderFile(int slot) { return slot < 6 ? kVolumeShader : kAdiabaticShader; }

constexpr std::array<std::string_view, 8> kKernelEntries = {
    "StepE", "StepH", "PlaneStepE", "PlaneStepH", "MixedStepE", "MixedStepH", "MixedStepE",
    "MixedStepH"};
constexpr std::array<std::string_view, 4> kCacheEntries = {"BuildMaterials", "StepE",
                                                           "MixedStepE", "PlaneStepE"};

GlProgram loadVolumeKernel(std::string_view file, std::string_view entry) {
  const std::vector<uint8_t> spirv = loadEmbeddedShader(file, entry, kComputeProfile);
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  return createGlProgram(code);
}

}  // namespace

void buildMaterialClasses(VolumeGlEngine& e, const VolumeGrid& grid) {
  std::vector<uint32_t>& materialClassOfCell = e.materialClassOfCell;
  std::vector<VolumeRegister>& materialClassRecords = e.materialClassRecords;
  materialClassOfCell.clear();
  materialClassRecords.clear();
  if (grid.poles == 0 || !grid.tensors.empty()) return;
  materialClassOfCell.reserve(grid.cells.size());
  std::map<ClassKey, uint32_t> classes;
  for (const VolumeCellMaterial& cell : grid.cells) {
    const auto [it, added] = classes.try_emplace(classKey(cell, grid.poles), uint32_t(classes.size()));
    if (classes.size() > kMaxMaterialClasses) {
      materialClassOfCell = {};
      materialClassRecords = {};
      return;
    }
    materialClassOfCell.push_back(it->second);
    if (!added) continue;
    materialClassRecords.push_back(reg(cell.epsilon));
    materialClassRecords.push_back(reg(cell.sigma));
    for (uint32_t k = 0; k < grid.poles; ++k) materialClassRecords.push_back(reg(cell.debye[k]));
  }
}

namespace {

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

void createTextures(VolumeGlEngine& e, const VolumeStepper& s) {
  const VolumeGrid& grid = s.grid;
  const PoleAtlas& atlas = e.atlas;
  const auto [nx, ny, nz] = grid.size;
  for (GlTexture& t : e.fieldTextures) {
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
          const int32_t at = std::min(i, grid.size[a] - 1);
          const std::array<float, 3> c = cpmlCoefficients(grid, at, a, h == 1);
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
    b[i] = reg(m.sigma, e.materialClassOfCell.empty() ? 0.0f : float(e.materialClassOfCell[i]));
  }
  for (size_t t = 0; t < 2; ++t) {
    e.materialTextures[t] = {};
    e.materialTextures[t] = createGlTexture3d(nx, ny, nz, GlFormat::rgba32f);
    uploadGlTexture(e.materialTextures[t], t == 0 ? a.data() : b.data());
    s.check();
  }
  e.poleSusceptibility = {};
  e.poleState = {};
  if (grid.poles == 0) return;
  const auto [ax, ay, az] = atlas.atlas;
  if (e.materialClassRecords.empty()) {
    std::vector<VolumeRegister> chi(size_t(ax) * size_t(ay) * size_t(az));
    for (int32_t z = 0; z < nz; ++z)
      for (int32_t y = 0; y < ny; ++y)
        for (int32_t x = 0; x < nx; ++x) {
          const VolumeCellMaterial& m = grid.cells[(size_t(z) * ny + y) * nx + x];
          for (uint32_t k = 0; k < grid.poles; ++k) {
            std::array<int32_t, 3> at{x, y, z};
            at[atlas.axis] += int32_t(k) * grid.size[atlas.axis];
            chi[(size_t(at[2]) * ay + at[1]) * ax + at[0]] = reg(m.debye[k]);
          }
        }
    e.poleSusceptibility = createGlTexture3d(ax, ay, az, GlFormat::rgba32f);
    uploadGlTexture(e.poleSusceptibility, chi.data());
    s.check();
  }
  e.poleState = createGlTexture3d(ax, ay, az, GlFormat::rgba32f);
  s.check();
}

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
  VolumeConstants c{};
  writeTimeStepRegister(c, grid.dt);
  writeDebyeRegisters(c, grid);
  updateGlBuffer(e.constants, 0, sizeof c, &c);
  bindGlUniformBuffer(volume_binding::kConstants, e.constants);
  bindGlStorageBuffer(volume_binding::kClassRecords, records);
  bindGlStorageBuffer(volume_binding::kCacheOut, e.materialCache);
  useGlProgram(e.cacheKernels[size_t(VolumeCacheKernel::buildMaterials)]);
  const uint32_t classes = uint32_t(e.materialClassRecords.size() / (grid.poles + 2));
  dispatchGlCompute((classes + kCacheGroupSize - 1) / kCacheGroupSize, 1, 1);
  glBarrier(gl_barrier::kStorageBuffer);
  bindGlStorageBuffer(volume_binding::kClassRecords, GlBuffer{});
  bindGlStorageBuffer(volume_binding::kCacheOut, GlBuffer{});
  s.check();
  e.materialClassOfCell = {};
  e.materialClassRecords = {};
}

}  // namespace

void buildVolumeEngine(VolumeGlEngine& e, VolumeStepper& s, const VolumeGrid&,
                       const std::stop_token&) {
  const VolumeGrid& grid = s.grid;
  e.atlas = grid.poles > 0 ? planPoleAtlas(grid.size, grid.poles) : PoleAtlas{};
  e.sourceRecords = volumeSourceRecords(grid);
  e.injection = volumeInjection(grid);
  e.tensor.configure(s.device, grid);
  e.materialCache = {};
  buildMaterialClasses(e, grid);
  loadKernels(e, s);
  if (!e.constants) {
    e.constants = createGlBuffer(kVolumeConstantBytes);
    s.check();
  }
  createTextures(e, s);
  buildMaterialCache(e, s);
  if (volumeEngineConfigured(e)) s.clear();
}

}  // namespace pelk
