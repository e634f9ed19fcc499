#pragma once
#include <glm/vec2.hpp>

#include <cstdint>

#include "model/project.hpp"

namespace pelk {

// What the radio map shows: every cell, the weak areas only, or the coverage boundary. Files
// keep the number.
enum class RadioMapDisplay : int32_t { fullMap = 0, weakAreas = 1, coverageBoundary = 2 };

// What the user controls about the 3D radio map. Only quality, adaptive, verticalSamples and the
// focus region change the computed field; the rest is display.
struct RadioMapSettings {
  int32_t quality = 1;  // 0..3: low, medium, high, very high
  float opacity = 0.45f;
  float minimumDbm = -95.0f;  // cells below are hidden in the full-map display
  bool paused = false;
  bool adaptive = true;
  int32_t verticalSamples = 0;  // 0: follows the box proportions, else 8..128 layers
  bool focusRegion = false;
  glm::vec2 focusLow{-1.0f, -1.0f};  // m
  glm::vec2 focusHigh{1.0f, 1.0f};   // m
  RadioMapDisplay display = RadioMapDisplay::fullMap;
  float thresholdDbm = -67.0f;

  bool isValid() const;
};

// The map's box and cell counts. Cell i on an axis spans [low + i (high - low) / cells,
// low + (i + 1) (high - low) / cells).
struct RadioMapGrid {
  float lowX = 0.0f;
  float lowY = 0.0f;
  float lowZ = 0.0f;
  float highX = 0.0f;
  float highY = 0.0f;
  float highZ = 0.0f;
  uint32_t cellsX = 0;
  uint32_t cellsY = 0;
  uint32_t cellsZ = 0;
};

// The box around walls, furniture and emitters with its plan margin, and the cells of quality
// 0..3 (or the 24-cell preview). Throws "Invalid radio map quality".
RadioMapGrid radioMapBounds(const Project& project, int32_t quality, bool preview);

}  // namespace pelk
