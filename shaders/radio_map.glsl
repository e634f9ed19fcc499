#version 450
// "BuildRadioMap": the radio map build kernel.
#extension GL_GOOGLE_include_directive : require
#define GEOMETRY_BOUNDS
#include "radio_map_kernel.glsl"
