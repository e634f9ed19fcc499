#version 450
#extension GL_GOOGLE_include_directive : require
// The material-class cache: BuildMaterials turns each class's records (epsilon, sigma, then the
// dispersion models' own) into update coefficients once per configuration; StepE, MixedStepE and
// PlaneStepE are the electric halves that read them.
// Bindings: uniform block 0 VolumeConstants; BuildMaterials storage 7 the class records in,
// storage 6 the cache out.
#ifdef ENTRY_BuildMaterials
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
#define MATERIAL_CLASSES
#include "volume_common.glsl"
#include "volume_formulas.glsl"

layout(std430, binding = 7) readonly buffer ClassRecords { vec4 records[]; };
layout(std430, binding = 6) writeonly buffer MaterialCacheOut { vec4 cacheOut[]; };

#include "volume_dispersion.glsl"

// The loss rate and the field's weight of the dispersive update, then the models' records.
void main() {
  const int base = int(gl_GlobalInvocationID.x) * materialClassRecords();
  if (base >= records.length()) return;
  const float dt = timeStep();
  const vec3 e = records[base].xyz, s = records[base + 1].xyz;
  cacheOut[base] = vec4(materialLossRate(s.x, e.x), materialLossRate(s.y, e.y),
                        materialLossRate(s.z, e.z), 0.0);
  cacheOut[base + 1] = vec4(debyeWeight(e.x, s.x, dt), debyeWeight(e.y, s.y, dt),
                            debyeWeight(e.z, s.z, dt), 0.0);
  buildDispersionClass(base, dt);
}
#else
#define ELECTRIC
#define CACHE
#if defined(ENTRY_MixedStepE) || defined(ENTRY_PlaneStepE)
#define PERIODIC
#endif
#ifdef ENTRY_PlaneStepE
#define INJECTION
#endif
#include "volume_update.glsl"
#endif
