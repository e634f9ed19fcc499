/*
 * Draws the radio map's volumes over the scene's colour target, using the scene depth and one
 * constant block. compositeRadioMap returns early unless a build is set up, current and without a
 * status text, and it makes its programs at first use. At a block of 1 a single triangle runs the
 * view program straight into the colour target. At a larger block a compute program first fills a
 * smaller layer, and a triangle then blends that layer in. radioMapLayerBlock derives the block
 * from the scene's size so as to limit the number of rays.
 */
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/embedded_programs.hpp"
#include "render/renderer.hpp"

namespace pelk {

namespace {

constexpr int kLayerGroup = 8;  // MarchLayer's work group side

// Runs while viewProgram is empty. A GPU build makes the constant buffer in createBuildObjects
// too, but a CPU build does not, so compositing cannot count on finding one.
void createRadioMapViewProgram(Renderer& r) {
  r.radioMap.viewProgram = takeEmbeddedProgram(r.context, kRadioMapViewProgram);
  r.check("Radio map vertex shader");
  r.check("Radio map pixel shader");
  using Factor = GlBlendState::Factor;
  // Blending for premultiplied colour: a source of 0.2 with alpha 0.25 over 0.8 gives 0.2 + 0.75 *
  // 0.8 = 0.8.
  r.radioMap.compositing = {true, Factor::one, Factor::oneMinusSourceAlpha, Factor::one,
                            Factor::oneMinusSourceAlpha};
  r.check("Radio map compositing");
  createConstantBuffer(r, sizeof(RadioMapViewConstants), r.radioMap.viewConstants);
  r.radioMap.layerProgram = takeEmbeddedProgram(r.context, kRadioMapLayerProgram);
  r.check("Radio map layer shader");
  r.radioMap.upsampleProgram = takeEmbeddedProgram(r.context, kRadioMapUpsampleProgram);
  r.check("Radio map layer blend shader");
}

// The layer of one pixel per block, made again when the scene's size or the block changes.
void prepareLayer(Renderer& r, const GlTexture& depth, int block) {
  RadioMapState& m = r.radioMap;
  // Rounded up so that the last partial block gets a pixel: a width of 1921 at block 4 gives 481.
  const int width = (depth.width + block - 1) / block;
  const int height = (depth.height + block - 1) / block;
  if (m.layer && m.layer.width == width && m.layer.height == height) return;
  m.layer = createGlTexture2d(width, height, GlFormat::rgba16f);
  r.check("Radio map layer");
}

void drawTriangle(const Renderer& r, const GlProgram& program) {
  applyGlDepth({});
  applyGlRaster(r.rasterizer);
  bindGlVertexArray(r.emptyInput);
  useGlProgram(program);
  drawGlTriangles(0, 3);
}

RadioMapViewConstants viewConstants(const Renderer& r, const RadioMapView& view, int block) {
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
  // At least 1, so that equal or reversed limits cannot give a zero or negative range: -60 and -60
  // give 1.
  c.coverageRange = std::max(view.coverageHighDbm - view.coverageLowDbm, 1.0f);
  c.section = float(static_cast<int32_t>(view.section));
  c.sectionPosition = view.sectionPosition;
  c.palette = float(view.palette);
  c.complete = m.complete ? 1.0f : 0.0f;
  c.display = float(view.settings.display);
  c.thresholdDbm = view.settings.thresholdDbm;
  c.packed = m.packed ? 1.0f : 0.0f;
  c.cellSteps = r.renderStages[3] ? 1.0f : 0.0f;
  c.layerBlock = float(block);
  return c;
}

}  // namespace

int radioMapLayerBlock(int width, int height, bool reducedPasses) {
  if (!reducedPasses) return 1;
  const double pixels = double(std::max(width, 1)) * double(std::max(height, 1));
  // A block covers block * block pixels, hence the square root. Five times as many pixels as
  // kReducedRadioMapRays give 2.24, rounded up to 3; past kMaxRadioMapLayerBlock the clamp wins
  // and the rays exceed that number.
  const int block = int(std::ceil(std::sqrt(pixels / double(kReducedRadioMapRays))));
  return std::clamp(block, 1, kMaxRadioMapLayerBlock);
}

void Renderer::compositeRadioMap(const RadioMapView& view, const GlFramebuffer& colour,
                                 const GlTexture& depth, int layerBlock) {
  RadioMapState& m = radioMap;
  if (!m.setUp || m.stale || !m.fine.value || !m.status.empty()) return;
  if (!m.viewProgram) createRadioMapViewProgram(*this);
  const int block = std::max(layerBlock, 1);
  if (block > 1) prepareLayer(*this, depth, block);

  const RadioMapViewConstants constants = viewConstants(*this, view, block);
  updateGlBuffer(m.viewConstants, 0, sizeof constants, &constants);
  bindGlUniformBuffer(kRadioMapViewBinding, m.viewConstants);

  // The volumes were written by image stores.
  glBarrier(gl_barrier::kTextureFetch);
  // A packed build puts its flags on the first two units and its values on the last two; otherwise
  // the value volumes take the first two and the last two are unbound below.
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
  if (block > 1) {
    // A software rasterizer shares a draw among its threads by 64-pixel tiles, which a small
    // layer has few of; a dispatch gives each thread its own groups of rays.
    bindGlImage(kRadioMapLayerImage, m.layer, GlAccess::write);
    useGlProgram(m.layerProgram);
    // A layer 481 pixels wide needs 61 groups of 8; the last group reaches past its edge.
    dispatchGlCompute(unsigned(m.layer.width + kLayerGroup - 1) / kLayerGroup,
                      unsigned(m.layer.height + kLayerGroup - 1) / kLayerGroup, 1);
    unbindGlImage(kRadioMapLayerImage);
    // The upsample draw fetches what the dispatch stored as an image, so it needs this barrier
    // first.
    glBarrier(gl_barrier::kTextureFetch);
  }
  bindGlFramebuffer(colour);
  applyGlBlend(m.compositing);
  if (block > 1) {
    bindGlTexture(kRadioMapLayerUnit, m.layer);
    drawTriangle(*this, m.upsampleProgram);
    unbindGlTexture(kRadioMapLayerUnit);
  } else {
    drawTriangle(*this, m.viewProgram);
  }
  for (unsigned i = 0; i < 5; ++i) unbindGlTexture(kRadioMapFirstTextureUnit + i);
  applyGlBlend({});
  check("Radio map compositing");
}

}  // namespace pelk
