// What leaves a running 2D field: probes, measurement samples, diagnostics, state readbacks and
// the surface drawn in the 3D scene.
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "field2d/field_diagnostics.hpp"
#include "field2d/field_readout.hpp"
#include "render/embedded_shaders.hpp"
#include "render/field_gpu.hpp"

namespace pelk {
namespace {

// Readbacks copy what the kernels wrote.
constexpr unsigned kReadbackBarrier =
    gl_barrier::kTextureUpdate | gl_barrier::kBufferUpdate | gl_barrier::kPixelBuffer;
// Two probes of four texels each: corner c of probe k goes to texel 4 * k + c, so corner 2 of the
// second probe is texel 6.
constexpr int32_t kProbeStagingTexels = 8;

template <typename T>
std::vector<T> readTexture(const GlTexture& texture) {
  // Image writes from the kernels are only guaranteed to reach the copy once this barrier has been
  // issued.
  glBarrier(kReadbackBarrier);
  const std::vector<std::uint8_t> bytes = readGlTexture(texture);
  checkFieldGpu(takeGlError());
  // The division drops trailing bytes that do not fill a whole T, and the copy below is bounded by
  // the rounded size.
  std::vector<T> out(bytes.size() / sizeof(T));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

void loadKernel(GlProgram& program, const char* file, const char* entry) {
  // Each program is built on first use and then kept, so callers can ask for it before every
  // dispatch.
  if (program) return;
  const std::vector<std::uint8_t> spirv = loadEmbeddedShader(file, entry, "cs_5_0");
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  program = createGlProgram(code);
  checkFieldGpu(takeGlError());
}

}  // namespace

// Copies just the eight texels around the two probes into a small staging texture, reads that back
// and does the interpolation on the CPU, so the cost does not grow with the grid.
glm::vec2 FieldGpu::readProbes(glm::vec2 a, glm::vec2 b) {
  if (!configured) return {0.0f, 0.0f};
  if (engine == ComputeEngine::cpu) return readProbesOnCpu(a, b);
  if (!probeStaging) {
    probeStaging = createGlTexture2d(kProbeStagingTexels, 1, GlFormat::rg32f);
    checkFieldGpu(takeGlError());
  }
  const ProbeTexels probes[2] = {probeTexels(study, a), probeTexels(study, b)};
  glBarrier(kReadbackBarrier);
  const GlTexture& field = scalarField[size_t(scalarIndex)];
  for (int k = 0; k < 2; ++k) {
    // A probe outside the study copies nothing, so its four staging texels hold nothing usable.
    // The summing loop has to skip the same probe.
    if (!probes[k].inside) continue;
    for (int c = 0; c < 4; ++c) {
      copyGlTexels(field, probes[k].column[c], probes[k].row[c], probeStaging, 4 * k + c, 0, 1, 1);
    }
  }
  const std::vector<glm::vec2> texels = readTexture<glm::vec2>(probeStaging);
  // The single value fills both components, so a probe that is skipped below stays NaN.
  glm::vec2 out{std::numeric_limits<float>::quiet_NaN()};
  for (int k = 0; k < 2; ++k) {
    if (!probes[k].inside) continue;
    float sum = 0.0f;
    // Weighted sum of the first channel at the four corners: values 1, 2, 3, 4 with weights of
    // 0.25 each give 2.5.
    for (int c = 0; c < 4; ++c) sum += probes[k].weight[c] * texels[size_t(4 * k + c)].x;
    out[k] = sum;
  }
  return out;
}

std::vector<glm::vec4> FieldGpu::gatherSamples(const std::vector<glm::vec2>& points) {
  // Checked before anything else, so too many points throw even when the field is not configured
  // or is scalar.
  if (points.size() > kMaxFieldSamplePoints) {
    throw std::runtime_error("Too many field measurement points");
  }
  if (!configured || !electromagnetic || points.empty()) return {};
  std::vector<glm::vec2> cellPoints;
  cellPoints.reserve(points.size());
  // Both engines sample at these cell coordinates, so the plan-to-cell conversion is done once,
  // ahead of the branch.
  for (glm::vec2 p : points) cellPoints.push_back(sampleCellCoordinates(study, p));
  if (engine == ComputeEngine::cpu) {
    std::vector<glm::vec4> out;
    out.reserve(points.size());
    for (glm::vec2 uv : cellPoints) out.push_back(gatherFieldSample(study, cpu.state, uv));
    return out;
  }
  loadKernel(gatherKernel, "shaders/field_samples.glsl", "Gather");
  // The buffers fit the point count exactly. The count is zeroed before they are created and set
  // again only after the GL check: if that throws, the count stays 0, which no non-empty request
  // matches, and the next call allocates again.
  if (points.size() != samplePointCount || !samplePoints) {
    samplePoints = {};
    samples = {};
    samplePointCount = 0;
    samplePoints = createGlBuffer(points.size() * sizeof(glm::vec2));
    samples = createGlBuffer(points.size() * sizeof(glm::vec4));
    checkFieldGpu(takeGlError());
    samplePointCount = points.size();
  }
  updateGlBuffer(samplePoints, 0, cellPoints.size() * sizeof(glm::vec2), cellPoints.data());
  FieldConstants c;
  c.cells = study.cells;
  // diagnose fills this same constants buffer with other values, so it is rewritten before each
  // dispatch.
  updateGlBuffer(fieldConstants, 0, sizeof c, &c);
  bindGlUniformBuffer(field_binding::kFieldConstants, fieldConstants);
  useGlProgram(gatherKernel);
  bindGlImage(field_binding::kStateIn, electromagneticState[0], GlAccess::read);
  bindGlStorageBuffer(field_binding::kSamplePoints, samplePoints);
  bindGlStorageBuffer(field_binding::kSamples, samples);
  // Rounds up so that a partly filled last group still runs: with groups of 64, 65 points give (65
  // + 63) / 64 = 2 groups.
  dispatchGlCompute(unsigned((points.size() + kSampleGroupSize - 1) / kSampleGroupSize), 1, 1);
  glBarrier(kReadbackBarrier);
  std::vector<glm::vec4> out(points.size());
  readGlBuffer(samples, 0, out.size() * sizeof(glm::vec4), out.data());
  checkFieldGpu(takeGlError());
  return out;
}

std::vector<DiagnosticTile> FieldGpu::diagnose() {
  // Before the first step there is no step stepCount - 1 to build the constants from.
  if (!configured || !electromagnetic || stepCount == 0) return {};
  if (engine == ComputeEngine::cpu) return diagnoseOnCpu();
  using namespace field_binding;
  loadKernel(diagnoseKernel, "shaders/diagnostics.glsl", "Diagnose");
  const int32_t n = study.cells;
  // Rounds up so that cells beyond the last full tile get a record too: with tiles of 16, 100
  // cells give 115 / 16 = 7 tiles per side and 49 records.
  const unsigned tiles = unsigned((n + kDiagnosticTileCells - 1) / kDiagnosticTileCells);
  const size_t bytes = size_t(tiles) * tiles * sizeof(DiagnosticTile);
  // The buffer size depends only on the tile count, so a study with as many tiles reuses it.
  // Otherwise the old buffer is released before the new one is made.
  if (diagnostics.bytes != bytes) {
    diagnostics = {};
    diagnostics = createGlBuffer(bytes);
    checkFieldGpu(takeGlError());
  }
  // Steps count from 0, so after stepCount steps the last one taken has index stepCount - 1.
  FieldConstants c = stepConstants(study, stepCount - 1, true);
  // These three assignments replace what stepConstants put there: for this kernel, convolution
  // carries the PML fraction and the extras carry dx and dy.
  c.convolution = study.pmlFraction;
  c.extra0 = study.dx;
  c.extra1 = study.dy;
  updateGlBuffer(fieldConstants, 0, sizeof c, &c);
  bindGlUniformBuffer(kFieldConstants, fieldConstants);
  bindGlUniformBuffer(kElectromagneticConstants, electromagneticConstants);
  useGlProgram(diagnoseKernel);
  bindGlImage(kStateIn, electromagneticState[0], GlAccess::read);
  bindGlImage(kScalarCoefficients, scalarCoefficients, GlAccess::read);
  bindGlImage(kSecondState, electromagneticState[1], GlAccess::read);
  // Stands in for buffers the study does not have, so that each storage binding still gets a
  // buffer.
  const GlBuffer& none = placeholder;
  bindGlStorageBuffer(kStrengths, debyeStrength ? debyeStrength : none);
  // The pair swaps roles through polarizationIndex: the indexed buffer is bound as input, the
  // other as output. Testing the first one decides for both.
  bindGlStorageBuffer(kPolarizationIn, polarization[0] ? polarization[size_t(polarizationIndex)] : none);
  bindGlStorageBuffer(kPolarizationOut,
                      polarization[0] ? polarization[size_t(1 - polarizationIndex)] : none);
  bindGlStorageBuffer(kTiles, diagnostics);
  bindGlStorageBuffer(kElectricCoefficients, electricCoefficients);
  bindGlStorageBuffer(kPermittivity, permittivity ? permittivity : none);
  // One work group per tile.
  dispatchGlCompute(tiles, tiles, 1);
  glBarrier(kReadbackBarrier | gl_barrier::kStorageBuffer);
  std::vector<DiagnosticTile> out(size_t(tiles) * tiles);
  readGlBuffer(diagnostics, 0, bytes, out.data());
  checkFieldGpu(takeGlError());
  return out;
}

std::vector<glm::vec2> FieldGpu::readScalarState() {
  if (!configured) return {};
  if (engine == ComputeEngine::cpu) {
    const size_t cells = size_t(study.cells) * size_t(study.cells);
    std::vector<glm::vec2> out(cells);
    for (size_t k = 0; k < cells; ++k) {
      // An electromagnetic cell reports the sum of its two parts: a = 0.5 and b = 0.25 give (0.75,
      // 0).
      out[k] = electromagnetic ? glm::vec2(cpu.state.a[k] + cpu.state.b[k], 0.0f)
                               : glm::vec2(cpu.scalar.u[k], cpu.scalar.v[k]);
    }
    return out;
  }
  return readTexture<glm::vec2>(scalarField[size_t(scalarIndex)]);
}

std::vector<glm::vec4> FieldGpu::readElectromagneticState() {
  // Throws in scalar mode, where gatherSamples and diagnose return an empty result.
  if (!electromagnetic) throw std::runtime_error("EM state unavailable in scalar mode");
  if (engine == ComputeEngine::cpu) {
    std::vector<glm::vec4> out(cpu.state.a.size());
    for (size_t k = 0; k < out.size(); ++k) {
      out[k] = {cpu.state.a[k], cpu.state.b[k], cpu.state.p[k], cpu.state.q[k]};
    }
    return out;
  }
  return readTexture<glm::vec4>(electromagneticState[0]);
}

void FieldGpu::drawSurface(const GlBuffer& camera, const GlSampler& sampler,
                           const FieldSettings& display, float baseHeight) {
  if (!configured) return;
  using namespace field_binding;
  uploadScalarField();
  const SurfaceConstants c{study.regionMin, study.regionMax, baseHeight,
                           display.raised ? display.relief : 0.0f, display.contrast,
                           display.opacity};
  updateGlBuffer(surfaceConstants, 0, sizeof c, &c);
  glBarrier(gl_barrier::kTextureFetch);
  bindGlUniformBuffer(kCameraConstants, camera);
  bindGlUniformBuffer(kSurfaceConstants, surfaceConstants);
  for (unsigned unit : {kSurfaceField, kSurfaceColour, kSurfaceCoefficients}) {
    bindGlSampler(unit, sampler);
  }
  bindGlTexture(kSurfaceField, scalarField[size_t(scalarIndex)]);
  bindGlTexture(kSurfaceColour, colour);
  bindGlTexture(kSurfaceCoefficients, scalarCoefficients);
  bindGlVertexArray(emptyInput);
  // The exact comparison holds because relief is assigned a literal 0 when the surface is not
  // raised.
  const bool flat = c.relief == 0.0f;
  useGlProgram(flat ? flatSurfaceProgram : surfaceProgram);
  applyGlBlend(blend);
  drawGlTriangles(0, flat ? kFlatSurfaceVertices : kSurfaceVertices);
  const GlSampler none;
  // A bound sampler object overrides the texture's own sampling parameters, so both are cleared or
  // they would carry over to whatever uses these units next.
  for (unsigned unit : {kSurfaceField, kSurfaceColour, kSurfaceCoefficients}) {
    unbindGlTexture(unit);
    bindGlSampler(unit, none);
  }
  applyGlBlend({});
  checkFieldGpu(takeGlError());
}

}  // namespace pelk
