#pragma once
// The first draw of a late program on the build worker (platform/gl/gl_program_builds.hpp). A
// software device compiles the code of a pass when the pass first draws or dispatches, for the
// state and the kinds of resources it does so with: their formats, whether their sides are
// powers of two, the sampler, the blend, depth and raster states and the target's formats. A
// first draw with the same on the worker leaves that code in the driver's shader cache, where the
// frame's own first draw finds it.
#include <array>
#include <cstddef>

#include "platform/gl/gl_objects.hpp"

namespace pelk {

struct ProgramFirstDraw {
  enum class Kind { triangles, points, compute };
  struct Texture {
    unsigned unit = 0;
    bool volume = false;  // 3D, else 2D
    GlFormat format = GlFormat::rgba8;
  };
  struct Buffer {
    unsigned binding = 0;
    std::size_t bytes = 0;
  };
  Kind kind = Kind::triangles;
  bool depthTarget = false;  // a draw's target: rgba8 colour, and depth32f with this
  GlBlendState blend;
  GlDepthState depth;
  GlRasterState raster;
  std::array<Texture, 6> textures{};  // each with a linear clamped sampler
  std::size_t textureCount = 0;
  Texture image;  // written by a dispatch, unless its format is rgba8
  std::array<Buffer, 2> uniforms{};
  std::size_t uniformCount = 0;
  Buffer storage;  // none when 0 bytes
};

// Draws or dispatches `program` once as `draw` describes, on small resources of its own; for the
// build worker, on its context.
void drawProgramFirst(const GlProgram& program, const ProgramFirstDraw& draw);

}  // namespace pelk
