#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <string>

#include "field2d/field_settings.hpp"
#include "radio/radio_map_settings.hpp"
#include "render/scene_section.hpp"

namespace pelk {

// How the waves are drawn; files keep the number.
enum class WaveStyle : int32_t { clarity = 0, presentation = 1 };
// The 3D scene's colours; files keep the number.
enum class ScenePalette : int32_t { neutral = 0, warm = 1, cool = 2 };
// How many wave particles are drawn; the number is also their multiple, and files keep it.
enum class ParticleDensity : int32_t { low = 1, medium = 2, high = 3 };

// The particle multiple of `density`, 1 to 3 whatever the value.
inline int32_t densityFactor(ParticleDensity density) {
  const auto n = int32_t(density);
  return n < 1 ? 1 : n > 3 ? 3 : n;
}

// The 3D cutaway and section.
struct RenderingSettings {
  bool lowerFrontWalls = false;
  bool materials = true;  // "Detailed materials"
  WaveStyle style = WaveStyle::clarity;
  float depth = 0.65f;    // ambient-occlusion depth, 0..1
  SceneSection section = SceneSection::off;
  float sectionPosition = 0.5f;  // fraction of the scene
};

// Every display choice of the plan, the 3D view and the wave and field views. Plain value: the
// App holds one, the workspace stores a copy, lessons set it aside, renders copy it.
struct ViewSettings {
  ViewSettings() = default;
  ViewSettings(const ViewSettings&) = default;
  ViewSettings& operator=(const ViewSettings&) = default;
  ViewSettings(ViewSettings&&) noexcept = default;
  ViewSettings& operator=(ViewSettings&&) noexcept = default;

  RenderingSettings rendering;
  std::string selectedId;  // not saved: refreshed by the plan canvas every frame
  bool heightSlice = false;
  float sliceHeight = 1.2f;  // m
  bool revealInterior = false;
  ScenePalette scenePalette = ScenePalette::neutral;
  bool field = false;
  bool architecturalVolume = false;
  bool radioMap = false;
  RadioMapSettings radioMapSettings;
  float volumeWaveSpacing = 2.0f;  // m
  float architecturalOpacity = 0.6f;
  int32_t architecturalDetail = 1;  // 0 low .. 3 very high
  FieldSettings fieldSettings;
  bool probes = false;
  bool secondProbe = false;
  std::array<glm::vec2, 2> probePoints{glm::vec2{4.0f, 4.0f}, glm::vec2{7.0f, 4.0f}};  // m
  bool visible = true;
  bool reflected = true;
  bool cutaway = false;
  bool ambient = true;
  bool bands = true;
  bool clean = false;
  bool repeat = true;
  bool contacts = true;
  bool legend = false;
  bool direct = true;
  bool isolate = false;
  bool inspect = false;
  int32_t pathLimit = 3;
  float coverageLowDbm = -95.0f;
  float coverageHighDbm = -30.0f;
  float minimumPathDbm = -95.0f;
  float fade = 1.0f;  // not saved: set on per-emitter copies
  float periodNs = 60.0f;
  int32_t colorIndex = -1;  // not saved: -1 colours by path type
  ParticleDensity density = ParticleDensity::medium;
  float particleSize = 0.5f;
  float verticalSpacing = 0.15f;  // m
  float trailNs = 3.0f;
  float pulseIntervalNs = 0.0f;  // 0: a single pulse
};

// Ranges a saved workspace must keep.
constexpr float kMinParticleSize = 0.25f;
constexpr float kMaxParticleSize = 3.0f;
constexpr float kMinSavedSliceHeightM = 0.05f;
constexpr float kMaxSavedSliceHeightM = 20.0f;
constexpr float kMaxPulseIntervalNs = 120.0f;
constexpr float kMinWaveSpacingM = 0.5f;
constexpr float kMaxWaveSpacingM = 6.0f;
constexpr int32_t kMaxArchitecturalDetail = 3;

}  // namespace pelk
