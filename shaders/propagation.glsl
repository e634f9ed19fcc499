#version 450
// The coverage slice: one dispatch per pass, each texel the path of one rule of the CPU ray
// model for the emitter in the constant block. Entries "main" (pass codes 1 to 4) and "LitEdge".
// Images: 0 power field (r32f: linear mW while accumulating, dBm after pass 2),
//         2 coherent field (rg32f phasors of the current emitter).
#extension GL_GOOGLE_include_directive : require
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

#include "propagation_bindings.glsl"
#include "ray_paths.glsl"

layout(r32f, binding = 0) uniform image2D powerField;
layout(rg32f, binding = 2) uniform image2D coherentField;

const int kPassReflection = 1;
const int kPassToDbm = 2;
const int kPassDirect = 3;
const int kPassCoherentPower = 4;

vec3 texelPoint(ivec2 texel, int n) {
  float x = pc.boundsLowX + (float(texel.x) + 0.5) * (pc.boundsHighX - pc.boundsLowX) / float(n);
  float y = pc.boundsLowY + (float(texel.y) + 0.5) * (pc.boundsHighY - pc.boundsLowY) / float(n);
  return vec3(x, y, pc.receiverHeight);
}

// Pass 3 starts the coherent field of an emitter; pass 1 and "LitEdge" add to it.
void addPath(ivec2 texel, RadioPath p) {
  if (!p.valid) return;
  if (coherentPaths()) {
    vec2 sum = pc.passCode == kPassDirect ? vec2(0.0) : imageLoad(coherentField, texel).xy;
    imageStore(coherentField, texel, vec4(sum + pathPhasor(p), 0.0, 0.0));
  } else {
    float power = imageLoad(powerField, texel).x;
    imageStore(powerField, texel, vec4(power + exp2(p.power * 0.33219281), 0.0, 0.0, 0.0));
  }
}

void main() {
  int n = imageSize(powerField).x;
  ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
  if (texel.x >= n || texel.y >= n) return;
  vec3 to = texelPoint(texel, n);
  bool reflection = pc.passCode == kPassReflection;
  int wall = pc.passIndex;
  bool screen = reflection && wall < pc.wallCount && walls[wall].screen != 0;
  float side = screen ? planSide(wall, emitterPoint().xy) * planSide(wall, to.xy) : 0.0;
#ifdef ENTRY_LitEdge
  // The edge path of a screen with both ends strictly on one side; the other side's is pass 1's.
  if (screen && side > 0.0) addPath(texel, keptPath(wall, to, true));
#else
  if (pc.passCode == kPassDirect || reflection) {
    addPath(texel, keptPath(reflection ? wall : -1, to, screen && side <= 0.0));
  } else if (pc.passCode == kPassCoherentPower) {
    float power = imageLoad(powerField, texel).x;
    imageStore(powerField, texel, vec4(power + cnorm(imageLoad(coherentField, texel).xy), 0.0,
                                       0.0, 0.0));
  } else if (pc.passCode == kPassToDbm) {
    float power = imageLoad(powerField, texel).x;
    imageStore(powerField, texel, vec4(10.0 * log10f(max(power, 1e-30)), 0.0, 0.0, 0.0));
  }
#endif
}
