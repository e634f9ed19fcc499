#version 450
#extension GL_GOOGLE_include_directive : require
// The local volume's field sprites placed in the 3D scene.
#ifdef ENTRY_VS
#define VERTEX
#else
#define FRAGMENT
#endif
#include "volume_sprites.glsl"
