#version 450
#extension GL_GOOGLE_include_directive : require
// The volume update kernels: StepE and StepH the plain halves, MixedStepE and MixedStepH with
// periodic axes, PlaneStepE and PlaneStepH with an incident plane wave (and periodic axes);
// GatherE and CurrentWork read the field out.
#if defined(ENTRY_StepE) || defined(ENTRY_MixedStepE) || defined(ENTRY_PlaneStepE)
#define ELECTRIC
#endif
#if defined(ENTRY_MixedStepE) || defined(ENTRY_MixedStepH) || defined(ENTRY_PlaneStepE) || \
    defined(ENTRY_PlaneStepH)
#define PERIODIC
#endif
#if defined(ENTRY_GatherE) || defined(ENTRY_CurrentWork)
#define PERIODIC
#endif
#if defined(ENTRY_PlaneStepE) || defined(ENTRY_PlaneStepH)
#define INJECTION
#endif
#if defined(ENTRY_GatherE) || defined(ENTRY_CurrentWork)
#include "volume_sampling.glsl"
#else
#include "volume_update.glsl"
#endif
