#version 450
// "BuildRadioMap": the radio map build kernel.
#extension GL_GOOGLE_include_directive : require
#include "radio_map_kernel.glsl"
