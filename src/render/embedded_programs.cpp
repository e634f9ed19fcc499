#include "render/embedded_programs.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_program_builds.hpp"
#include "render/embedded_shaders.hpp"
#include "render/field_stepper.hpp"
#include "render/program_first_draws.hpp"
#include "render/radio_map_gpu.hpp"
#include "render/scene_constants.hpp"

namespace pelk {

namespace {

using Factor = GlBlendState::Factor;
using Kind = ProgramFirstDraw::Kind;
// The scene's rasterizer state (renderer.cpp), and the depth test of what is drawn over the
// scene's opaque architecture without writing depth.
constexpr GlRasterState kSceneRaster{false, true, true, false};
constexpr GlDepthState kOverScene{true, false, GlCompare::lessEqual};
constexpr std::size_t kViewConstantsBytes = 2208;  // volume_sprites.glsl's ViewConstants

}  // namespace

// MarchLayer over the packed volumes (flags, then values) and the scene depth, into the layer.
const ProgramFirstDraw kRadioMapLayerFirstDraw = [] {
  ProgramFirstDraw d;
  d.kind = Kind::compute;
  d.textures = {{{kRadioMapFirstTextureUnit, true, GlFormat::rgba8},
                 {kRadioMapFirstTextureUnit + 1, true, GlFormat::rgba8},
                 {kRadioMapSceneDepthUnit, false, GlFormat::depth32f},
                 {kRadioMapFirstTextureUnit + 3, true, GlFormat::r32f},
                 {kRadioMapFirstTextureUnit + 4, true, GlFormat::r32f}}};
  d.textureCount = 5;
  d.image = {kRadioMapLayerImage, false, GlFormat::rgba16f};
  d.uniforms[0] = {kRadioMapViewBinding, sizeof(RadioMapViewConstants)};
  d.uniformCount = 1;
  return d;
}();

// Upsample's full-screen triangle blended premultiplied over the scene colour, without depth.
const ProgramFirstDraw kRadioMapUpsampleFirstDraw = [] {
  ProgramFirstDraw d;
  d.blend = {true, Factor::one, Factor::oneMinusSourceAlpha, Factor::one,
             Factor::oneMinusSourceAlpha};
  d.raster = kSceneRaster;
  d.textures[0] = {kRadioMapSceneDepthUnit, false, GlFormat::depth32f};
  d.textures[1] = {kRadioMapLayerUnit, false, GlFormat::rgba16f};
  d.textureCount = 2;
  d.uniforms[0] = {kRadioMapViewBinding, sizeof(RadioMapViewConstants)};
  d.uniformCount = 1;
  return d;
}();

// The surface blended over the scene in its wave visuals, sampling the field, its colours and
// its coefficients.
const ProgramFirstDraw kFieldSurfaceFirstDraw = [] {
  ProgramFirstDraw d;
  d.depthTarget = true;
  d.blend = {true, Factor::sourceAlpha, Factor::oneMinusSourceAlpha, Factor::one, Factor::zero};
  d.depth = kOverScene;
  d.raster = kSceneRaster;
  d.textures[0] = {field_binding::kSurfaceField, false, GlFormat::rg32f};
  d.textures[1] = {field_binding::kSurfaceColour, false, GlFormat::rgba8};
  d.textures[2] = {field_binding::kSurfaceCoefficients, false, GlFormat::rg32f};
  d.textureCount = 3;
  d.uniforms[0] = {field_binding::kCameraConstants, sizeof(SceneConstants)};
  d.uniforms[1] = {field_binding::kSurfaceConstants, sizeof(SurfaceConstants)};
  d.uniformCount = 2;
  return d;
}();

// The placed field's points blended over the scene, their records in storage buffer 0.
const ProgramFirstDraw kVolumeSpriteListFirstDraw = [] {
  ProgramFirstDraw d;
  d.kind = Kind::points;
  d.depthTarget = true;
  d.blend = {true, Factor::sourceAlpha, Factor::oneMinusSourceAlpha, Factor::one,
             Factor::oneMinusSourceAlpha};
  d.depth = kOverScene;
  d.raster = kSceneRaster;
  d.uniforms[0] = {0, kViewConstantsBytes};
  d.uniformCount = 1;
  d.storage = {0, 8};
  return d;
}();

namespace {

struct ProgramCode {
  std::vector<std::uint8_t> first, pixel;
  std::vector<GlShaderCode> stages;
};

ProgramCode programCode(const EmbeddedProgram& p) {
  ProgramCode code;
  if (p.pixel.empty()) {
    code.first = loadEmbeddedShader(p.file, p.first, "cs_5_0");
    code.stages = {{GlStage::compute, code.first}};
  } else {
    code.first = loadEmbeddedShader(p.file, p.first, "vs_5_0");
    code.pixel = loadEmbeddedShader(p.file, p.pixel, "ps_5_0");
    code.stages = {{GlStage::vertex, code.first}, {GlStage::fragment, code.pixel}};
  }
  return code;
}

std::string programKey(const EmbeddedProgram& p) {
  return std::string(p.file) + ":" + std::string(p.first) + ":" + std::string(p.pixel);
}

}  // namespace

void startEmbeddedProgramBuild(GlContext& context, const EmbeddedProgram& program) {
  const ProgramCode code = programCode(program);
  std::function<void(const GlProgram&)> firstDraw;
  // Only a software device compiles a pass's code when it first draws.
  if (program.firstDraw && isSoftwareRasterizer(context.info.renderer)) {
    const ProgramFirstDraw* draw = program.firstDraw;
    firstDraw = [draw](const GlProgram& linked) { drawProgramFirst(linked, *draw); };
  }
  startGlProgramBuild(context, programKey(program), code.stages, std::move(firstDraw));
}

void startLateScenePrograms(GlContext& context) {
  for (const EmbeddedProgram& program : kLateScenePrograms) startEmbeddedProgramBuild(context, program);
}

GlProgram takeEmbeddedProgram(GlContext* context, const EmbeddedProgram& program) {
  const ProgramCode code = programCode(program);
  if (!context) return createGlProgram(code.stages);
  return takeGlProgram(*context, programKey(program), code.stages);
}

}  // namespace pelk
