#version 450
#extension GL_GOOGLE_include_directive : require
// The standalone field image of the local volume: field and material sprites.
#ifdef ENTRY_VS
#define VERTEX
#else
#define FRAGMENT
#endif
#include "volume_sprites.glsl"
