// What leaves a running 2D field, from the engine that holds it: probes, measurement samples,
// diagnostics, state readbacks and the surface drawn in the 3D scene.
#include <stdexcept>

#include "field2d/field_readout.hpp"
#include "render/field_stepper.hpp"

namespace pelk {

glm::vec2 FieldStepper::readProbes(glm::vec2 a, glm::vec2 b) {
  if (!configured) return {0.0f, 0.0f};
  if (engine == ComputeEngine::cpu) return probeFieldCpuEngine(cpu, study, electromagnetic, a, b);
  return probeFieldGlEngine(gl, *this, a, b);
}

std::vector<glm::vec4> FieldStepper::gatherSamples(const std::vector<glm::vec2>& points) {
  // The limit applies before the early return, so an oversized request throws in any state.
  if (points.size() > kMaxFieldSamplePoints) {
    throw std::runtime_error("Too many field measurement points");
  }
  if (!configured || !electromagnetic || points.empty()) return {};
  std::vector<glm::vec2> cellPoints;
  cellPoints.reserve(points.size());
  // Converted here, so both engines receive cell coordinates rather than plan points.
  for (glm::vec2 p : points) cellPoints.push_back(sampleCellCoordinates(study, p));
  if (engine == ComputeEngine::cpu) return sampleFieldCpuEngine(cpu, study, cellPoints);
  return sampleFieldGlEngine(gl, *this, cellPoints);
}

std::vector<DiagnosticTile> FieldStepper::diagnose() {
  // Engines are asked only once a step has been taken; both calls below may count on stepCount
  // being at least 1.
  if (!configured || !electromagnetic || stepCount == 0) return {};
  if (engine == ComputeEngine::cpu) return diagnoseFieldCpuEngine(cpu, study, stepCount);
  return diagnoseFieldGlEngine(gl, *this);
}

std::vector<glm::vec2> FieldStepper::readScalarState() {
  if (!configured) return {};
  if (engine == ComputeEngine::cpu) return readFieldCpuScalarState(cpu, study, electromagnetic);
  return readFieldGlScalarState(*this);
}

std::vector<glm::vec4> FieldStepper::readElectromagneticState() {
  if (!electromagnetic) throw std::runtime_error("EM state unavailable in scalar mode");
  if (engine == ComputeEngine::cpu) return readFieldCpuElectromagneticState(cpu);
  return readFieldGlElectromagneticState(gl);
}

void FieldStepper::uploadScalarField() {
  // colorize sets the flag on the CPU engine, so repeated draws of an unchanged field upload once.
  if (engine != ComputeEngine::cpu || !cpu.scalarTextureStale) return;
  // Always texture 0, which matches the scalarIndex of 0 that colorize sets.
  uploadGlTexture(scalarField[0], cpu.scalarTexels.data());
  checkFieldGl(takeGlError());
  // Cleared only after the GL check, so an upload that throws is tried again at the next draw.
  cpu.scalarTextureStale = false;
}

void FieldStepper::drawSurface(const GlBuffer& camera, const GlSampler& sampler,
                               const FieldSettings& display, float baseHeight) {
  if (!configured) return;
  using namespace field_binding;
  // Comes before the binds below, so the draw samples the current field and not the one last
  // uploaded.
  uploadScalarField();
  const SurfaceConstants c{study.regionMin, study.regionMax, baseHeight,
                           display.raised ? display.relief : 0.0f, display.contrast,
                           display.opacity};
  updateGlBuffer(surfaceConstants, 0, sizeof c, &c);
  // Makes image writes by the GPU kernels visible to the texture fetches of this draw.
  glBarrier(gl_barrier::kTextureFetch);
  bindGlUniformBuffer(kCameraConstants, camera);
  bindGlUniformBuffer(kSurfaceConstants, surfaceConstants);
  for (unsigned unit : {kSurfaceField, kSurfaceColour, kSurfaceCoefficients}) {
    bindGlSampler(unit, sampler);
  }
  bindGlTexture(kSurfaceField, scalarField[size_t(scalarIndex)]);
  bindGlTexture(kSurfaceColour, colour);
  bindGlTexture(kSurfaceCoefficients, scalarCoefficients);
  // A core profile needs a vertex array bound for any draw, even one without vertex attributes.
  bindGlVertexArray(emptyInput);
  const bool flat = c.relief == 0.0f;
  useGlProgram(flat ? flatSurfaceProgram : surfaceProgram);
  applyGlBlend(blend);
  // Without relief one quad of 6 vertices is enough; a raised surface takes 256 x 256 x 6 =
  // 393216.
  drawGlTriangles(0, flat ? kFlatSurfaceVertices : kSurfaceVertices);
  const GlSampler none;
  // Leaves the units empty, so the field textures are not still bound for sampling when later
  // passes write them.
  for (unsigned unit : {kSurfaceField, kSurfaceColour, kSurfaceCoefficients}) {
    unbindGlTexture(unit);
    bindGlSampler(unit, none);
  }
  applyGlBlend({});
  checkFieldGl(takeGlError());
}

}  // namespace pelk
