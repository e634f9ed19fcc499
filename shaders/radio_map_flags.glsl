// The status flags of a packed radio map are 8-bit texels, which the texture unit filters with
// fixed-point weights: beside an unwritten cell they read 254/255 or 1.0 where the float texels
// read 0.9995, so the "written and valid" test would differ between the two storages. They are
// blended here in float, corner by corner, as the float texels and the CPU engine blend them.
vec4 blendedFlags(sampler3D flags, vec3 t) {
  const ivec3 size = textureSize(flags, 0);
  const vec3 u = t * vec3(size) - 0.5;
  const vec3 f = floor(u);
  const vec3 w = u - f;
  const vec3 last = vec3(size - 1);
  const ivec3 lo = ivec3(clamp(f, vec3(0.0), last));
  const ivec3 hi = ivec3(clamp(f + 1.0, vec3(0.0), last));
  vec4 sum = vec4(0.0);
  for (int corner = 0; corner < 8; ++corner) {
    ivec3 at;
    float weight = 1.0;
    for (int a = 0; a < 3; ++a) {
      const bool upper = ((corner >> a) & 1) != 0;
      at[a] = upper ? hi[a] : lo[a];
      weight *= upper ? w[a] : 1.0 - w[a];
    }
    if (weight != 0.0) sum += weight * texelFetch(flags, at, 0);
  }
  return sum;
}
