// The GL engine's life: admitting and building a grid, clearing, reading and restarting its
// field, and the memory it holds.
#include "solver/volume_gl_engine.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "solver/volume_stepper.hpp"

namespace pelk {

// Stacks one copy of the grid per pole along its shortest axis, the first such axis on a tie. Size
// {100, 40, 60} with 3 poles gives axis 1 and atlas {100, 120, 60}; zero poles leave the atlas
// equal to the grid.
PoleAtlas planPoleAtlas(const std::array<int32_t, 3>& size, uint32_t poles) {
  if (poles > kMaxVolumePoles) throw std::invalid_argument("Invalid volume pole atlas");
  for (int32_t n : size)
    if (n < 1 || n > kMaxVolumeTextureSize) throw std::invalid_argument("Invalid volume pole atlas");
  PoleAtlas a;
  a.size = size;
  a.atlas = size;
  a.poles = poles;
  a.axis = 0;
  for (uint32_t axis = 1; axis < 3; ++axis)
    if (size[axis] < size[a.axis]) a.axis = axis;
  a.atlas[a.axis] = size[a.axis] * int32_t(std::max(poles, 1u));
  // The shortest axis gives the smallest stacked length, so if it does not fit, no other axis
  // would: 700 cells with 3 poles need 2100 texels, above 2048.
  if (a.atlas[a.axis] > kMaxVolumeTextureSize)
    throw std::invalid_argument(
        "This dispersive field exceeds the texture capacity. Shorten the smallest region "
        "dimension or reduce Grid resolution.");
  return a;
}

// The first field texture stands for the whole build, which is why dropVolumeEngine must empty it.
bool volumeEngineConfigured(const VolumeGlEngine& e) { return bool(e.fieldTextures[0]); }

uint64_t volumeModelBytesPerCell(const VolumeGrid& grid) {
  uint64_t bytes = 0;
  VolumeDispersionModels::forEach([&]<typename M>() {
    // Each texel is four 32-bit floats, 16 bytes, and every texture of a model holds all its
    // layers: 3 layers in 2 textures add 96 bytes per cell. A model without layers adds nothing.
    bytes += 16 * uint64_t(M::kernelLayers(grid)) * M::kKernelTextures.size();
  });
  return bytes;
}

void admitVolumeEngine(const VolumeGlEngine&, const VolumeStepper& s, const VolumeGrid& g) {
  if (!s.device) throw std::runtime_error("Volume GPU is not attached");
  // The texture capacity of each model's atlas is known before anything changes.
  VolumeDispersionModels::forEach([&]<typename M>() {
    // Called only for its exception; the plan itself is discarded.
    if (const uint32_t layers = M::kernelLayers(g); layers > 0) (void)planPoleAtlas(g.size, layers);
  });
}

uint64_t volumeEngineHostBytes(const VolumeGlEngine&, const VolumeGrid&) { return 0; }

// Material, absorber and model textures stay held here; only the field and the tensor state are
// replaced by empty ones.
void dropVolumeEngine(VolumeGlEngine& e) {
  for (GlTexture& t : e.fieldTextures) t = {};
  e.tensor = VolumeTensorGpu{};
}

namespace {

// Zeroes the model textures that start with the field.
void clearModelState(const VolumeGlEngine& e) {
  size_t m = 0;
  VolumeDispersionModels::forEach([&]<typename M>() {
    // The counter must advance once per model, used or not, because e.models follows the list
    // order.
    const VolumeGlModel& model = e.models[m++];
    for (size_t t = 0; t < model.textures.size(); ++t)
      if (M::kKernelTextures[t].clearedWithField && model.textures[t])
        clearGlTexture(model.textures[t]);
  });
}

}  // namespace

void clearVolumeEngine(VolumeGlEngine& e, const VolumeStepper& s) {
  e.tensor.reset();
  clearModelState(e);
  // Field textures are cleared without a test, so the engine must be built; absorber textures may
  // be absent and are tested.
  for (const GlTexture& t : e.fieldTextures) clearGlTexture(t);
  for (const GlTexture& t : e.cpmlTextures)
    if (t) clearGlTexture(t);
  s.check();
}

std::vector<VolumeValue> readVolumeEngine(const VolumeGlEngine& e, const VolumeStepper& s) {
  // Makes the kernels' image writes visible to the texture readback that follows.
  glBarrier(gl_barrier::kTextureUpdate);
  std::vector<VolumeValue> out(s.grid.cells.size());
  for (size_t t = 0; t < e.fieldTextures.size(); ++t) {
    const std::vector<uint8_t> bytes = readGlTexture(e.fieldTextures[t]);
    s.check();
    for (size_t n = 0; n < out.size(); ++n) {
      std::array<float, 3>& target = t == 0   ? out[n].electricA
                                     : t == 1 ? out[n].electricB
                                     : t == 2 ? out[n].magneticA
                                              : out[n].magneticB;
      // Texels are 16 bytes apart but only x, y and z are kept: cell 2 takes bytes 32 to 43.
      std::memcpy(target.data(), bytes.data() + 16 * n, 12);
    }
  }
  return out;
}

// Absorber state restarts from zero unless cpmlState is given, in which case all four absorber
// textures must exist. The state needs one value per cell, in texel order.
void resetVolumeEngine(VolumeGlEngine& e, const VolumeStepper& s,
                       const std::vector<VolumeValue>& state,
                       const std::vector<VolumeValue>* cpmlState) {
  e.tensor.reset();
  clearModelState(e);
  for (const GlTexture& t : e.cpmlTextures)
    if (t) clearGlTexture(t);
  // One staging array serves every upload and is sized by state, so cpmlState must not be longer.
  std::vector<VolumeRegister> texels(state.size());
  auto upload = [&](const std::vector<VolumeValue>& values, const GlTexture& target, size_t t) {
    for (size_t n = 0; n < values.size(); ++n) {
      const VolumeValue& v = values[n];
      const std::array<float, 3>& part = t == 0   ? v.electricA
                                         : t == 1 ? v.electricB
                                         : t == 2 ? v.magneticA
                                                  : v.magneticB;
      texels[n] = {part[0], part[1], part[2], 0.0f};
    }
    uploadGlTexture(target, texels.data());
  };
  for (size_t t = 0; t < e.fieldTextures.size(); ++t) {
    upload(state, e.fieldTextures[t], t);
    // Absorber textures share the field's order, so the electric and magnetic parts of a
    // VolumeValue here carry the absorber state of the electric and magnetic updates.
    if (cpmlState) upload(*cpmlState, e.cpmlTextures[t], t);
  }
  s.check();
}

void addVolumeEngineMemory(const VolumeGlEngine& e, VolumeStepperMemory& m) {
  for (const GlTexture& t : e.fieldTextures) addVolumeTexture(m.textures, t);
  for (const GlTexture& t : e.cpmlTextures) addVolumeTexture(m.textures, t);
  for (const GlTexture& t : e.materialTextures) addVolumeTexture(m.textures, t);
  addVolumeTexture(m.textures, e.cpmlProfile);
  for (const VolumeGlModel& model : e.models)
    for (const GlTexture& t : model.textures) addVolumeTexture(m.textures, t);
  m.tensor = e.tensor.memoryUsage();
  addVolumeBuffer(m.buffers, e.constants);
  addVolumeBuffer(m.buffers, e.materialCache);
  addVolumeBuffer(m.buffers, e.samplePoints);
  // Sample slots are totalled as readback, apart from the other buffers.
  for (const GlBuffer& b : e.sampleSlots) addVolumeBuffer(m.readback, b);
  addVolumeBuffer(m.buffers, e.workBuffer);
}

}  // namespace pelk
