#version 450
// "BuildRadioMapReference": the same build, the kernel of small projects.
#extension GL_GOOGLE_include_directive : require
#include "radio_map_kernel.glsl"
