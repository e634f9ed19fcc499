// The 2D field's configuration: the study, its textures, buffers and kernels, and the reset.
#include "render/field_gpu.hpp"

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_stepping.hpp"
#include "model/physical_constants.hpp"
#include "render/embedded_programs.hpp"
#include "render/embedded_shaders.hpp"
#include "render/gpu_error.hpp"

namespace pelk {
namespace {

constexpr size_t kRecordBytes = 16;

// The table lookup comes before any GL call, so a shader absent from the build throws without
// touching GL state.
GlProgram computeProgram(const char* file, const char* entry) {
  const std::vector<std::uint8_t> spirv = loadEmbeddedShader(file, entry, "cs_5_0");
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  GlProgram program = createGlProgram(code);
  checkFieldGpu(takeGlError());
  return program;
}

// The assignment happens only after computeProgram has succeeded, so a failure leaves the program
// empty and the next configure tries again.
void ensureProgram(GlProgram& program, const char* file, const char* entry) {
  if (!program) program = computeProgram(file, entry);
}

GlBuffer recordBuffer(size_t bytes, const void* data = nullptr) {
  GlBuffer buffer = createGlBuffer(bytes, data);
  checkFieldGpu(takeGlError());
  return buffer;
}

GlTexture fieldTexture(int32_t n, GlFormat format) {
  GlTexture texture = createGlTexture2d(n, n, format);
  checkFieldGpu(takeGlError());
  return texture;
}

}  // namespace

void checkFieldGpu(uint32_t glError) {
  if (glError != kGlNoError) throw makeGpuError(glError, glResetStatus(), kFieldGpuOperation);
}

ElectromagneticConstants electromagneticConstants(const FieldStudy& study) {
  ElectromagneticConstants c;
  const float dt = study.dt;
  for (int32_t l = 0; l < study.debyePoles; ++l) {
    const float tau = study.debyeTau[l];
    // At dt = 2 tau the decay is 0 and the drive 0.5; a longer step makes the decay negative, so
    // the old polarization enters with its sign reversed.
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
  // The clamp keeps the loop below inside the fixed arrays: ten sources in the study give a count
  // of 8.
  c.sourceCount = int32_t(std::min<size_t>(study.sources.size(), kMaxFieldSources));
  c.transverse = study.transverseElectric ? 1.0f : 0.0f;
  c.convolution = study.convolutionPml ? 1.0f : 0.0f;
  const float cx = kSpeedOfLightMPerNsF * study.dt / study.dx;
  const float cy = kSpeedOfLightMPerNsF * study.dt / study.dy;
  if (electromagnetic) {
    c.courantX = cx;
    c.courantY = cy;
    c.timeStep = study.dt;
    // The electromagnetic source scales with dt over the cell area and takes its scale from the
    // study; the scalar one uses dt squared and a fixed constant.
    c.sourceCoefficient = study.sourceScale * study.dt / (study.dx * study.dy);
  } else {
    c.courantX = cx * cx;
    c.courantY = cy * cy;
    c.sourceCoefficient = kScalarSourceScale * (study.dt * study.dt) / (study.dx * study.dy);
  }
  c.shapes.fill({1.0f, 1.0f, 1.0f, 0.0f});
  for (int32_t j = 0; j < c.sourceCount; ++j) {
    const glm::vec4 s = study.sources[size_t(j)];
    c.sources[size_t(j)] = {s.x, s.y, study.sourceSignal(j, int64_t(n)), s.w};
    c.shapes[size_t(j)] = study.sourceShapes[size_t(j)];
  }
  return c;
}

FieldGpu::FieldGpu() {
  // Straight alpha: colour = source x alpha + destination x (1 - alpha), alpha = source.
  using Factor = GlBlendState::Factor;
  // A source of 0.8 with alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5. The last two factors apply to
  // alpha alone and replace what was there.
  blend = {true, Factor::sourceAlpha, Factor::oneMinusSourceAlpha, Factor::one, Factor::zero};
}

// Only records the context and the engine choice. It has to come before configure, whose shader
// setup depends on both.
void FieldGpu::attach(GlContext* d, ComputeEngine e) {
  device = d;
  engine = e;
}

// Returns false when the study is unchanged, leaving the running field as it is, and true when it
// was rebuilt and restarted from zero. The region is resolved first so that the hash and the study
// are built from the same bounds.
bool FieldGpu::configure(const Project& project, glm::vec2 planMin, glm::vec2 planMax,
                         const FieldSettings& settings) {
  const FieldRegion region = fieldStudyRegion(project, planMin, planMax, settings);
  const uint64_t hash = fieldStudyHash(project, region.min, region.max, settings);
  // The flag is tested along with the hash because a failed attempt resets the hash to 0, which
  // alone could not be told from a real hash of 0.
  if (configured && hash == configurationHash) return false;
  try {
    createShaders();
    study = buildFieldStudy(project, region.min, region.max, settings);
    const int32_t n = study.cells;
    // One width stands for all grid textures, since they are created together. The old ones are
    // released before the new ones are allocated, which keeps peak memory down when the grid
    // grows.
    if (!scalarField[0] || scalarField[0].width != n) {
      scalarField = {};
      scalarCoefficients = {};
      colour = {};
      electromagneticState = {};
      gradedAbsorber = {};
      tensorWork = {};
      diagnostics = {};
      scalarField = {fieldTexture(n, GlFormat::rg32f), fieldTexture(n, GlFormat::rg32f)};
      scalarCoefficients = fieldTexture(n, GlFormat::rg32f);
      colour = fieldTexture(n, GlFormat::rgba8);
      // Gives the new texture defined contents until the first colour pass writes it.
      clearGlTexture(colour);
    }
    // Uploaded even when the textures are reused: the materials can change while the grid size
    // stays the same.
    uploadGlTexture(scalarCoefficients, study.scalarCoefficients.data());
    checkFieldGpu(takeGlError());
    electromagnetic = settings.electromagnetic;
    if (electromagnetic) configureElectromagnetic();
  } catch (...) {
    // Part of the state may belong to the new study: nothing may run on it, and the next call
    // rebuilds whatever it is given.
    configured = false;
    configurationHash = 0;
    coloured.reset();
    throw;
  }
  // Recorded only once the whole setup has succeeded. The flag must be set before reset, which
  // returns at once on an unconfigured field.
  configurationHash = hash;
  configured = true;
  reset();
  return true;
}

// Runs on each rebuild, but creates things only once. The surface programs serve both engines,
// while the step and colour kernels are built for the GPU engine alone.
void FieldGpu::createShaders() {
  if (!placeholder) placeholder = recordBuffer(kRecordBytes);
  if (!surfaceProgram) {
    surfaceProgram = takeEmbeddedProgram(device, kFieldSurfaceProgram);
    checkFieldGpu(takeGlError());
    flatSurfaceProgram = takeEmbeddedProgram(device, kFlatFieldSurfaceProgram);
    checkFieldGpu(takeGlError());
    emptyInput = createGlVertexArray({});
    checkFieldGpu(takeGlError());
    fieldConstants = recordBuffer(sizeof(FieldConstants));
    surfaceConstants = recordBuffer(sizeof(SurfaceConstants));
  }
  if (engine == ComputeEngine::gpu) {
    ensureProgram(stepKernel, "shaders/field.glsl", "Step");
    ensureProgram(colorizeKernel, "shaders/field.glsl", "Colorize");
  }
}

// The state textures, absorber and constants exist for both engines. The per-cell storage buffers
// are filled for the GPU engine only, and the CPU engine is handed its profile and factors at the
// end.
void FieldGpu::configureElectromagnetic() {
  const int32_t n = study.cells;
  const size_t cells = size_t(n) * size_t(n);
  if (engine == ComputeEngine::gpu) {
    ensureProgram(electricKernel, "shaders/electromagnetic.glsl", "Electric");
    ensureProgram(magneticKernel, "shaders/electromagnetic.glsl", "Magnetic");
  }
  if (!electromagneticState[0] || electromagneticState[0].width != n) {
    electromagneticState = {fieldTexture(n, GlFormat::rgba32f), fieldTexture(n, GlFormat::rgba32f)};
    gradedAbsorber = fieldTexture(n, GlFormat::rgba32f);
  }
  if (!electromagneticConstants) electromagneticConstants = recordBuffer(sizeof(ElectromagneticConstants));
  // The qualifier is needed because the member buffer of the same name hides the free function
  // here.
  const ElectromagneticConstants constants = pelk::electromagneticConstants(study);
  updateGlBuffer(electromagneticConstants, 0, sizeof constants, &constants);

  // Cleared for either engine, so a study without poles or CPML leaves empty buffers, which reset
  // then skips.
  debyeStrength = {};
  polarization = {};
  cpmlProfile = {};
  cpmlAuxiliary = {};
  electricCoefficients = {};
  if (engine == ComputeEngine::gpu) {
    if (study.debyePoles > 0) {
      debyeStrength = recordBuffer(cells * kRecordBytes, study.debyeStrength.data());
      const size_t bytes = cells * size_t(study.debyePoles) * kRecordBytes;
      polarization = {recordBuffer(bytes), recordBuffer(bytes)};
    }
    electricCoefficients = recordBuffer(cells * kRecordBytes, study.electricCoefficients.data());
    if (study.convolutionPml) {
      cpmlProfile = recordBuffer(cells * sizeof(CpmlCoefficients), study.cpml.data());
      cpmlAuxiliary = {recordBuffer(cells * kRecordBytes), recordBuffer(cells * kRecordBytes)};
    }
  }
  configureTensorCoupling();
  // Computed once and shared by the texture, the TM factors and the CPU engine, so they agree on
  // the damping.
  const std::vector<glm::vec4> profile = pmlDampingProfile(study, true, study.pmlFraction);
  uploadGlTexture(gradedAbsorber, profile.data());
  checkFieldGpu(takeGlError());
  std::vector<glm::vec4> factors;
  if (!study.transverseElectric) factors = tmUpdateFactors(study, profile);
  tmFactors = {};
  if (engine == ComputeEngine::gpu && !factors.empty())
    tmFactors = recordBuffer(cells * kRecordBytes, factors.data());
  if (engine == ComputeEngine::cpu) {
    cpu.graded = profile;
    // Moved rather than copied, so this must remain the last use of the factors. In TE it hands
    // over an empty vector, which replaces any left from a TM study.
    cpu.tmFactors = std::move(factors);
  }
}

void FieldGpu::configureTensorCoupling() {
  permittivity = {};
  tensorWork = {};
  tensorIteration = {};
  iterationCount = 0;
  couplingRatio = 0.0;
  if (!study.tensorCoupling) return;
  couplingRatio = tensorCouplingRatio(study);
  iterationCount = chebyshevIterationCount(couplingRatio);
  // The CPU engine needs no kernels or buffers, but the ratio and the iteration count above are
  // set for it as well.
  if (engine == ComputeEngine::cpu) return;
  ensureProgram(prepareKernel, "shaders/tensor_field.glsl", "Prepare");
  ensureProgram(iterateKernel, "shaders/tensor_field.glsl", "Iterate");
  ensureProgram(finishKernel, "shaders/tensor_field.glsl", "Finish");
  if (!iterationConstants) iterationConstants = recordBuffer(sizeof(IterationConstants));
  const size_t cells = size_t(study.cells) * size_t(study.cells);
  permittivity = recordBuffer(cells * kRecordBytes, study.permittivity.data());
  tensorWork = recordBuffer(cells * kRecordBytes);
  tensorIteration = {recordBuffer(cells * kRecordBytes), recordBuffer(cells * kRecordBytes)};
}

// Restarts the field from zero without rebuilding the study. Does nothing until configure has
// succeeded.
void FieldGpu::reset() {
  if (!configured) return;
  // Takes the textures off the units of the surface pass before their contents are cleared.
  for (unsigned unit : {field_binding::kSurfaceField, field_binding::kSurfaceColour,
                        field_binding::kSurfaceCoefficients}) {
    unbindGlTexture(unit);
  }
  // Both halves of each pair are cleared, since the next step may read either one as its past.
  for (const GlTexture& t : scalarField) clearGlTexture(t);
  if (electromagnetic) {
    for (const GlTexture& t : electromagneticState) clearGlTexture(t);
  }
  for (const GlBuffer& b : polarization) {
    if (b) clearGlBuffer(b);
  }
  for (const GlBuffer& b : cpmlAuxiliary) {
    if (b) clearGlBuffer(b);
  }
  checkFieldGpu(takeGlError());
  // The CPU engine keeps field state of its own, which clearing the textures does not reach.
  if (engine == ComputeEngine::cpu) resetFieldCpuEngine(cpu, study, electromagnetic, workerPool());
  scalarIndex = 0;
  polarizationIndex = 0;
  // Goes up with each reset, so a changed value shows that the field was restarted.
  ++generation;
  averageStepMs = 0.0;
  // The source signals are functions of the step number, so they begin again along with the
  // cleared field.
  stepCount = 0;
}

}  // namespace pelk
