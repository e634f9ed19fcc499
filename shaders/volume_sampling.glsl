// The field out of the volume: GatherE interpolates the electric or magnetic field at points
// (64 per group), CurrentWork projects the electric field on each source's current profile
// (256 cells per group, group (g, s) for source s). The CPU engine's twin is
// src/solver/volume_sample_formulas.hpp (same names). Bindings beyond volume_common.glsl:
// storage 4 the points, 2 the results (GatherE) or the work records (CurrentWork).
#include "volume_common.glsl"
#include "volume_formulas.glsl"
#include "volume_current.glsl"

#ifdef ENTRY_GatherE
layout(local_size_x = 64) in;
layout(std430, binding = 4) readonly buffer Points { vec4 points[]; };
layout(std430, binding = 2) writeonly buffer Results { vec4 results[]; };

// Trilinear interpolation of component c at u (cells) over its Yee lattice: electric components
// sit half a cell along their own axis, magnetic ones along the two others.
float gatherComponent(vec3 u, bool magnetic, int c) {
  vec3 s = u;
  for (int a = 0; a < 3; ++a)
    if ((a == c) != magnetic) s[a] -= 0.5;
  const vec3 low = floor(s);
  const vec3 f = s - low;
  const ivec3 node = ivec3(low);
  EXACT float v = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    const ivec3 b = ivec3(corner & 1, (corner >> 1) & 1, corner >> 2);
    EXACT float w = (b.x == 1 ? f.x : 1.0 - f.x) * (b.y == 1 ? f.y : 1.0 - f.y) *
                    (b.z == 1 ? f.z : 1.0 - f.z);
    v = v + w * inputTotal(node + b, c);
  }
  return v;
}

void main() {
  const uint i = gl_GlobalInvocationID.x;
  if (i >= min(uint(points.length()), uint(samplePointCount()))) return;
  EXACT vec3 u = points[i].xyz / cellSpacing();
  const bool magnetic = sampleMagnetic();
  results[i] = vec4(gatherComponent(u, magnetic, 0), gatherComponent(u, magnetic, 1),
                    gatherComponent(u, magnetic, 2), 0.0);
}
#endif

#ifdef ENTRY_CurrentWork
layout(local_size_x = 256) in;
layout(std430, binding = 2) writeonly buffer Work { vec4 work[]; };
shared float partial[256];

void main() {
  const int s = int(gl_WorkGroupID.y);
  const uint local = gl_LocalInvocationID.x;
  const vec4 r0 = sourceRegisters[4 * s], r1 = sourceRegisters[4 * s + 1];
  const vec4 r2 = sourceRegisters[4 * s + 2], r3 = sourceRegisters[4 * s + 3];
  const ivec3 n = gridSize();
  ivec3 low, high;
  if (r0.w > 0.0) {
    low = ivec3(r0.xyz);
    high = ivec3(r1.xyz);
  } else {
    const vec3 c = r0.xyz + r1.xyz;
    const vec3 h = 4.2426405 / r2.xyz;
    low = max(ivec3(floor(c - h)) - 1, ivec3(0));
    high = min(ivec3(ceil(c + h)) + 1, n - 1);
  }
  const ivec3 len = high - low + 1;
  const uint count = uint(len.x * len.y * len.z);
  const uint t = 256u * gl_WorkGroupID.x + local;
  float v = 0.0;
  if (t < count) {
    const ivec3 q = low + ivec3(int(t) % len.x, (int(t) / len.x) % len.y, int(t) / (len.x * len.y));
    const vec4 e = texelFetch(fieldInA, q, 0) + texelFetch(fieldInB, q, 0);
    for (int c = 0; c < 3; ++c) v = v + e[c] * r3[c] * sourceWeight(q, c, s);
  }
  partial[local] = v;
  barrier();
  for (uint width = 128u; width > 0u; width >>= 1) {
    if (local < width) partial[local] = partial[local] + partial[local + width];
    barrier();
  }
  if (local == 0u) work[uint(s) * workGroupsPerSource() + gl_WorkGroupID.x] = vec4(partial[0], 0.0, 0.0, 0.0);
}
#endif
