#pragma once
#include <cstdint>

namespace pelk {

// The user's settings of the 2D wave field, kept in the view settings and the workspace.
struct FieldSettings {
  float wavelength = 1.2f;  // teaching wavelength, m
  float contrast = 24.0f;
  float relief = 0.35f;
  float bandWidth = 0.65f;
  float saturation = 0.65f;
  float opacity = 0.7f;
  bool electromagnetic = false;
  bool transverseElectric = false;  // TEz (Ex, Ey, Hz) instead of TMz (Ez, Hx, Hy)
  bool convolutionPml = false;
  bool extendedCpml = false;
  bool calibratedLine = false;
  bool smoothInterfaces = false;
  bool monochrome = false;
  bool raised = false;
  bool selectedOnly = false;
  bool alternatePhase = false;
  int32_t resolution = 384;   // cells per side
  float sourceRadius = 0.12f;  // m
  float pulseCycles = 0.0f;    // 0: continuous carrier
  bool physicalFrequency = false;
  bool localStudy = false;
  bool studyAtReceiver = false;
  float physicalSpan = 1.0f;  // m
  bool independentFrequencies = false;
  float pmlFraction = 0.12f;  // of the grid side
  bool requireResolvedStructures = false;
};

// Ranges a saved workspace must keep.
constexpr int32_t kMinSavedFieldResolution = 32;
constexpr int32_t kMaxSavedFieldResolution = 2048;
constexpr float kMaxPmlFraction = 0.5f;  // exclusive

}  // namespace pelk
