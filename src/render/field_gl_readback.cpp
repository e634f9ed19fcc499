// What leaves the 2D field on the GL engine: probes, measurement samples, diagnostics and state
// readbacks.
#include <cstring>
#include <limits>

#include "field2d/field_diagnostics.hpp"
#include "field2d/field_readout.hpp"
#include "render/field_gl_engine.hpp"
#include "render/field_stepper.hpp"

namespace pelk {
namespace {

// Readbacks copy what the kernels wrote.
constexpr unsigned kReadbackBarrier =
    gl_barrier::kTextureUpdate | gl_barrier::kBufferUpdate | gl_barrier::kPixelBuffer;
// Two probes of four texels each, in a single row.
constexpr int32_t kProbeStagingTexels = 8;

// T must match the texel layout: vec2 for rg32f, vec4 for rgba32f. The barrier comes first so that
// the copy sees finished kernel writes, and memcpy turns the raw bytes into T without aliasing
// them.
template <typename T>
std::vector<T> readTexture(const GlTexture& texture) {
  glBarrier(kReadbackBarrier);
  const std::vector<std::uint8_t> bytes = readGlTexture(texture);
  checkFieldGl(takeGlError());
  std::vector<T> out(bytes.size() / sizeof(T));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

}  // namespace

// Copies just the four texels around each probe into a tiny texture and reads that back, so the
// cost does not grow with the grid. The staging texture has a fixed size and outlives changes of
// grid.
glm::vec2 probeFieldGlEngine(FieldGlEngine& e, const FieldStepper& s, glm::vec2 a, glm::vec2 b) {
  if (!e.probeStaging) {
    e.probeStaging = createGlTexture2d(kProbeStagingTexels, 1, GlFormat::rg32f);
    checkFieldGl(takeGlError());
  }
  const ProbeTexels probes[2] = {probeTexels(s.study, a), probeTexels(s.study, b)};
  glBarrier(kReadbackBarrier);
  const GlTexture& field = s.scalarField[size_t(s.scalarIndex)];
  for (int k = 0; k < 2; ++k) {
    if (!probes[k].inside) continue;
    for (int c = 0; c < 4; ++c) {
      // Corner c of probe k lands at texel 4k + c, so corner 2 of the second probe is texel 6. The
      // sum below uses the same layout.
      copyGlTexels(field, probes[k].column[c], probes[k].row[c], e.probeStaging, 4 * k + c, 0, 1,
                   1);
    }
  }
  const std::vector<glm::vec2> texels = readTexture<glm::vec2>(e.probeStaging);
  // Both results start as NaN, and a probe outside the grid keeps it. Its staging texels may be
  // left from an earlier call, but the loop skips them.
  glm::vec2 out{std::numeric_limits<float>::quiet_NaN()};
  for (int k = 0; k < 2; ++k) {
    if (!probes[k].inside) continue;
    float sum = 0.0f;
    // Weights of 0.25 on values 1, 2, 3 and 6 give 3. Only the first channel is used.
    for (int c = 0; c < 4; ++c) sum += probes[k].weight[c] * texels[size_t(4 * k + c)].x;
    out[k] = sum;
  }
  return out;
}

// Samples state 0, so an electromagnetic study must have been configured. Results come back in the
// order of cellPoints.
std::vector<glm::vec4> sampleFieldGlEngine(FieldGlEngine& e, const FieldStepper& s,
                                           const std::vector<glm::vec2>& cellPoints) {
  ensureFieldGlProgram(e.gatherKernel, "shaders/field_samples.glsl", "Gather");
  if (cellPoints.size() != e.samplePointCount || !e.samplePoints) {
    e.samplePoints = {};
    e.samples = {};
    // The count is zeroed first and set again only after both buffers exist, so a throw in between
    // makes the next call with points build them anew.
    e.samplePointCount = 0;
    e.samplePoints = createGlBuffer(cellPoints.size() * sizeof(glm::vec2));
    e.samples = createGlBuffer(cellPoints.size() * sizeof(glm::vec4));
    checkFieldGl(takeGlError());
    e.samplePointCount = cellPoints.size();
  }
  updateGlBuffer(e.samplePoints, 0, cellPoints.size() * sizeof(glm::vec2), cellPoints.data());
  FieldConstants c;
  c.cells = s.study.cells;
  updateGlBuffer(e.fieldConstants, 0, sizeof c, &c);
  bindGlUniformBuffer(field_binding::kFieldConstants, e.fieldConstants);
  useGlProgram(e.gatherKernel);
  bindGlImage(field_binding::kStateIn, e.electromagneticState[0], GlAccess::read);
  bindGlStorageBuffer(field_binding::kSamplePoints, e.samplePoints);
  bindGlStorageBuffer(field_binding::kSamples, e.samples);
  // Rounded up to whole groups: 65 points need (65 + 63) / 64 = 2. The point count itself is not
  // in the constants.
  dispatchGlCompute(unsigned((cellPoints.size() + kSampleGroupSize - 1) / kSampleGroupSize), 1,
                    1);
  glBarrier(kReadbackBarrier);
  std::vector<glm::vec4> out(cellPoints.size());
  readGlBuffer(e.samples, 0, out.size() * sizeof(glm::vec4), out.data());
  checkFieldGl(takeGlError());
  return out;
}

std::vector<DiagnosticTile> diagnoseFieldGlEngine(FieldGlEngine& e, const FieldStepper& s) {
  using namespace field_binding;
  const FieldStudy& study = s.study;
  ensureFieldGlProgram(e.diagnoseKernel, "shaders/diagnostics.glsl", "Diagnose");
  const int32_t n = study.cells;
  // Rounded up, so a grid that is not a multiple of the tile size gets a partial last row and
  // column of tiles.
  const unsigned tiles = unsigned((n + kDiagnosticTileCells - 1) / kDiagnosticTileCells);
  const size_t bytes = size_t(tiles) * tiles * sizeof(DiagnosticTile);
  if (e.diagnostics.bytes != bytes) {
    e.diagnostics = {};
    e.diagnostics = createGlBuffer(bytes);
    checkFieldGl(takeGlError());
  }
  // stepCount is the step to run next, so the sources are given the signal of the step that
  // produced the current state.
  FieldConstants c = stepConstants(study, s.stepCount - 1, true);
  c.convolution = study.pmlFraction;
  c.extra0 = study.dx;
  c.extra1 = study.dy;
  updateGlBuffer(e.fieldConstants, 0, sizeof c, &c);
  bindGlUniformBuffer(kFieldConstants, e.fieldConstants);
  bindGlUniformBuffer(kElectromagneticConstants, e.electromagneticConstants);
  useGlProgram(e.diagnoseKernel);
  bindGlImage(kStateIn, e.electromagneticState[0], GlAccess::read);
  bindGlImage(kScalarCoefficients, s.scalarCoefficients, GlAccess::read);
  // State 1 still holds the half step of the last update, which the kernel gets along with the
  // full state.
  bindGlImage(kSecondState, e.electromagneticState[1], GlAccess::read);
  const GlBuffer& none = e.placeholder;
  const std::array<GlBuffer, 2>& polarization = e.polarization;
  bindGlStorageBuffer(kStrengths, e.debyeStrength ? e.debyeStrength : none);
  // The pair is created and dropped together, so testing the first buffer is enough.
  // polarizationIndex selects the newest one.
  bindGlStorageBuffer(kPolarizationIn,
                      polarization[0] ? polarization[size_t(e.polarizationIndex)] : none);
  bindGlStorageBuffer(kPolarizationOut,
                      polarization[0] ? polarization[size_t(1 - e.polarizationIndex)] : none);
  bindGlStorageBuffer(kTiles, e.diagnostics);
  // Has no fallback because configureFieldGlEngine creates this buffer for any study it is given.
  bindGlStorageBuffer(kElectricCoefficients, e.electricCoefficients);
  bindGlStorageBuffer(kPermittivity, e.permittivity ? e.permittivity : none);
  dispatchGlCompute(tiles, tiles, 1);
  // The storage bit is added to the readback bits because the tiles are written as a storage
  // buffer.
  glBarrier(kReadbackBarrier | gl_barrier::kStorageBuffer);
  std::vector<DiagnosticTile> out(size_t(tiles) * tiles);
  readGlBuffer(e.diagnostics, 0, bytes, out.data());
  checkFieldGl(takeGlError());
  return out;
}

std::vector<glm::vec2> readFieldGlScalarState(const FieldStepper& s) {
  return readTexture<glm::vec2>(s.scalarField[size_t(s.scalarIndex)]);
}

// Texture 0 needs no index: a step ends by writing the full state there.
std::vector<glm::vec4> readFieldGlElectromagneticState(const FieldGlEngine& e) {
  return readTexture<glm::vec4>(e.electromagneticState[0]);
}

}  // namespace pelk
