#version 450
// The far field of surface currents: one group of 256 threads per direction, each thread summing
// a strided share of the cells, then a tree reduction in shared memory. The CPU twin is
// projectFarField (src/studies/surface_projection.cpp).
// Bindings: uniform block 0 = FarFieldConstants (16 bytes), storage 0 = cells (5 vec4 each:
// position relative to the phase centre and area, Re J, Im J, Re M, Im M), storage 1 =
// directions, storage 2 = output (2 vec4 per direction: Re E, Im E).

#ifdef ENTRY_Project
layout(local_size_x = 256) in;
layout(std140, binding = 0) uniform FarFieldConstants {
  uint cellCount;
  uint directionCount;
  float wavenumber;
  uint padding;
};
layout(std430, binding = 0) readonly buffer Cells { vec4 cells[]; };
layout(std430, binding = 1) readonly buffer Directions { vec4 directions[]; };
layout(std430, binding = 2) writeonly buffer Output { vec4 pattern[]; };
shared vec4 realSums[256];
shared vec4 imagSums[256];

void main() {
  const uint d = gl_WorkGroupID.x;
  if (d >= directionCount) return;
  const uint t = gl_LocalInvocationID.x;
  const vec3 r = directions[d].xyz;
  vec3 re = vec3(0.0), im = vec3(0.0);
  for (uint c = t; c < cellCount; c += 256u) {
    const vec4 p = cells[5u * c];
    const vec3 reJ = cells[5u * c + 1u].xyz, imJ = cells[5u * c + 2u].xyz;
    const vec3 reM = cells[5u * c + 3u].xyz, imM = cells[5u * c + 4u].xyz;
    const float psi = wavenumber * dot(r, p.xyz);
    const float s = sin(psi), co = cos(psi);
    const vec3 aRe = (reJ - r * dot(r, reJ)) - cross(r, reM);
    const vec3 aIm = (imJ - r * dot(r, imJ)) - cross(r, imM);
    const float w = p.w * wavenumber * 0.0795774683;
    re += w * (s * aRe + co * aIm);
    im += w * (s * aIm - co * aRe);
  }
  realSums[t] = vec4(re, 0.0);
  imagSums[t] = vec4(im, 0.0);
  barrier();
  for (uint width = 128u; width > 0u; width >>= 1) {
    if (t < width) {
      realSums[t] += realSums[t + width];
      imagSums[t] += imagSums[t + width];
    }
    barrier();
  }
  if (t == 0u) {
    pattern[2u * d] = realSums[0];
    pattern[2u * d + 1u] = imagSums[0];
  }
}
#endif
