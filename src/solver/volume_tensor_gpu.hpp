#pragma once
// The semi-implicit electric update of a volume with material tensors on the GL device: after
// each electric half it forms the right-hand side of the tensor system, runs the fixed-length
// Chebyshev iteration, writes E(n+1) back into the solver's field and advances the full-tensor
// poles and local relaxation terms (kernels of shaders/volume_tensor.glsl).
//
// Binding map (shaders/volume_tensor.glsl):
//   uniform block 0 TensorConstants (80 bytes)
//   textures 0, 1 E(n) parts A and B; 2, 3 the solver's field after the electric half; 4, 5 the
//            solver's materials; 6 the pass's off-diagonal tensors; 7 the pole susceptibility
//            atlas; 11 current iterate; 12 previous iterate; 13 right-hand side; 14 diagonal
//   images   0 the pass's output; 1 the solver's electric part B; 2 the pole state atlas
//   storage  0 local cells (first slot, terms) in place of an integer texture, 1 local terms,
//            2 local state, 3 local scratch
#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>

#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "volume_engine/volume_tensor_plan.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

// Bytes, textures and buffers of one group of a solver's GPU objects.
struct VolumeMemoryGroup {
  uint64_t bytes = 0;
  uint32_t textures = 0;
  uint32_t buffers = 0;
};

// std140 twin of TensorConstants.
struct VolumeTensorConstants {
  std::array<uint32_t, 4> sizeAndPeriodic{};
  float dt = 0.0f;
  float alpha = 1.0f;
  float beta = 0.0f;
  uint32_t poles = 0;
  std::array<float, kMaxVolumePoles> tau{};
  int32_t pole = 0;
  int32_t atlasAxis = 0;
  int32_t atlasFlag = 0;
  uint32_t localStateCount = 0;
};
static_assert(sizeof(VolumeTensorConstants) == 80);
static_assert(offsetof(VolumeTensorConstants, dt) == 16);
static_assert(offsetof(VolumeTensorConstants, tau) == 32);
static_assert(offsetof(VolumeTensorConstants, pole) == 64);

enum class VolumeTensorKernel {
  prepare, iterate, finish, addPolarization, prepareDiagonal, prepareLocalMemory, finishLocalMemory
};

// The solver's textures and views a tensor step works on.
struct VolumeTensorStepInputs {
  const GlTexture* electricA = nullptr;
  const GlTexture* electricB = nullptr;
  const GlTexture* materialA = nullptr;
  const GlTexture* materialB = nullptr;
  const GlTexture* poleSusceptibility = nullptr;
  const GlTexture* poleState = nullptr;
};

struct VolumeTensorGpu {
  GlContext* device = nullptr;
  std::array<GlTexture, 2> capturedElectric;
  GlTexture offDiagonal;
  GlTexture rhsOffDiagonal;  // null: offDiagonal serves
  GlTexture poleTensors;
  GlTexture rhs;
  std::array<GlTexture, 3> iterates;
  GlTexture diagonal;
  std::array<GlProgram, 7> kernels;
  GlBuffer constants;
  GlBuffer localTerms;
  GlBuffer localState;
  GlBuffer localScratch;
  GlBuffer localCells;
  uint32_t localStateCount = 0;
  std::array<int32_t, 3> size{};
  std::array<float, kMaxVolumePoles> tau{};
  float dt = 0.0f;
  uint32_t poles = 0;
  uint32_t periodicAxes = 0;
  uint32_t tensorPoles = 0;
  int32_t atlasAxis = 0;
  std::vector<std::array<float, 2>> coefficients;
  bool diagonalReady = false;

  bool active() const { return bool(constants); }
  // Releases everything, then builds the solve of the grid or stays inactive. Throws.
  void configure(GlContext* device, const VolumeGrid& grid);
  // Keeps E(n) before the electric half; nothing when inactive.
  void captureFields(const GlTexture& electricA, const GlTexture& electricB);
  // One solve after the electric half; nothing when inactive.
  void step(const VolumeTensorStepInputs& inputs);
  // Zero local polarization.
  void reset();
  VolumeMemoryGroup memoryUsage() const;
  void check(std::source_location where = std::source_location::current()) const;
  void dispatchGrid(const GlProgram& kernel, const VolumeTensorConstants& image);
};

}  // namespace pelk
