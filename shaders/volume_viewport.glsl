#version 450
#extension GL_GOOGLE_include_directive : require
// The local volume's field sprites placed in the 3D scene; ListVS and ListPS draw the sprites
// the processor coloured, as points.
#if defined(ENTRY_VS)
#define VERTEX
#elif defined(ENTRY_ListVS)
#define VERTEX
#define SPRITE_LIST
#elif defined(ENTRY_ListPS)
#define FRAGMENT
#define SPRITE_LIST
#else
#define FRAGMENT
#endif
#include "volume_sprites.glsl"
