#version 450
#extension GL_GOOGLE_include_directive : require
// The scene meshes: floor, walls, openings, furniture, markers, overlays and slice quads.
// Bindings: uniform block 0 = SceneConstants (128 bytes), uniform block 1 = WallFades (512 floats,
// one per wall number); sampler 0 = coverage field (received power in dBm in red).
// Attributes: 0 position, 1 normal, 2 colour (alpha carries the style code), 3 texture coordinate.

layout(std140, binding = 0) uniform SceneConstants {
  layout(row_major) mat4 viewProjection;
  vec4 modes;          // coverage shown, pass selector, x scale, y scale
  vec4 coverage;       // low dBm, range dB, scene palette, height slice shown
  vec4 viewDirection;  // toward the eye
  vec4 look;           // wave style, detailed materials, ambient depth, coverage palette
};

#ifdef ENTRY_VS
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 colour;
layout(location = 3) in vec2 texcoord;

layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec4 vColour;
layout(location = 2) flat out float vStyle;
layout(location = 3) flat out uint vWall;
layout(location = 4) out vec2 vTexcoord;
layout(location = 5) out vec3 vWorld;

void main() {
  gl_Position = vec4(position, 1.0) * viewProjection;
  vNormal = normal;
  vColour = colour;
  vTexcoord = texcoord;
  vWorld = position;
  // Producers write code - 16 x wall number.
  const float a = colour.a;
  if (a <= -16.0) {
    const uint n = uint(0.5 - a);
    vStyle = -float(n % 16u);
    vWall = n / 16u;
  } else {
    vStyle = a;
    vWall = 0u;
  }
}
#endif

#ifdef ENTRY_PS
layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec4 vColour;
layout(location = 2) flat in float vStyle;
layout(location = 3) flat in uint vWall;
layout(location = 4) in vec2 vTexcoord;
layout(location = 5) in vec3 vWorld;

layout(location = 0) out vec4 outColour;

layout(std140, binding = 1) uniform WallFades {
  vec4 fadeLevels[128];
};

layout(binding = 0) uniform sampler2D coverageField;

const vec3 kKeyLight = vec3(-0.390935, 0.868744, -0.304061);
const vec3 kFillLight = vec3(0.60745, 0.373815, 0.700904);

#include "coverage_ramp.glsl"

bool isStyle(float code) { return abs(vStyle - code) < 0.5; }

void main() {
  const float fade = vWall == 0u ? 0.0 : fadeLevels[vWall >> 2u][vWall & 3u];
  const bool faded = fade > 1e-5;
  const bool glass = isStyle(-3.0);
  const float pass = modes.y;
  // Glass needs no screen derivatives, so the glass pass may leave out everything else at once.
  if (pass > 1.5 && (!glass || faded)) discard;

  // In the other passes everything that takes screen derivatives comes before their discards.
  const float sampleDbm = texture(coverageField, vTexcoord).r;
  const vec3 n = normalize(vNormal);
  vec2 st = vec2(vWorld.x, vWorld.y);
  if (abs(n.y) > 0.6) {
    st = vWorld.xz;
  } else if (abs(n.x) > 0.6) {
    st = vec2(vWorld.z, vWorld.y);
  }
  const vec2 dx = dFdxCoarse(st);
  const vec2 dy = dFdyCoarse(st);

  if (pass > 0.5 && pass <= 1.5) {
    if (!faded || dot(vNormal, viewDirection.xyz) <= 0.0) discard;
  } else if (pass <= 0.5 && (glass || faded)) {
    discard;
  }

  const bool coverageShown = modes.x > 0.0;
  const float t = clamp((sampleDbm - coverage.x) / coverage.y, 0.0, 1.0);
  if (isStyle(4.0)) {
    outColour = vec4(coverageRamp(t, look.w), 1.0);
    return;
  }

  vec3 c = vColour.rgb;
  if (isStyle(0.0) && coverageShown && coverage.w <= 0.5) {
    c = 0.85 * coverageRamp(t, look.w);
  } else if (vStyle < -0.5) {
    if (coverage.z > 1.5) {
      c *= vec3(0.91, 1.01, 1.07);
    } else if (coverage.z > 0.5) {
      c *= vec3(1.06, 0.99, 0.9);
    }
  }
  if (vStyle > 1.5) {
    outColour = vec4(c, 1.0);
    return;
  }

  const float opacity = 1.0 - 0.9 * fade;
  const bool detailed = look.y > 0.5;
  const float k = (detailed ? 1.0 : 0.0) * (1.0 - min(90.0 * max(length(dx), length(dy)), 1.0));
  const float s = st.x;
  const float u = st.y;
  if (isStyle(-1.0)) {
    c *= 1.0 + k * (0.022 * sin(180.0 * s + 3.0 * sin(4.0 * u)) + 0.012 * sin(43.0 * s + 2.0 * u));
  } else if (isStyle(-2.0)) {
    c *= 1.0 + k * 0.018 * sin(500.0 * s) * sin(500.0 * u);
  } else if (isStyle(-5.0)) {
    c *= 1.0 + k * 0.012 * sin(190.0 * s) * sin(213.0 * u);
  } else if (isStyle(-6.0)) {
    c *= 0.94 + 0.1 * clamp(n.y, 0.0, 1.0);
  } else if (glass) {
    const float g = 0.12 + 0.24 * pow(0.5 + 0.5 * clamp(dot(n, vec3(0.398015, 0.696526, 0.597022)),
                                                        0.0, 1.0), 8.0);
    c = mix(c, vec3(0.8, 0.88, 0.9), g);
  }

  if (isStyle(0.0) && n.y > 0.6 && !coverageShown) {
    const vec2 cell = 0.6 * abs(fract(st / 0.6 + 0.5) - 0.5);
    const float d = min(cell.x, cell.y);
    const float w = max(max(abs(dx.x) + abs(dy.x), abs(dx.y) + abs(dy.y)), 1e-6);
    const float x = clamp((d - 0.0015) / w, 0.0, 1.0);
    const float line = 1.0 - x * x * (3.0 - 2.0 * x);
    c = vec3(0.48, 0.51, 0.53) - 0.048 * line;
  }

  const float up = clamp(0.5 + 0.5 * n.y, 0.0, 1.0);
  const float intensity = 0.41 + 0.34 * up + 0.17 * clamp(0.5 + 0.5 * dot(n, kKeyLight), 0.0, 1.0) +
                          0.08 * clamp(0.5 + 0.5 * dot(n, kFillLight), 0.0, 1.0);
  vec3 lit = intensity * c * vec3(0.9 + 0.1 * up, 0.95 + 0.045 * up, 1.0 - 0.02 * up);
  const vec3 view = normalize(viewDirection.xyz);
  if (detailed && vStyle < -0.5) {
    const vec3 h = normalize(view + kKeyLight);
    float e = 11.6;
    if (isStyle(-1.0)) {
      e = 30.6;
    } else if (isStyle(-6.0)) {
      e = 57.2;
    } else if (isStyle(-8.0)) {
      e = 63.28;
    } else if (isStyle(-9.0)) {
      e = 49.6;
    }
    const float highlight = pow(min(abs(dot(n, h)), 1.0), e);
    lit += highlight * (isStyle(-6.0) ? 0.28 * c : vec3(0.045, 0.05, 0.06));
  }

  if (glass) {
    const float r = pow(1.0 - min(abs(dot(n, view)), 1.0), 5.0);
    const float alpha = opacity * (0.15 + 0.33 * r);
    const vec3 tint = mix(lit, vec3(0.23, 0.32, 0.42) + up * vec3(0.57, 0.56, 0.51), 0.35 + 0.5 * r);
    outColour = vec4(alpha * tint, alpha);
  } else {
    outColour = vec4(opacity * lit, opacity);
  }
}
#endif
