/*
 * Runs a program once against throwaway 3 x 3 textures, buffers and targets that match a
 * description of its real use. It creates and binds the inputs, then dispatches one group or draws
 * one primitive, waits for the GPU, and removes the texture, sampler, image, framebuffer and
 * program bindings. The resources belong to the function and are released on return, so the wait
 * has to come before that.
 */
#include "render/program_first_draws.hpp"

#include <vector>

#include "platform/gl/gl_point_sprites.hpp"

namespace pelk {
namespace {

// Not a power of two, as the sides of the scene, the field and the map's volumes are not.
constexpr int kSide = 3;

}  // namespace

void drawProgramFirst(const GlProgram& program, const ProgramFirstDraw& draw) {
  using Kind = ProgramFirstDraw::Kind;
  const GlSampler sampler = createGlLinearClampSampler();
  std::vector<GlTexture> textures;
  for (std::size_t i = 0; i < draw.textureCount; ++i) {
    const ProgramFirstDraw::Texture& t = draw.textures[i];
    // No texels are uploaded: what is drawn does not matter, only the format, shape and side of
    // the texture.
    textures.push_back(t.volume ? createGlTexture3d(kSide, kSide, kSide, t.format)
                                : createGlTexture2d(kSide, kSide, t.format));
    bindGlTexture(t.unit, textures.back());
    bindGlSampler(t.unit, sampler);
  }
  GlTexture image;
  if (draw.image.format != GlFormat::rgba8) {
    image = createGlTexture2d(kSide, kSide, draw.image.format);
    bindGlImage(draw.image.unit, image, GlAccess::write);
  }
  // Holds the buffers until the function returns, past the last wait below.
  std::vector<GlBuffer> buffers;
  for (std::size_t i = 0; i < draw.uniformCount; ++i) {
    buffers.push_back(createGlBuffer(draw.uniforms[i].bytes));
    bindGlUniformBuffer(draw.uniforms[i].binding, buffers.back());
  }
  if (draw.storage.bytes > 0) {
    buffers.push_back(createGlBuffer(draw.storage.bytes));
    bindGlStorageBuffer(draw.storage.binding, buffers.back());
  }
  useGlProgram(program);
  if (draw.kind == Kind::compute) {
    dispatchGlCompute(1, 1, 1);
  } else {
    const GlTexture colour = createGlTexture2d(kSide, kSide, GlFormat::rgba8);
    const GlTexture depth =
        draw.depthTarget ? createGlTexture2d(kSide, kSide, GlFormat::depth32f) : GlTexture{};
    const GlFramebuffer target = createGlFramebuffer(&colour, draw.depthTarget ? &depth : nullptr);
    // A core profile context needs a vertex array bound for any draw, even one without vertex
    // attributes.
    const GlVertexArray noVertices = createGlVertexArray({});
    bindGlFramebuffer(target);
    applyGlBlend(draw.blend);
    applyGlDepth(draw.depth);
    applyGlRaster(draw.raster);
    bindGlVertexArray(noVertices);
    if (draw.kind == Kind::points) {
      drawGlPointSprites(0, 1);
    } else {
      drawGlTriangles(0, 3);
    }
    finishGl();  // the targets go when this returns
    unbindGlFramebuffer();
    bindGlVertexArray(GlVertexArray{});
  }
  // A dispatch has no other wait than this one, which must precede the unbinding and the release
  // of its textures and buffers.
  finishGl();
  if (image) unbindGlImage(draw.image.unit);
  for (std::size_t i = 0; i < draw.textureCount; ++i) {
    unbindGlTexture(draw.textures[i].unit);
    bindGlSampler(draw.textures[i].unit, GlSampler{});
  }
  useGlProgram(GlProgram{});
}

}  // namespace pelk
