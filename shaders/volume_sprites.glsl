// The local volume's field drawn as sprites on a lattice inside the volume without its absorber:
// one sprite per six vertices, no vertex buffer, or with SPRITE_LIST one point per sprite. The constants choose the lattice, the sprite
// size and the opacity factor; the standalone image draws the grey material sprites after the
// field ones. The CPU side is src/solver/volume_view.cpp.
// Bindings: uniform block 0 ViewConstants (2208 bytes, 138 registers); textures 0, 1 the
// electric parts A and B, 2 material A (epsilon, conductor mask), each with the linear sampler;
// with SPRITE_LIST, storage buffer 0 instead: the sprites coloured on the processor, each its
// lattice index and its opacity, negative for a negative field.

layout(std140, binding = 0) uniform ViewConstants {
  vec4 mvp[4];           // rows, row-vector convention, on a lattice point in [-0.5, 0.5]^3 (x, z, y)
  vec4 r4;               // nx, ny, nz, colour scale
  vec4 r5;               // -, component (uint bits), height / width, -
  vec4 r6;               // spacing x real wavevector, phase (2 pi f t mod 2 pi)
  vec4 r7;               // ramp x real polarization, view when a wave is shown
  vec4 r8;               // ramp x imaginary polarization, 1 for a closed box
  vec4 r9;               // box low (cells), sheet position
  vec4 r10;              // box high (cells), sheet axis
  vec4 r11;              // spacing x imaginary wavevector, composite waves
  vec4 composite[124];   // registers 12 .. 135: four per composite wave
  vec4 r136;             // lattice size, opacity factor, sprite size (clip units), placed
  vec4 r137;             // crop of each face
};

layout(binding = 0) uniform sampler3D electricA;
layout(binding = 1) uniform sampler3D electricB;
layout(binding = 2) uniform sampler3D materialA;

#ifdef VERTEX
layout(location = 0) out vec2 corner;
layout(location = 1) out vec4 colour;

const vec2 kCorners[6] = vec2[6](vec2(-1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0),
                                 vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(1.0, -1.0));

// One wave's component c at node position p (cells), times its ramp.
float waveAt(vec4 kr, vec4 pr, vec4 pi, vec4 ki, vec3 p, int c) {
  const float phase = kr.w - dot(kr.xyz, p);
  return (pr[c] * cos(phase) - pi[c] * sin(phase)) * exp(dot(ki.xyz, p));
}

bool totalFieldRegion(vec3 p) {
  if (r8.w > 0.5) return all(greaterThan(p, r9.xyz)) && all(lessThan(p, r10.xyz));
  return p[int(r10.w)] > r9.w;
}

// Component c of the stored field at node q, corrected by f times the incident wave.
float nodeField(ivec3 q, int c) {
  const ivec3 n = ivec3(r4.xyz);
  q = clamp(q, ivec3(0), n - 1);
  float e = texelFetch(electricA, q, 0)[c] + texelFetch(electricB, q, 0)[c];
  vec3 p = vec3(q);
  p[c] += 0.5;
  const bool inside = totalFieldRegion(p);
  const float f = r7.w == 1.0 && !inside ? 1.0 : (r7.w == 2.0 && inside ? -1.0 : 0.0);
  if (f == 0.0) return e;
  vec3 x = p;
  if (r8.w < 0.5) x[int(r10.w)] -= r9.w;
  float incident = waveAt(r6, r7, r8, r11, x, c);
  for (int j = 0; j < int(r11.w); ++j)
    incident += waveAt(composite[4 * j], composite[4 * j + 1], composite[4 * j + 2],
                       composite[4 * j + 3], x, c);
  return e + f * incident;
}

// The electric field at q (cells): filtered by the sampler without a shown wave, else
// interpolated by hand because the correction differs from node to node.
vec3 fieldAt(vec3 q) {
  const vec3 n = r4.xyz;
  vec3 e;
  for (int c = 0; c < 3; ++c) {
    if (r7.w == 0.0) {
      vec3 t = q + 0.5;
      t[c] -= 0.5;
      t /= n;
      e[c] = textureLod(electricA, t, 0.0)[c] + textureLod(electricB, t, 0.0)[c];
      continue;
    }
    vec3 s = q;
    s[c] -= 0.5;
    const vec3 low = floor(s), w = s - low;
    float v = 0.0;
    for (int k = 0; k < 8; ++k) {
      const ivec3 b = ivec3(k & 1, (k >> 1) & 1, k >> 2);
      const vec3 wb = mix(1.0 - w, w, vec3(b));
      v += wb.x * wb.y * wb.z * nodeField(ivec3(low) + b, c);
    }
    e[c] = v;
  }
  return e;
}

const vec3 kPositive = vec3(0.27, 0.94, 0.79);
const vec3 kNegative = vec3(1.0, 0.35, 0.57);

// The clip position of lattice point p and the point in [0, 1]^3.
vec4 latticeClip(int p, out vec3 u) {
  const int lattice = int(r136.x);
  const ivec3 index = ivec3(p % lattice, (p / lattice) % lattice, p / (lattice * lattice));
  u = (vec3(index) + 0.5) / float(lattice);
  u = r137.xyz + u * (1.0 - 2.0 * r137.xyz);
  const vec3 v = u - 0.5;
  return v.x * mvp[0] + v.z * mvp[1] + v.y * mvp[2] + mvp[3];
}

#ifdef SPRITE_LIST
// Each sprite is one point whose size the stage sets: the sprite size (r136.z) is in pixels at
// w = 1, as the quads are in clip units.
layout(std430, binding = 0) readonly buffer Sprites { uvec2 sprites[]; };

void main() {
  const uvec2 s = sprites[gl_VertexID];
  vec3 u;
  const vec4 clip = latticeClip(int(s.x), u);
  gl_Position = clip;
  gl_PointSize = clip.w > 0.0 ? r136.z / clip.w : 0.0;
  corner = vec2(0.0);
  const float opacity = uintBitsToFloat(s.y);
  colour = vec4(opacity >= 0.0 ? kPositive : kNegative, abs(opacity) * r136.y);
}
#else
void main() {
  const int lattice = int(r136.x);
  const int count = lattice * lattice * lattice;
  const int sprite = gl_VertexID / 6;
  vec3 u;
  vec4 clip = latticeClip(sprite % count, u);
  corner = kCorners[gl_VertexID % 6];
  clip.x += corner.x * r5.z * r136.z;
  clip.y += corner.y * r136.z;
  gl_Position = clip;
  if (sprite >= count) {
    const vec4 m = textureLod(materialA, u, 0.0);
    const bool material = max(m.x, max(m.y, m.z)) > 1.05 || m.w > 0.5;
    colour = vec4(0.72, 0.76, 0.82, material ? 0.5 : 0.0);
    return;
  }
  const vec3 e = fieldAt(u * (r4.xyz - 1.0));
  const uint component = floatBitsToUint(r5.y);
  const float value = component == 3u ? length(e) : e[component];
  const float m = abs(value) * r4.w;
  float opacity = m < 0.015 ? 0.0 : 0.28 * m / (1.0 + m);
  if (r136.w > 0.5) opacity *= r136.y;
  colour = vec4(value >= 0.0 ? kPositive : kNegative, opacity);
}
#endif
#endif

#ifdef FRAGMENT
layout(location = 0) in vec2 corner;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 target;

void main() {
#ifdef SPRITE_LIST
  const vec2 at = 2.0 * gl_PointCoord - 1.0;
#else
  const vec2 at = corner;
#endif
  const float r2 = dot(at, at);
  if (r2 > 1.0) discard;
  const float a = (1.0 - r2) * (1.0 - r2);
  target = vec4(colour.rgb, a * colour.a);
}
#endif
