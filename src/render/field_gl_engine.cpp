// The 2D field on the GL engine: its kernels, textures and buffers, the step, the coupled
// tensor solve and the colour pass.
#include "render/field_gl_engine.hpp"

#include <algorithm>

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_stepping.hpp"
#include "model/physical_constants.hpp"
#include "render/embedded_shaders.hpp"
#include "render/field_stepper.hpp"
#include "render/gpu_error.hpp"

namespace pelk {
namespace {

// The size of one vec4 of floats. Per-cell buffers are sized as a number of cells times this.
constexpr size_t kRecordBytes = 16;
// Every kernel reads the images and buffers the previous one wrote.
constexpr unsigned kStepBarrier = gl_barrier::kImageAccess | gl_barrier::kStorageBuffer;

// The error check follows the creation directly, so a failed allocation throws here and is not
// blamed on a later call.
GlBuffer recordBuffer(size_t bytes, const void* data = nullptr) {
  GlBuffer buffer = createGlBuffer(bytes, data);
  checkFieldGl(takeGlError());
  return buffer;
}

// Rounds up so that a partial group at the edge is still dispatched: 100 cells give (100 + 15) /
// 16 = 7 groups, which span 112 cells per side, so the last group reaches past the grid.
unsigned groups(int32_t n) { return unsigned((n + kFieldGroupSize - 1) / kFieldGroupSize); }

// The barrier comes after the dispatch, so kernels run through here can follow each other
// directly. A pass whose result is sampled or copied needs a wider barrier and dispatches by
// itself.
void dispatchCells(int32_t n) {
  dispatchGlCompute(groups(n), groups(n), 1);
  glBarrier(kStepBarrier);
}

// Returns a reference to one of its arguments, so neither may be a temporary that dies before the
// bind. Binding the placeholder also displaces whatever an earlier kernel left at that binding
// point.
const GlBuffer& orPlaceholder(const GlBuffer& buffer, const GlBuffer& placeholder) {
  return buffer ? buffer : placeholder;
}

// Everything is dropped before the early return, so a study without coupling keeps no buffers from
// the study before it. The kernels and the small constants buffer do not depend on the grid and
// are kept once made.
void configureTensorCoupling(FieldGlEngine& e, const FieldStudy& study) {
  e.permittivity = {};
  e.tensorWork = {};
  e.tensorIteration = {};
  e.iterationCount = 0;
  e.couplingRatio = 0.0;
  if (!study.tensorCoupling) return;
  // The ratio fixes the iteration count here and the weights in solveTensorCoupling, so the two
  // must be set together.
  e.couplingRatio = tensorCouplingRatio(study);
  e.iterationCount = chebyshevIterationCount(e.couplingRatio);
  ensureFieldGlProgram(e.prepareKernel, "shaders/tensor_field.glsl", "Prepare");
  ensureFieldGlProgram(e.iterateKernel, "shaders/tensor_field.glsl", "Iterate");
  ensureFieldGlProgram(e.finishKernel, "shaders/tensor_field.glsl", "Finish");
  if (!e.iterationConstants) e.iterationConstants = recordBuffer(sizeof(IterationConstants));
  const size_t cells = size_t(study.cells) * size_t(study.cells);
  e.permittivity = recordBuffer(cells * kRecordBytes, study.permittivity.data());
  e.tensorWork = recordBuffer(cells * kRecordBytes);
  e.tensorIteration = {recordBuffer(cells * kRecordBytes), recordBuffer(cells * kRecordBytes)};
}

// Takes the place of the magnetic pass: it reads state 0 and leaves the half step in state 1, so
// the electric pass that follows is the same either way. Prepare runs once, Iterate once per
// weight, and Finish turns the last iterate into the new state.
void solveTensorCoupling(FieldGlEngine& e, const FieldStepper& s) {
  using namespace field_binding;
  const FieldStudy& study = s.study;
  const GlTexture& a = e.electromagneticState[0];
  const size_t d = size_t(e.polarizationIndex);
  bindGlImage(kStateIn, a, GlAccess::read);
  bindGlImage(kScalarCoefficients, s.scalarCoefficients, GlAccess::read);
  bindGlImage(kGradedAbsorber, e.gradedAbsorber, GlAccess::read);
  // These inputs stay bound through all three kernels. Bindings 2, 4 and 5 are shared between
  // roles, so they are rebound between the kernels below.
  bindGlStorageBuffer(kStrengths, orPlaceholder(e.debyeStrength, e.placeholder));
  bindGlStorageBuffer(kPolarizationIn, orPlaceholder(e.polarization[d], e.placeholder));
  bindGlStorageBuffer(kPermittivity, e.permittivity);

  useGlProgram(e.prepareKernel);
  bindGlStorageBuffer(kTensorWork, e.tensorWork);
  bindGlStorageBuffer(kCpmlProfile, orPlaceholder(e.cpmlProfile, e.placeholder));
  bindGlStorageBuffer(kAuxiliaryIn, orPlaceholder(e.cpmlAuxiliary[0], e.placeholder));
  // The auxiliary pair is used by Prepare only: the iteration buffers take over bindings 4 and 5
  // afterwards. The electric pass then reads the half written here.
  bindGlStorageBuffer(kAuxiliaryOut, orPlaceholder(e.cpmlAuxiliary[1], e.placeholder));
  // The iterations start from x = 0 with no previous correction.
  clearGlBuffer(e.tensorIteration[0]);
  dispatchCells(study.cells);

  useGlProgram(e.iterateKernel);
  bindGlUniformBuffer(kIterationConstants, e.iterationConstants);
  // p is the buffer holding the newest iterate. With three weights the passes go 0 to 1, 1 to 0
  // and 0 to 1, leaving p = 1. Only buffer 0 needs clearing beforehand, because buffer 1 is
  // written before it is read.
  size_t p = 0;
  for (const glm::vec2 w : chebyshevWeights(e.couplingRatio, e.iterationCount)) {
    const IterationConstants weights{w.x, w.y, {}};
    // One small buffer serves all iterations and is rewritten before each dispatch, so each pass
    // runs with its own pair of weights.
    updateGlBuffer(e.iterationConstants, 0, sizeof weights, &weights);
    bindGlStorageBuffer(kIterationIn, e.tensorIteration[p]);
    bindGlStorageBuffer(kIterationOut, e.tensorIteration[1 - p]);
    dispatchCells(study.cells);
    p = 1 - p;
  }

  useGlProgram(e.finishKernel);
  bindGlImage(kStateOut, e.electromagneticState[1], GlAccess::write);
  // The polarization output shares binding 2 with the work buffer, so it can be bound only now
  // that the iterations are done with that buffer. The index is not flipped here;
  // stepElectromagnetic does that for both kinds of solve.
  bindGlStorageBuffer(kPolarizationOut, orPlaceholder(e.polarization[1 - d], e.placeholder));
  bindGlStorageBuffer(kIterationIn, e.tensorIteration[p]);
  dispatchCells(study.cells);
}

// Advances one full step in two passes: state 0 to state 1 for the half step, then state 1 back to
// state 0. The complete state therefore ends in texture 0 after each step, and no index is needed
// for this pair.
void stepElectromagnetic(FieldGlEngine& e, FieldStepper& s) {
  using namespace field_binding;
  const FieldStudy& study = s.study;
  bindGlUniformBuffer(kElectromagneticConstants, e.electromagneticConstants);
  const bool poles = study.debyePoles > 0;
  // Captures by reference and reads polarizationIndex when called, so a flip between the two calls
  // changes what the second one binds.
  auto bindCommon = [&](const GlTexture& in, const GlTexture& out) {
    bindGlImage(kStateIn, in, GlAccess::read);
    bindGlImage(kScalarCoefficients, s.scalarCoefficients, GlAccess::read);
    bindGlImage(kGradedAbsorber, e.gradedAbsorber, GlAccess::read);
    bindGlImage(kStateOut, out, GlAccess::write);
    bindGlStorageBuffer(kStrengths, orPlaceholder(e.debyeStrength, e.placeholder));
    // With index 0, buffer 0 is read and buffer 1 written. In TE the index flips before the
    // electric pass, which then reads the fresh buffer 1. In TM the flip waits until the electric
    // pass has written buffer 1. Either way there is one flip per step, and none without poles.
    bindGlStorageBuffer(kPolarizationIn,
                        orPlaceholder(e.polarization[size_t(e.polarizationIndex)], e.placeholder));
    bindGlStorageBuffer(
        kPolarizationOut,
        orPlaceholder(e.polarization[size_t(1 - e.polarizationIndex)], e.placeholder));
    bindGlStorageBuffer(kCpmlProfile, orPlaceholder(e.cpmlProfile, e.placeholder));
    bindGlStorageBuffer(kElectricCoefficients,
                        orPlaceholder(e.electricCoefficients, e.placeholder));
    bindGlStorageBuffer(kTmFactors, orPlaceholder(e.tmFactors, e.placeholder));
  };
  const GlTexture& a = e.electromagneticState[0];
  const GlTexture& b = e.electromagneticState[1];
  if (study.tensorCoupling) {
    solveTensorCoupling(e, s);
  } else {
    useGlProgram(e.magneticKernel);
    bindCommon(a, b);
    bindGlStorageBuffer(kAuxiliaryIn, orPlaceholder(e.cpmlAuxiliary[0], e.placeholder));
    bindGlStorageBuffer(kAuxiliaryOut, orPlaceholder(e.cpmlAuxiliary[1], e.placeholder));
    dispatchCells(study.cells);
  }
  // The faces carry the poles in TE, the out-of-plane field in TM.
  if (poles && study.transverseElectric) e.polarizationIndex = 1 - e.polarizationIndex;
  useGlProgram(e.electricKernel);
  // The full set is bound again because the tensor solve leaves other buffers at bindings 2, 4, 5
  // and 7.
  bindCommon(b, a);
  bindGlImage(kScalarOut, s.scalarField[0], GlAccess::write);
  // The reverse of the first pass: auxiliaries go 0 to 1, then 1 to 0, so the newest are back in
  // buffer 0 when the next step starts.
  bindGlStorageBuffer(kAuxiliaryIn, orPlaceholder(e.cpmlAuxiliary[1], e.placeholder));
  bindGlStorageBuffer(kAuxiliaryOut, orPlaceholder(e.cpmlAuxiliary[0], e.placeholder));
  dispatchCells(study.cells);
  if (poles && !study.transverseElectric) e.polarizationIndex = 1 - e.polarizationIndex;
  // The electric pass always writes the scalar texture 0, so the index that colouring and
  // readbacks follow has to point there.
  s.scalarIndex = 0;
}

}  // namespace

void checkFieldGl(uint32_t glError) {
  if (glError != kGlNoError) throw makeGpuError(glError, glResetStatus(), kFieldGlOperation);
}

// Loads on first use and returns at once afterwards, so it can be called before each use. The
// profile string is only a lookup key and must equal the table row's text.
void ensureFieldGlProgram(GlProgram& program, const char* file, const char* entry) {
  if (program) return;
  const std::vector<std::uint8_t> spirv = loadEmbeddedShader(file, entry, "cs_5_0");
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  program = createGlProgram(code);
  checkFieldGl(takeGlError());
}

GlTexture createFieldTexture(int32_t n, GlFormat format) {
  GlTexture texture = createGlTexture2d(n, n, format);
  checkFieldGl(takeGlError());
  return texture;
}

// With tau = 2 and dt = 1 the decay is 3 / 5 = 0.6 and the drive 1 / 5 = 0.2; decay + 2 x drive is
// 1 for any tau. The poles fill the lanes of a vec4, so a study may have at most four, and unused
// lanes stay zero.
ElectromagneticConstants electromagneticConstants(const FieldStudy& study) {
  ElectromagneticConstants c;
  const float dt = study.dt;
  for (int32_t l = 0; l < study.debyePoles; ++l) {
    const float tau = study.debyeTau[l];
    c.poleDecay[l] = (2.0f * tau - dt) / (2.0f * tau + dt);
    c.poleDrive[l] = dt / (2.0f * tau + dt);
    c.poleTau[l] = tau;
  }
  c.poleCount = study.debyePoles;
  c.tensorCoupling = study.tensorCoupling ? 1.0f : 0.0f;
  return c;
}

FieldConstants stepConstants(const FieldStudy& study, uint64_t n, bool electromagnetic) {
  FieldConstants c;
  c.cells = study.cells;
  // Sources past the eighth are left out, since the uniform block has room for kMaxFieldSources
  // only.
  c.sourceCount = int32_t(std::min<size_t>(study.sources.size(), kMaxFieldSources));
  c.transverse = study.transverseElectric ? 1.0f : 0.0f;
  c.convolution = study.convolutionPml ? 1.0f : 0.0f;
  const float cx = kSpeedOfLightMPerNsF * study.dt / study.dx;
  const float cy = kSpeedOfLightMPerNsF * study.dt / study.dy;
  if (electromagnetic) {
    c.courantX = cx;
    c.courantY = cy;
    c.timeStep = study.dt;
    c.sourceCoefficient = study.sourceScale * study.dt / (study.dx * study.dy);
  } else {
    // The scalar wave equation is second order in time, so it takes squared Courant numbers and dt
    // squared in the source term: a ratio of 0.5 is stored as 0.25. timeStep stays zero in this
    // branch.
    c.courantX = cx * cx;
    c.courantY = cy * cy;
    c.sourceCoefficient = kScalarSourceScale * (study.dt * study.dt) / (study.dx * study.dy);
  }
  // Slots without a source keep this neutral shape; the loop replaces only the first sourceCount
  // entries.
  c.shapes.fill({1.0f, 1.0f, 1.0f, 0.0f});
  for (int32_t j = 0; j < c.sourceCount; ++j) {
    const glm::vec4 s = study.sources[size_t(j)];
    // The study's z component is not passed on: its lane carries the signal of step n, which is
    // why the block must be rebuilt for each step.
    c.sources[size_t(j)] = {s.x, s.y, study.sourceSignal(j, int64_t(n)), s.w};
    c.shapes[size_t(j)] = study.sourceShapes[size_t(j)];
  }
  return c;
}

// Must run before the first step, colour pass or sample, because the placeholder and the field
// constants buffer are created nowhere else in this engine.
void loadFieldGlKernels(FieldGlEngine& e) {
  if (!e.placeholder) e.placeholder = recordBuffer(kRecordBytes);
  if (!e.fieldConstants) e.fieldConstants = recordBuffer(sizeof(FieldConstants));
  ensureFieldGlProgram(e.stepKernel, "shaders/field.glsl", "Step");
  ensureFieldGlProgram(e.colorizeKernel, "shaders/field.glsl", "Colorize");
}

// Emptying the state pair is also what makes configureFieldGlEngine create the textures and the
// absorber again. The polarization and CPML buffers are not listed because that function replaces
// them each time.
void releaseFieldGlGridResources(FieldGlEngine& e) {
  e.electromagneticState = {};
  e.gradedAbsorber = {};
  e.tensorWork = {};
  e.diagnostics = {};
}

void configureFieldGlEngine(FieldGlEngine& e, const FieldStepper& s) {
  const FieldStudy& study = s.study;
  const int32_t n = study.cells;
  const size_t cells = size_t(n) * size_t(n);
  ensureFieldGlProgram(e.electricKernel, "shaders/electromagnetic.glsl", "Electric");
  ensureFieldGlProgram(e.magneticKernel, "shaders/electromagnetic.glsl", "Magnetic");
  // Textures of the right width are reused with their old contents, so resetFieldGlEngine has to
  // run before stepping.
  if (!e.electromagneticState[0] || e.electromagneticState[0].width != n) {
    e.electromagneticState = {createFieldTexture(n, GlFormat::rgba32f),
                              createFieldTexture(n, GlFormat::rgba32f)};
    e.gradedAbsorber = createFieldTexture(n, GlFormat::rgba32f);
  }
  if (!e.electromagneticConstants)
    e.electromagneticConstants = recordBuffer(sizeof(ElectromagneticConstants));
  const ElectromagneticConstants constants = electromagneticConstants(study);
  updateGlBuffer(e.electromagneticConstants, 0, sizeof constants, &constants);

  // Old buffers go before new ones are made, so both sets never occupy memory together. A feature
  // the study lacks leaves its buffer empty, which orPlaceholder and the reset test for.
  e.debyeStrength = {};
  e.polarization = {};
  e.cpmlProfile = {};
  e.cpmlAuxiliary = {};
  e.electricCoefficients = {};
  if (study.debyePoles > 0) {
    e.debyeStrength = recordBuffer(cells * kRecordBytes, study.debyeStrength.data());
    // One record per cell and pole: 512 x 512 cells with 2 poles take 8,388,608 bytes, for each of
    // the two buffers.
    const size_t bytes = cells * size_t(study.debyePoles) * kRecordBytes;
    e.polarization = {recordBuffer(bytes), recordBuffer(bytes)};
  }
  e.electricCoefficients = recordBuffer(cells * kRecordBytes, study.electricCoefficients.data());
  if (study.convolutionPml) {
    e.cpmlProfile = recordBuffer(cells * sizeof(CpmlCoefficients), study.cpml.data());
    e.cpmlAuxiliary = {recordBuffer(cells * kRecordBytes), recordBuffer(cells * kRecordBytes)};
  }
  configureTensorCoupling(e, study);
  // The same profile feeds the absorber texture and the TM factors, so the two describe the same
  // absorbing layer.
  const std::vector<glm::vec4> profile = pmlDampingProfile(study, true, study.pmlFraction);
  uploadGlTexture(e.gradedAbsorber, profile.data());
  checkFieldGl(takeGlError());
  std::vector<glm::vec4> factors;
  // A TE study leaves this empty, so tmFactors stays empty too and the kernels get the
  // placeholder.
  if (!study.transverseElectric) factors = tmUpdateFactors(study, profile);
  e.tmFactors = {};
  if (!factors.empty()) e.tmFactors = recordBuffer(cells * kRecordBytes, factors.data());
}

// The scalar textures, scalarIndex and stepCount are left to the caller. The tensor iterates need
// no clearing here because each solve clears its own start.
void resetFieldGlEngine(FieldGlEngine& e, const FieldStepper& s) {
  if (s.electromagnetic) {
    for (const GlTexture& t : e.electromagneticState) clearGlTexture(t);
  }
  for (const GlBuffer& b : e.polarization) {
    if (b) clearGlBuffer(b);
  }
  for (const GlBuffer& b : e.cpmlAuxiliary) {
    if (b) clearGlBuffer(b);
  }
  e.polarizationIndex = 0;
}

void stepFieldGlEngine(FieldGlEngine& e, FieldStepper& s) {
  // The constants are uploaded for each step, both for the new source signals and because
  // colouring and readbacks write their own values into the same buffer.
  const FieldConstants constants = stepConstants(s.study, s.stepCount, s.electromagnetic);
  updateGlBuffer(e.fieldConstants, 0, sizeof constants, &constants);
  bindGlUniformBuffer(field_binding::kFieldConstants, e.fieldConstants);
  if (s.electromagnetic) {
    stepElectromagnetic(e, s);
    return;
  }
  useGlProgram(e.stepKernel);
  bindGlImage(field_binding::kScalarIn, s.scalarField[size_t(s.scalarIndex)], GlAccess::read);
  bindGlImage(field_binding::kScalarCoefficients, s.scalarCoefficients, GlAccess::read);
  bindGlImage(field_binding::kScalarOut, s.scalarField[size_t(1 - s.scalarIndex)],
              GlAccess::write);
  dispatchCells(s.study.cells);
  // Flipped after the dispatch, so scalarIndex names the texture just written, and the next step
  // reads it.
  s.scalarIndex = 1 - s.scalarIndex;
}

void colorizeFieldGlEngine(FieldGlEngine& e, const FieldStepper& s, const FieldSettings& settings) {
  // Fills only what the colour pass uses; sources and Courant numbers stay zero, which is harmless
  // because the next step uploads a full block.
  FieldConstants c;
  c.cells = s.study.cells;
  c.contrast = settings.contrast;
  c.extra0 = settings.bandWidth;
  c.extra1 = settings.saturation;
  c.extra2 = settings.monochrome ? 1.0f : 0.0f;
  c.shapes.fill({1.0f, 1.0f, 1.0f, 0.0f});
  updateGlBuffer(e.fieldConstants, 0, sizeof c, &c);
  bindGlUniformBuffer(field_binding::kFieldConstants, e.fieldConstants);
  useGlProgram(e.colorizeKernel);
  bindGlImage(field_binding::kScalarIn, s.scalarField[size_t(s.scalarIndex)], GlAccess::read);
  bindGlImage(field_binding::kColourOut, s.colour, GlAccess::write);
  dispatchGlCompute(groups(s.study.cells), groups(s.study.cells), 1);
  // The colour is sampled by the views and copied by readbacks.
  glBarrier(kStepBarrier | gl_barrier::kTextureFetch | gl_barrier::kTextureUpdate);
  checkFieldGl(takeGlError());
}

}  // namespace pelk
