// The coverage colour ramp of the 3D views: t in 0..1 on palette 0 (standard), 1 (blue and
// gold) or 2 (grey), linear in each half.
vec3 coverageRamp(float t, float palette) {
  if (palette > 1.5) return vec3(0.08 + 0.87 * t);
  vec3 a = vec3(0.13, 0.18, 0.4), b = vec3(0.13, 0.65, 0.72), c = vec3(0.94, 0.77, 0.35);
  if (palette > 0.5) {
    a = vec3(0.1, 0.15, 0.35);
    b = vec3(0.55, 0.46, 0.32);
    c = vec3(0.99, 0.9, 0.45);
  }
  return t < 0.5 ? mix(a, b, 2.0 * t) : mix(b, c, 2.0 * t - 1.0);
}
