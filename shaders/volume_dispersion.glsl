// The dispersion models of the kernels, in the order they run (VolumeDispersionModels,
// src/volume_engine/dispersion_models.hpp): each model's file names its registers in the
// dispersion range and its textures, and has its part of the electric half (which acts only
// where the model runs) and, with MATERIAL_CLASSES, its records of a material class.
#include "volume_debye.glsl"

// The field of a cell after its electric half, from the curl update of its two parts and its
// field before the half e0: the field leaves in part A. With CACHE, `base` is the cell's
// material class record in the cache.
void updateDispersion(ivec3 q, float dt, vec3 e0, bvec3 masked, vec4 matA, vec4 matB, int base,
                      inout vec4 parts[2]) {
  updateDebye(q, dt, e0, masked, matA, matB, base, parts);
}

#ifdef MATERIAL_CLASSES
// The models' coefficients of the material class at `base` (BuildMaterials).
void buildDispersionClass(int base, float dt) {
  buildDebyeClass(base, dt);
}
#endif
