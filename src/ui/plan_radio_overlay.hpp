#pragma once
#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include "app/plan_transform.hpp"
#include "app/view_settings.hpp"
#include "model/project.hpp"
#include "radio/ray_paths.hpp"
#include "radio/wave_visuals.hpp"

namespace pelk {

struct CoverageState;
struct WaveFieldState;
struct LabelLayer;

// 0 at -95 dBm and below, 1 at -30 dBm and above, rising as the 1.6th power between; a level
// that is not a number is no signal.
float levelBrightness(float dbm);

// What the radio layer of a plan shows: the project and display at one time of the pulses.
struct PlanWaveScene {
  const Project& project;
  const ViewSettings& view;
  const std::vector<RadioPath>& paths;  // of the active emitter to the current receiver
  int32_t selectedPath = -1;
  bool allPathTrails = true;
  std::array<float, 4> bounds{};  // plan rectangle (min x, min y, max x, max y): the waves' area
  float timeNs = 0.0f;
};

// The radio layer of the plan: each shown emitter's pulse (fronts, or particles and the direct
// ring), the wall contacts, the paths from the active emitter to the receiver with their rings,
// then the markers of emitters, wave probes and receivers. Names go into the label layer when
// one is given, else they are drawn directly.
void drawPlanWaves(ImDrawList* drawList, const PlanWaveScene& scene, const PlanScreen& transform,
                   LabelLayer* labels);
// The same for the plan canvas: the coverage's receiver paths inside the renderer's
// `coverageBounds`, at the 2D field's wave time.
void drawPlanRadioOverlay(const Project& project, const ViewSettings& view,
                          const CoverageState& coverage, const WaveFieldState& waveField,
                          const std::array<float, 4>& coverageBounds, ImDrawList* drawList,
                          const PlanTransform& transform, LabelLayer* labels);

// The expanding fronts of one pulse of the single emitter of `single` at the receiver height:
// the direct front, then one per reflector (a screen wall's edge front before its mirror front),
// broken where they leave the coverage rectangle or fall to -95 dBm. `view` is the emitter's
// display copy (its fade and colour number).
void drawPlanPulseFronts(ImDrawList* drawList, const Project& single,
                         const std::array<float, 4>& coverage, float ageNs,
                         const ViewSettings& view, const PlanScreen& transform);

// The short bright strokes where the fronts of one pulse of `single` touch the wall faces at the
// receiver height, at `fade` strength.
void drawWallContacts(ImDrawList* drawList, const Project& single, float age, float fade,
                      const PlanScreen& transform);

// The rings trailing a pulse along the animated paths.
void drawPlanPulseRings(ImDrawList* drawList, const Project& single,
                        const std::vector<RadioPath>& paths, float ageNs,
                        const PlanScreen& transform, float trailNs, int32_t colourIndex,
                        bool showDirect, bool showReflected, int32_t highlightedWall);

// How the overlay draws ring markers and particles: rings last to first, a ring of a hidden
// path type skipped, the others at 0.3 strength while another wall (-2: none) is highlighted;
// particles as a halo and a core, at `fade` strength. A negative colour number colours by type.
void drawPulseRingMarkers(ImDrawList* drawList, const PlanScreen& transform,
                          const std::vector<PulseRingMarker>& rings, int32_t colourIndex,
                          bool showDirect, bool showReflected, int32_t highlightedWall);
void drawRayParticles(ImDrawList* drawList, const PlanScreen& transform,
                      const std::vector<RayParticle>& particles, int32_t colourIndex,
                      float fade);

}  // namespace pelk
