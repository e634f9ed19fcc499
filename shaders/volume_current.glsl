// The current profile weight of source s on the c edge of cell q, from its constant registers:
// a finite box (register 0 .w > 0) or a Gaussian.

// The finite box's weight: 0 outside or leaving the box along c, halved on each face of the two
// other axes.
float boxWeight(ivec3 q, int c, ivec3 low, ivec3 high) {
  if (any(lessThan(q, low)) || any(greaterThan(q, high)) || q[c] == high[c]) return 0.0;
  float w = 1.0;
  for (int a = 0; a < 3; ++a)
    if (a != c && (q[a] == low[a] || q[a] == high[a])) w *= 0.5;
  return w;
}

float sourceWeight(ivec3 q, int c, int s) {
  const vec4 r0 = sourceRegisters[4 * s], r1 = sourceRegisters[4 * s + 1];
  const vec4 r2 = sourceRegisters[4 * s + 2];
  if (r0.w > 0.0) return boxWeight(q, c, ivec3(r0.xyz), ivec3(r1.xyz));
  vec3 p = vec3(q);
  p[c] += 0.5;
  return gaussianWeight(gaussianOffset(p.x, r0.x, r1.x, r2.x), gaussianOffset(p.y, r0.y, r1.y, r2.y),
                        gaussianOffset(p.z, r0.z, r1.z, r2.z));
}
