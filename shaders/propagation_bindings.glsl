// Binding map of the propagation and radio-map kernels; the C++ twins are in
// src/render/coverage_slice.hpp.
//   uniform block 0  PropagationConstants, 176 bytes
//   storage 0 walls, 1 openings, 3 wall layers, 4 furniture, 5 antenna pattern samples
#ifndef PROPAGATION_BINDINGS_GLSL
#define PROPAGATION_BINDINGS_GLSL

layout(std140, binding = 0) uniform PropagationConstants {
  float emitterX;
  float emitterY;
  float emitterHeight;
  float power;
  float frequency;
  float receiverHeight;
  int wallCount;
  int openingCount;
  float boundsLowX;
  float boundsLowY;
  float boundsHighX;
  float boundsHighY;
  int passCode;
  int passIndex;
  int horizontalSurfaces;
  int flags;
  float surfaceMinX;
  float surfaceMinY;
  float surfaceMaxX;
  float surfaceMaxY;
  float surfaceHeight;
  int floorMaterial;
  int ceilingMaterial;
  int clutterCount;
  float emitterAxisX;
  float emitterAxisY;
  float emitterAxisZ;
  float emitterHalfWave;
  float receiverAxisX;
  float receiverAxisY;
  float receiverAxisZ;
  float receiverHalfWave;
  int polarIntervals;
  int azimuthSamples;
  int emitterBit;
  float minimumDistance;
  float regionLowX;
  float regionLowY;
  float regionLowZ;
  int regionPresent;
  float regionHighX;
  float regionHighY;
  float regionHighZ;
  int patternZero;
} pc;

struct WallRecord {
  float ax, ay, bx, by, thickness, height;
  int material, firstOpening, firstLayer, layerCount, screen, regionMask;
};
struct OpeningRecord {
  int wall;
  float center, width, bottom, height;
  int material;
  float thickness;
  int zero;
};
struct LayerRecord {
  float thickness, epsilon, sigma, debyeDelta, debyeTauNs, zero0, zero1, zero2;
};
struct FurnitureRecord {
  float x, y, width, depth, top, epsilon, sigma;
  int flags;
  float yawRadians, elevation, zero0, zero1;
};
struct PatternRecord {
  vec4 re;
  vec4 im;
};

layout(std430, binding = 0) readonly buffer Walls { WallRecord walls[]; };
layout(std430, binding = 1) readonly buffer Openings { OpeningRecord openings[]; };
layout(std430, binding = 3) readonly buffer WallLayers { LayerRecord wallLayers[]; };
layout(std430, binding = 4) readonly buffer Furniture { FurnitureRecord furniture[]; };
layout(std430, binding = 5) readonly buffer PatternSamples { PatternRecord patternSamples[]; };

#endif
