#version 450
#extension GL_GOOGLE_include_directive : require
// The experimental adiabatic absorber: the periodic halves without the merge of parts, the
// magnetic one with the absorber's rate; neither needs the exact order of operations.
#define EXACT
#define PERIODIC
#define ADIABATIC
#ifdef ENTRY_MixedStepE
#define ELECTRIC
#endif
#include "volume_update.glsl"
