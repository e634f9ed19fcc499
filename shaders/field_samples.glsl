#version 450
#extension GL_GOOGLE_include_directive : require
// "Gather": the out-of-plane field and the cell-centred in-plane components at measurement
// points, interpolated bilinearly. Bindings: uniform block 0 (cells only); image 0 state;
// storage 0 points (cell coordinates), 1 samples.
#include "field_constants.glsl"

#ifdef ENTRY_Gather
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(rgba32f, binding = 0) readonly uniform image2D state;
layout(std430, binding = 0) readonly buffer Points { vec2 points[]; };
layout(std430, binding = 1) writeonly buffer Samples { vec4 samples[]; };

vec4 centred(ivec2 c) {
  const vec4 s = imageLoad(state, c);
  return vec4(s.x + s.y, 0.0, (imageLoad(state, c - ivec2(0, 1)).z + s.z) / 2.0,
              (imageLoad(state, c - ivec2(1, 0)).w + s.w) / 2.0);
}

void main() {
  const uint index = gl_GlobalInvocationID.x;
  if (index >= uint(points.length())) return;
  const vec2 uv = points[index];
  const vec2 f0 = floor(uv);
  if (!(f0.x >= 1.0 && f0.y >= 1.0 && f0.x < float(cells - 2) && f0.y < float(cells - 2))) {
    samples[index] = vec4(0.0);
    return;
  }
  const ivec2 c = ivec2(f0);
  const vec2 f = uv - f0;
  const vec4 bottom = centred(c) * (1.0 - f.x) + centred(c + ivec2(1, 0)) * f.x;
  const vec4 top = centred(c + ivec2(0, 1)) * (1.0 - f.x) + centred(c + ivec2(1, 1)) * f.x;
  samples[index] = bottom * (1.0 - f.y) + top * f.y;
}
#endif
