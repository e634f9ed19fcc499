/*
 * Solves a volume's tensor system in compute passes that hand their results on through textures
 * and storage buffers. configure plans the solve and creates the objects; with an inactive plan it
 * creates none, and captureFields and step return at once. In a time step captureFields has to run
 * before the electric half and step after it, because the right-hand side pass has both the old
 * and the updated field bound. step then goes from local memory through right-hand side, iteration
 * and field write-back to the pole and local states, with a barrier after each pass. The diagonal
 * is computed once, in the first step after configure.
 */
#include "solver/volume_tensor_gpu.hpp"

#include <fmt/format.h>

#include <string_view>

#include "render/embedded_shaders.hpp"
#include "render/gpu_error.hpp"
#include "solver/volume_gl_engine.hpp"

namespace pelk {
namespace {

constexpr std::string_view kTensorShader = "shaders/volume_tensor.glsl";
constexpr std::string_view kComputeProfile = "cs_5_0";
// Slots per work group of the two local memory kernels; step rounds the group count up with it, so
// 65 slots take 2 groups.
constexpr unsigned kSlotGroup = 64;
// Each pass writes images or storage buffers that a later pass samples, loads or reads, so these
// three kinds of access must wait for the writes.
constexpr unsigned kPassBarrier =
    gl_barrier::kImageAccess | gl_barrier::kTextureFetch | gl_barrier::kStorageBuffer;

namespace binding {
constexpr unsigned kPreviousA = 0, kPreviousB = 1, kUpdatedA = 2, kUpdatedB = 3;
constexpr unsigned kMaterialA = 4, kMaterialB = 5, kTensors = 6, kPoleSusceptibility = 7;
// step ends by unbinding texture units 0 up to kDiagonal, so kDiagonal has to stay the highest
// unit used here.
constexpr unsigned kCurrent = 11, kPrevious = 12, kRhs = 13, kDiagonal = 14;
// Image units and storage slots are numbered apart from texture units, which is why these values
// may repeat the ones above.
constexpr unsigned kTarget = 0, kTargetB = 1, kPoleState = 2;
constexpr unsigned kLocalCells = 0, kLocalTerms = 1, kLocalState = 2, kLocalScratch = 3;
}  // namespace binding

GlProgram loadTensorKernel(std::string_view entry) {
  const std::vector<uint8_t> spirv = loadEmbeddedShader(kTensorShader, entry, kComputeProfile);
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  return createGlProgram(code);
}

// Without texels the contents are undefined until something writes them: captureFields fills the
// captured pair, step clears the iterates, and the prepare passes write the right-hand side and
// the diagonal.
GlTexture texture(const std::array<int32_t, 3>& n, const void* texels = nullptr) {
  GlTexture t = createGlTexture3d(n[0], n[1], n[2], GlFormat::rgba32f);
  if (texels) uploadGlTexture(t, texels);
  return t;
}

// Unbinds when there is no texture, so that a texture left on the unit by earlier work is not
// sampled in its place.
void bindOptional(unsigned unit, const GlTexture* t) {
  if (t && *t)
    bindGlTexture(unit, *t);
  else
    unbindGlTexture(unit);
}

}  // namespace

// The default argument is evaluated at the call, so the message names the calling function and
// line rather than this one.
void VolumeTensorGpu::check(std::source_location where) const {
  const uint32_t code = takeGlError();
  if (code == kGlNoError) return;
  const uint32_t reason = device ? glResetStatus() : 0;
  std::string text = fmt::format("Tensor GPU operation failed in {} at line {}: GL 0x{:04x} {}",
                                 where.function_name(), where.line(), code, glCodeName(code));
  if (device) text += fmt::format(", device reason 0x{:x}", reason);
  text += fmt::format(", grid {}x{}x{}, poles {}", size[0], size[1], size[2], poles);
  throw makeGpuError(code, reason, text);
}

void VolumeTensorGpu::configure(GlContext* d, const VolumeGrid& grid) {
  *this = VolumeTensorGpu{};
  const VolumeTensorPlan plan = planVolumeTensorSolve(grid);
  // The assignment above has already released the former solve, so an inactive plan also ends the
  // old one.
  if (!plan.active) return;
  device = d;
  size = plan.size;
  dt = plan.dt;
  periodicAxes = plan.periodicAxes;
  poles = plan.poles;
  tau = plan.tau;
  tensorPoles = plan.tensorPoles;
  localStateCount = uint32_t(plan.localSlots.size());
  const PoleAtlas atlas = planPoleAtlas(size, poles);
  atlasAxis = int32_t(atlas.axis);
  coefficients = plan.coefficients;

  const bool local = localStateCount > 0;
  auto load = [&](VolumeTensorKernel k, std::string_view entry) {
    kernels[size_t(k)] = loadTensorKernel(entry);
  };
  // The local variants are chosen here once; step dispatches the same kernel slot in both cases.
  load(VolumeTensorKernel::prepare, local ? "PrepareWithLocal" : "Prepare");
  load(VolumeTensorKernel::iterate, "Iterate");
  load(VolumeTensorKernel::finish, "Finish");
  load(VolumeTensorKernel::prepareDiagonal, local ? "PrepareDiagonalWithLocal" : "PrepareDiagonal");
  if (tensorPoles != 0) load(VolumeTensorKernel::addPolarization, "AddPolarization");
  if (local) {
    load(VolumeTensorKernel::prepareLocalMemory, "PrepareLocalMemory");
    load(VolumeTensorKernel::finishLocalMemory, "FinishLocalMemory");
    localCells = createGlBuffer(plan.localCells.size() * sizeof(plan.localCells[0]),
                                plan.localCells.data());
    localTerms = createGlBuffer(plan.localSlots.size() * sizeof(VolumeLocalSlot),
                                plan.localSlots.data());
    localState = createGlBuffer(16 * size_t(localStateCount));
    localScratch = createGlBuffer(16 * size_t(localStateCount));
  }
  check();
  // active() tests this buffer, so it is created only after the kernels and local buffers have
  // passed the check; a failure before this point leaves the pass inactive.
  constants = createGlBuffer(sizeof(VolumeTensorConstants));
  for (GlTexture& t : capturedElectric) t = texture(size);
  offDiagonal = texture(size, plan.offDiagonal.data());
  if (!plan.rhsOffDiagonal.empty()) rhsOffDiagonal = texture(size, plan.rhsOffDiagonal.data());
  if (tensorPoles != 0) {
    const auto [ax, ay, az] = atlas.atlas;
    // Starts at zero, so a pole without tensors keeps a block of zeros in the atlas.
    std::vector<VolumeTexel> texels(size_t(ax) * size_t(ay) * size_t(az), {0.0f, 0.0f, 0.0f, 0.0f});
    for (uint32_t k = 0; k < poles; ++k) {
      if (plan.poleTensors[k].empty()) continue;
      for (int32_t z = 0; z < size[2]; ++z)
        for (int32_t y = 0; y < size[1]; ++y)
          for (int32_t x = 0; x < size[0]; ++x) {
            std::array<int32_t, 3> at{x, y, z};
            // The blocks of the poles follow each other along the atlas axis: with 10 cells on
            // that axis, cell 3 of pole 2 lands at 2 * 10 + 3 = 23. The other two coordinates stay
            // as they are.
            at[atlas.axis] += int32_t(k) * size[atlas.axis];
            texels[(size_t(at[2]) * size_t(ay) + size_t(at[1])) * size_t(ax) + size_t(at[0])] =
                plan.poleTensors[k][(size_t(z) * size_t(size[1]) + size_t(y)) * size_t(size[0]) +
                                    size_t(x)];
          }
    }
    poleTensors = createGlTexture3d(ax, ay, az, GlFormat::rgba32f);
    uploadGlTexture(poleTensors, texels.data());
  }
  for (GlTexture* t : {&diagonal, &rhs, &iterates[0], &iterates[1], &iterates[2]}) *t = texture(size);
  check();
}

void VolumeTensorGpu::captureFields(const GlTexture& electricA, const GlTexture& electricB) {
  if (!active()) return;
  // The copies must see whatever shader writes last produced the field.
  glBarrier(gl_barrier::kAll);
  copyGlTexture(electricA, capturedElectric[0]);
  copyGlTexture(electricB, capturedElectric[1]);
}

void VolumeTensorGpu::dispatchGrid(const GlProgram& kernel, const VolumeTensorConstants& image) {
  updateGlBuffer(constants, 0, sizeof image, &image);
  bindGlUniformBuffer(0, constants);
  useGlProgram(kernel);
  // One work group covers 4 cells per axis, rounded up: 10 cells give 3 groups, so the last group
  // reaches beyond the grid.
  auto groups = [](int32_t n) { return unsigned((n + 3) / 4); };
  dispatchGlCompute(groups(size[0]), groups(size[1]), groups(size[2]));
  glBarrier(kPassBarrier);
}

void VolumeTensorGpu::step(const VolumeTensorStepInputs& in) {
  using namespace binding;
  if (!active()) return;
  VolumeTensorConstants c;
  c.sizeAndPeriodic = {uint32_t(size[0]), uint32_t(size[1]), uint32_t(size[2]), periodicAxes};
  c.dt = dt;
  c.poles = poles;
  c.tau = tau;
  c.atlasAxis = atlasAxis;
  c.localStateCount = localStateCount;
  bindGlTexture(kPreviousA, capturedElectric[0]);
  bindGlTexture(kPreviousB, capturedElectric[1]);
  bindGlTexture(kUpdatedA, *in.electricA);
  bindGlTexture(kUpdatedB, *in.electricB);
  bindGlTexture(kMaterialA, *in.materialA);
  bindGlTexture(kMaterialB, *in.materialB);
  bindOptional(kPoleSusceptibility, in.poleSusceptibility);
  if (in.poleState && *in.poleState) bindGlImage(kPoleState, *in.poleState, GlAccess::readWrite);
  // The right-hand side uses its own tensors when the plan supplied them; the iteration below goes
  // back to offDiagonal.
  bindGlTexture(kTensors, rhsOffDiagonal ? rhsOffDiagonal : offDiagonal);
  const bool local = localStateCount > 0;
  if (local) {
    bindGlStorageBuffer(kLocalCells, localCells);
    bindGlStorageBuffer(kLocalTerms, localTerms);
    bindGlStorageBuffer(kLocalState, localState);
    bindGlStorageBuffer(kLocalScratch, localScratch);
    // These kernels run over slots instead of grid cells, so dispatchGrid does not fit and the
    // constants are uploaded by hand.
    updateGlBuffer(constants, 0, sizeof c, &c);
    bindGlUniformBuffer(0, constants);
    useGlProgram(kernels[size_t(VolumeTensorKernel::prepareLocalMemory)]);
    dispatchGlCompute((localStateCount + kSlotGroup - 1) / kSlotGroup, 1, 1);
    glBarrier(kPassBarrier);
  }
  // The result is kept for all later steps, so a change of materials needs a new configure, which
  // clears the flag.
  if (!diagonalReady) {
    bindGlImage(kTarget, diagonal, GlAccess::write);
    dispatchGrid(kernels[size_t(VolumeTensorKernel::prepareDiagonal)], c);
    diagonalReady = true;
  }
  bindGlTexture(kDiagonal, diagonal);
  bindGlImage(kTarget, rhs, GlAccess::write);
  dispatchGrid(kernels[size_t(VolumeTensorKernel::prepare)], c);
  bindGlTexture(kTensors, offDiagonal);
  bindGlTexture(kRhs, rhs);
  // rhs was the output of the last pass and is sampled from now on, so it leaves the image unit.
  unbindGlImage(kTarget);
  // The iteration starts from zero, and its first pass also reads a zero previous iterate.
  for (const GlTexture& t : iterates) clearGlTexture(t);
  glBarrier(gl_barrier::kAll);
  // Three textures rotate through current, previous and next without copies.
  std::array<size_t, 3> at{0, 1, 2};
  for (const auto& [alpha, beta] : coefficients) {
    bindGlTexture(kCurrent, iterates[at[0]]);
    bindGlTexture(kPrevious, iterates[at[1]]);
    bindGlImage(kTarget, iterates[at[2]], GlAccess::write);
    c.alpha = alpha;
    c.beta = beta;
    dispatchGrid(kernels[size_t(VolumeTensorKernel::iterate)], c);
    // The texture just written becomes current, the old current becomes previous, and the old
    // previous is overwritten next. From {0, 1, 2} this gives {2, 0, 1}, then {1, 2, 0}, so at[0]
    // holds the newest iterate after the loop too.
    at = {at[2], at[0], at[1]};
  }
  // The finish pass writes these same textures as images, so they must no longer be bound for
  // sampling.
  unbindGlTexture(kUpdatedA);
  unbindGlTexture(kUpdatedB);
  bindGlTexture(kCurrent, iterates[at[0]]);
  bindGlImage(kTarget, *in.electricA, GlAccess::write);
  bindGlImage(kTargetB, *in.electricB, GlAccess::write);
  // Puts back the defaults, so the finish pass does not see the coefficients of the last
  // iteration.
  c.alpha = 1.0f;
  c.beta = 0.0f;
  dispatchGrid(kernels[size_t(VolumeTensorKernel::finish)], c);
  for (uint32_t k = 0; k < poles; ++k) {
    // tensorPoles is a bit mask: 5 (binary 101) selects poles 0 and 2.
    if (((tensorPoles >> k) & 1u) == 0) continue;
    c.pole = int32_t(k);
    c.atlasFlag = 1;
    bindGlTexture(kTensors, poleTensors);
    dispatchGrid(kernels[size_t(VolumeTensorKernel::addPolarization)], c);
  }
  if (local) {
    // The storage buffers are still bound from the start of the step; only constants and program
    // change.
    updateGlBuffer(constants, 0, sizeof c, &c);
    useGlProgram(kernels[size_t(VolumeTensorKernel::finishLocalMemory)]);
    dispatchGlCompute((localStateCount + kSlotGroup - 1) / kSlotGroup, 1, 1);
    glBarrier(kPassBarrier);
  }
  // Leaves no binding behind, so later passes can write the solver's textures without one of them
  // still being bound here.
  for (unsigned unit = 0; unit <= kDiagonal; ++unit) unbindGlTexture(unit);
  for (unsigned unit : {kTarget, kTargetB, kPoleState}) unbindGlImage(unit);
  for (unsigned unit : {kLocalCells, kLocalTerms, kLocalState, kLocalScratch})
    bindGlStorageBuffer(unit, GlBuffer{});
  check();
}

void VolumeTensorGpu::reset() {
  // Only the local memory carries over between steps here; the iterates are cleared in step, and
  // the diagonal stays valid because it does not depend on the field's history.
  if (localState) clearGlBuffer(localState);
  if (localScratch) clearGlBuffer(localScratch);
}

VolumeMemoryGroup VolumeTensorGpu::memoryUsage() const {
  VolumeMemoryGroup m;
  auto add = [&](const GlTexture& t) {
    if (!t) return;
    // The product is formed in 64 bits, and a depth of 0 counts as 1 so that a flat texture is not
    // lost from the sum.
    m.bytes += uint64_t(t.width) * uint64_t(t.height) * uint64_t(std::max(t.depth, 1)) *
               texelBytes(t.format);
    ++m.textures;
  };
  for (const GlTexture& t : capturedElectric) add(t);
  for (const GlTexture& t : iterates) add(t);
  for (const GlTexture* t : {&offDiagonal, &rhsOffDiagonal, &poleTensors, &rhs, &diagonal}) add(*t);
  for (const GlBuffer* b : {&constants, &localTerms, &localState, &localScratch, &localCells}) {
    if (!*b) continue;
    m.bytes += b->bytes;
    ++m.buffers;
  }
  return m;
}

}  // namespace pelk
