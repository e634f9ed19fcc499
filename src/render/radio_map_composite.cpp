#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cstring>

#include "render/embedded_shaders.hpp"
#include "render/renderer.hpp"

namespace pelk {

namespace {

void createRadioMapViewProgram(Renderer& r) {
  const std::vector<std::uint8_t> vs =
      loadEmbeddedShader("shaders/radio_map_view.glsl", "VS", "vs_5_0");
  const std::vector<std::uint8_t> ps =
      loadEmbeddedShader("shaders/radio_map_view.glsl", "PS", "ps_5_0");
  const GlShaderCode stages[] = {{GlStage::vertex, vs}, {GlStage::fragment, ps}};
  r.radioMap.viewProgram = createGlProgram(stages);
  r.check("Radio map vertex shader");
  r.check("Radio map pixel shader");
  using Factor = GlBlendState::Factor;
  r.radioMap.compositing = {true, Factor::one, Factor::oneMinusSourceAlpha, Factor::one,
                            Factor::oneMinusSourceAlpha};
  r.check("Radio map compositing");
  createConstantBuffer(r, sizeof(RadioMapViewConstants), r.radioMap.viewConstants);
}

RadioMapViewConstants viewConstants(const Renderer& r, const RadioMapView& view) {
  const RadioMapState& m = r.radioMap;
  RadioMapViewConstants c;
  // The row-vector matrix read as column-major is its transpose, so the inverse read back the
  // same way is the row-vector inverse.
  const glm::mat4 inverse = glm::inverse(glm::make_mat4(r.viewProjection.data()));
  std::memcpy(c.inverseViewProjection.data(), glm::value_ptr(inverse), sizeof(float) * 16);
  c.gridLow = {m.fineGrid.lowX, m.fineGrid.lowY, m.fineGrid.lowZ, 0.0f};
  c.gridHigh = {m.fineGrid.highX, m.fineGrid.highY, m.fineGrid.highZ, 0.0f};
  c.opacity = view.settings.opacity;
  c.minimumDbm = view.settings.minimumDbm;
  c.coverageLow = view.coverageLowDbm;
  c.coverageRange = std::max(view.coverageHighDbm - view.coverageLowDbm, 1.0f);
  c.section = float(view.section);
  c.sectionPosition = view.sectionPosition;
  c.palette = float(view.palette);
  c.complete = m.complete ? 1.0f : 0.0f;
  c.display = float(view.settings.display);
  c.thresholdDbm = view.settings.thresholdDbm;
  c.packed = m.packed ? 1.0f : 0.0f;
  c.cellSteps = r.renderStages[3] ? 1.0f : 0.0f;
  return c;
}

}  // namespace

void Renderer::compositeRadioMap(const RadioMapView& view, const GlFramebuffer& colour,
                                 const GlTexture& depth) {
  RadioMapState& m = radioMap;
  if (!m.setUp || m.stale || !m.fine.value || !m.status.empty()) return;
  if (!m.viewProgram) createRadioMapViewProgram(*this);

  const RadioMapViewConstants constants = viewConstants(*this, view);
  updateGlBuffer(m.viewConstants, 0, sizeof constants, &constants);
  bindGlUniformBuffer(kRadioMapViewBinding, m.viewConstants);

  // The volumes were written by image stores.
  glBarrier(gl_barrier::kTextureFetch);
  bindGlFramebuffer(colour);
  const GlTexture* textures[5] = {m.packed ? &m.fine.flags : &m.fine.value,
                                  m.packed ? &m.coarse.flags : &m.coarse.value, &depth,
                                  m.packed ? &m.fine.value : nullptr,
                                  m.packed ? &m.coarse.value : nullptr};
  for (unsigned i = 0; i < 5; ++i) {
    const unsigned unit = kRadioMapFirstTextureUnit + i;
    if (textures[i] && *textures[i]) {
      bindGlTexture(unit, *textures[i]);
    } else {
      unbindGlTexture(unit);
    }
    bindGlSampler(unit, linearSampler);
  }
  applyGlBlend(m.compositing);
  applyGlDepth({});
  applyGlRaster(rasterizer);
  bindGlVertexArray(emptyInput);
  useGlProgram(m.viewProgram);
  drawGlTriangles(0, 3);
  for (unsigned i = 0; i < 5; ++i) unbindGlTexture(kRadioMapFirstTextureUnit + i);
  applyGlBlend({});
  check("Radio map compositing");
}

}  // namespace pelk
