#include "render/embedded_programs.hpp"

#include <string>
#include <vector>

#include "platform/gl/gl_program_builds.hpp"
#include "render/embedded_shaders.hpp"

namespace pelk {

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
  startGlProgramBuild(context, programKey(program), code.stages);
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
